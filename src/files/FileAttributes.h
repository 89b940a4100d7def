#pragma once
// The attributes the program keeps on its files, by name. How a system
// keeps them, and what happens where it keeps none, is the platform
// layer's (platform/FileAttributes.h).

#include "platform/FileAttributes.h"
#include "platform/Files.h"

// Where a downloaded file came from, under the freedesktop name that file
// managers show.
inline constexpr const char* OriginAttribute = "user.xdg.origin.url";
// The program's own mark on a file it is still working on: a temporary file
// or a partial download. A finished file never carries it.
inline constexpr const char* WorkingFileAttribute = "user.chengye-textbooks.working-file";

// Marks `file` as a working file of the program's; false where that cannot
// be recorded.
bool MarkWorkingFile(const platform::TFile& file);
