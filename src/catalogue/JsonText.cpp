#include "JsonText.h"

#include "text/CodePage.h"

namespace json_text {

std::optional<simdjson::dom::element> Parse(simdjson::dom::parser& parser, std::string_view gbkText,
                                            std::string& scratch) {
  if (gbkText.empty()) return std::nullopt;
  // The parser reads UTF-8; the text came to us as GBK, so it goes back for
  // the parse, and every value comes out as GBK again.
  gbk::ToUtf8(gbkText, scratch);
  // The parser reads a little past the end; with that room in place it
  // parses the text where it lies instead of copying megabytes first.
  scratch.reserve(scratch.size() + simdjson::SIMDJSON_PADDING);
  simdjson::dom::element root;
  if (parser.parse(scratch.data(), scratch.size(), false).get(root) != simdjson::SUCCESS) return std::nullopt;
  return root;
}

std::string Text(simdjson::dom::element value) {
  std::string_view s;
  const std::string utf8 = value.get_string().get(s) == simdjson::SUCCESS ? std::string(s) : simdjson::minify(value);
  // The parser has checked the UTF-8, so this cannot fail; "?" stands in for
  // every character GBK lacks.
  return gbk::FromUtf8(utf8).value_or(std::string());
}

std::string Text(simdjson::dom::element value, std::string_view dottedPath) {
  simdjson::dom::element current = value;
  while (true) {
    const std::size_t dot = dottedPath.find('.');
    const std::string_view name = dottedPath.substr(0, dot);
    simdjson::dom::object object;
    if (current.get_object().get(object) != simdjson::SUCCESS) return {};
    if (object[name].get(current) != simdjson::SUCCESS) return {};
    if (dot == std::string_view::npos) return Text(current);
    dottedPath.remove_prefix(dot + 1);
  }
}

}  // namespace json_text
