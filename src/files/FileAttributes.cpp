/*
 * Marking succeeds or fails exactly as the platform layer's attempt does.
 */
#include "FileAttributes.h"

bool MarkWorkingFile(const platform::TFile& file) {
  return platform::SetFileAttribute(file, WorkingFileAttribute, "chengye-textbooks");
}
