#pragma once
// The extended attributes the program keeps on its files. Some file systems
// keep none (FAT, ramfs): there a setter fails quietly and says so, and
// what the attributes would have allowed (continuing a download, telling
// the program's files from others) does not happen.

#include <filesystem>
#include <string>
#include <string_view>

// Where a downloaded file came from, under the freedesktop name that file
// managers show.
inline constexpr const char* OriginAttribute = "user.xdg.origin.url";
// The program's own mark on a file it is still working on: a temporary file
// or a partial download. A finished file never carries it.
inline constexpr const char* WorkingFileAttribute = "user.chengye-textbooks.working-file";

enum class TAttributeState {
  Present,
  Absent,
  Unsupported,  // the file system keeps no attributes
};

TAttributeState AttributeState(int fd, const char* name);
// The value; empty when the attribute is absent or unreadable.
std::string FileAttribute(int fd, const char* name);
std::string FileAttribute(const std::filesystem::path& file, const char* name);
// False when the file system keeps no attributes or refuses this one.
bool SetFileAttribute(int fd, const char* name, std::string_view value);
void RemoveFileAttribute(int fd, const char* name);
// Marks `fd` as a working file of the program's; false where that cannot
// be recorded.
bool MarkWorkingFile(int fd);
