#pragma once
// A Windows program's arguments come as UTF-16 (wmain), whatever the
// system's code page; the program's own text is UTF-8.

#include <string>
#include <vector>

namespace platform {

std::vector<std::string> Utf8Arguments(int argc, const wchar_t* const* argv);

}  // namespace platform
