/*
 * Applies the Windows naming rules to UTF-8 names and hands names under another rule back as they
 * are. Mending replaces characters and trims the end before it asks the device check, so the check
 * sees the name as it will be used. Keys only fold case: they neither trim nor replace, so a name
 * has to be mended before its key can match that of its mended form.
 */
#include "NameRule.h"

#include <array>

#include "text/CaseMap.h"

namespace {

bool IsTrailingJunk(char c) { return c == '.' || c == ' '; }

char AsciiUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool EqualIgnoringAsciiCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (AsciiUpper(a[i]) != AsciiUpper(b[i])) return false;
  return true;
}

bool IsDeviceStem(std::string_view stem) {
  static constexpr std::array<std::string_view, 4> kPlain = {"CON", "PRN", "AUX", "NUL"};
  for (const std::string_view device : kPlain)
    if (EqualIgnoringAsciiCase(stem, device)) return true;
  // A bare "COM" is no port. The rest is compared as a string because a superscript digit takes
  // two bytes.
  if (stem.size() < 4) return false;
  const std::string_view port = stem.substr(0, 3);
  if (!EqualIgnoringAsciiCase(port, "COM") && !EqualIgnoringAsciiCase(port, "LPT")) return false;
  const std::string_view number = stem.substr(3);
  // Windows counts the superscript digits ¹ ² ³ (U+00B9, U+00B2, U+00B3) as
  // port numbers too.
  return (number.size() == 1 && number[0] >= '0' && number[0] <= '9') || number == "\xC2\xB9" || number == "\xC2\xB2" ||
         number == "\xC2\xB3";
}

}  // namespace

bool NamesDevice(std::string_view utf8Name, platform::TNameRule rule) {
  if (rule != platform::TNameRule::Windows) return false;
  // Without a dot, find returns npos and the whole name is the stem; "con .txt" gives "con ",
  // trimmed to "con".
  std::string_view stem = utf8Name.substr(0, utf8Name.find('.'));
  while (!stem.empty() && IsTrailingJunk(stem.back())) stem.remove_suffix(1);
  return IsDeviceStem(stem);
}

std::string MendedFileName(std::string_view utf8Name, platform::TNameRule rule) {
  std::string name(utf8Name);
  if (rule != platform::TNameRule::Windows) return name;
  for (char& c : name)
    if (c == '"' || c == '*' || c == '<' || c == '>' || c == '|' || c == '?') c = '_';
  while (!name.empty() && IsTrailingJunk(name.back())) name.pop_back();
  // "..." is trimmed to nothing and becomes "_".
  if (name.empty() || NamesDevice(name, rule)) name.insert(0, "_");
  return name;
}

std::string FileNameKey(std::string_view utf8Name, platform::TNameRule rule) {
  if (rule != platform::TNameRule::Windows) return std::string(utf8Name);
  return text_case::UpperCase(utf8Name);
}
