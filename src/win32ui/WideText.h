#pragma once
// The window's text meets Windows' wide calls here: the catalogue's cells
// and panels are GBK, the program's own literals and paths UTF-8.

#include <filesystem>
#include <string>
#include <string_view>

namespace wide_text {

std::wstring FromGbk(std::string_view gbk);
std::string ToGbk(std::wstring_view text);
std::wstring FromUtf8(std::string_view utf8);
std::string ToUtf8(std::wstring_view text);

}  // namespace wide_text
