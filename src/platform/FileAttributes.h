#pragma once
// Named values the program keeps with a file: its mark on the files it is
// still working on, where a download's bytes came from, and what proves a
// later reply is the same resource.
//
// Linux: the file's extended attributes. Some file systems keep none (FAT,
// ramfs): there a setter fails quietly and says so, and what the values
// would have allowed (continuing a download, telling the program's files
// from others) does not happen.
//
// Windows: a hidden file beside it, "<name>.chengye-attributes" (an NTFS
// stream would not survive a copy to a stick, and wine keeps none). Like
// extended attributes, they follow a file that TFile::RenameOver or
// RenameNew renames, and go with one that RemoveFile removes. A file that
// another program renames or removes leaves them behind, and a file put
// under its old name by hand would seem to carry them.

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
void RemoveFileAttribute(const std::filesystem::path& file, const char* name);

}  // namespace platform
