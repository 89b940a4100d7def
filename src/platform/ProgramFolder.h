#pragma once
// The folder the running program's executable lies in, where a portable
// copy keeps its data and the demo build finds its service.

#include <filesystem>
#include <vector>

namespace platform {

std::filesystem::path ProgramFolder();

// Where the files that ship with a program in `programFolder` may lie, in
// the order to look: beside it, and on Linux in the share folder of the
// prefix it was installed into (`bin/../share/chengye-textbooks`), wherever
// that prefix lies.
std::vector<std::filesystem::path> ShippedFileFolders(const std::filesystem::path& programFolder);

}  // namespace platform
