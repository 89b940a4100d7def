#pragma once
// The folder the running program's executable lies in, where a portable
// copy keeps its data and the demo build finds its service.

#include <filesystem>

namespace platform {

std::filesystem::path ProgramFolder();

}  // namespace platform
