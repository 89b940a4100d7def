#pragma once
// Named values the program keeps with a file it is working on: where a
// partial download's bytes came from and what proves a later reply is the
// same resource.
//
// Linux: the file's extended attributes, which stay with it through a
// rename. Some file systems keep none (FAT, ramfs): there a setter fails
// quietly and says so, and what the values would have allowed (continuing
// a download) does not happen.
//
// Windows: a hidden file beside it, "<name>.chengye-attributes" (an NTFS
// stream would not survive a copy to a stick, and wine keeps none). A file
// that is renamed (RenameOver) or removed (RemoveFile) loses it: a
// finished file carries none.

#include <filesystem>
#include <string>
#include <string_view>

#include "platform/Files.h"

namespace platform {

enum class TAttributeState {
  Present,
  Absent,
  Unsupported,  // the file system keeps no attributes
};

TAttributeState AttributeState(const TFile& file, const char* name);
// The value; empty when the attribute is absent or unreadable.
std::string FileAttribute(const TFile& file, const char* name);
std::string FileAttribute(const std::filesystem::path& file, const char* name);
// False when the file system keeps no attributes or refuses this one.
bool SetFileAttribute(const TFile& file, const char* name, std::string_view value);
void RemoveFileAttribute(const TFile& file, const char* name);

}  // namespace platform
