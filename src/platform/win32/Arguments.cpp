/*
 * Turns the wide-character argument array into UTF-8 strings, one for each entry and in the same
 * order.
 */
#include "platform/win32/Arguments.h"

#include <windows.h>

namespace platform {

std::vector<std::string> Utf8Arguments(int argc, const wchar_t* const* argv) {
  std::vector<std::string> arguments;
  for (int i = 0; i < argc; ++i) {
    const int length = WideCharToMultiByte(CP_UTF8, 0, argv[i], -1, nullptr, 0, nullptr, nullptr);
    // A failed conversion gives length 0; one byte is still allotted so that pop_back() has
    // something to remove, leaving an empty argument.
    std::string argument(static_cast<std::size_t>(length > 0 ? length : 1), '\0');
    if (length > 0) WideCharToMultiByte(CP_UTF8, 0, argv[i], -1, argument.data(), length, nullptr, nullptr);
    argument.pop_back();  // the terminating zero
    arguments.push_back(std::move(argument));
  }
  return arguments;
}

}  // namespace platform
