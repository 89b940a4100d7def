#include "JsonText.h"

#include "text/CodePage.h"

namespace json_text {

std::optional<simdjson::dom::element> Parse(simdjson::dom::parser& parser, std::string_view gbkText) {
  if (gbkText.empty()) return std::nullopt;
  // The parser reads UTF-8; the text came to us as GBK, so it goes back for
  // the parse, and every value comes out as GBK again.
  simdjson::dom::element root;
  if (parser.parse(gbk::ToUtf8(gbkText)).get(root) != simdjson::SUCCESS) return std::nullopt;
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
