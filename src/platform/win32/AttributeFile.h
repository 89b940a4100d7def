#pragma once
// Where the Windows side keeps a file's attributes (platform/FileAttributes.h):
// in a hidden file beside it.

#include <filesystem>

namespace platform {

std::filesystem::path AttributeFileOf(const std::filesystem::path& file);

}  // namespace platform
