#include "JsonText.h"

#include <cstdint>

#include "text/CodePage.h"

namespace json_text {
namespace {

using simdjson::ondemand::json_type;

[[noreturn]] void Malformed(simdjson::error_code error) { throw simdjson::simdjson_error(error); }

std::string_view TrimBlanks(std::string_view token) {
  const std::size_t end = token.find_last_not_of(" \t\n\r");
  return token.substr(0, end == std::string_view::npos ? 0 : end + 1);
}

// -?(0|[1-9][0-9]*)(.[0-9]+)?([eE][+-]?[0-9]+)? and nothing else. The
// parser checks a number only when it converts it, which it never does here.
bool IsNumber(std::string_view s) {
  std::size_t i = 0;
  auto at = [&](char c) { return i < s.size() && s[i] == c; };
  auto digits = [&] {
    const std::size_t from = i;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i;
    return i > from;
  };
  if (at('-')) ++i;
  if (at('0')) {
    ++i;
  } else if (!digits()) {
    return false;
  }
  if (at('.')) {
    ++i;
    if (!digits()) return false;
  }
  if (at('e') || at('E')) {
    ++i;
    if (at('+') || at('-')) ++i;
    if (!digits()) return false;
  }
  return i == s.size();
}

std::uint32_t Hex4(std::string_view s, std::size_t& i) {
  if (i + 4 > s.size()) Malformed(simdjson::STRING_ERROR);
  std::uint32_t value = 0;
  for (const char c : s.substr(i, 4)) {
    value <<= 4;
    if (c >= '0' && c <= '9') {
      value |= static_cast<std::uint32_t>(c - '0');
    } else if (c >= 'a' && c <= 'f') {
      value |= static_cast<std::uint32_t>(c - 'a' + 10);
    } else if (c >= 'A' && c <= 'F') {
      value |= static_cast<std::uint32_t>(c - 'A' + 10);
    } else {
      Malformed(simdjson::STRING_ERROR);
    }
  }
  i += 4;
  return value;
}

// The value of a string token that the parser refused to unescape. JSON
// allows an escaped surrogate without its partner, which the parser refuses;
// it is no character, so it reads as one GBK lacks. Any other escape the
// parser refused is a fault here too.
std::string StringWithLoneSurrogates(std::string_view token) {
  const std::string_view s = TrimBlanks(token).substr(1);  // behind the opening quote
  std::string out;
  std::size_t i = 0;
  for (;;) {
    const std::size_t escape = s.find('\\', i);
    // Between two escapes (ASCII both) the body's checked UTF-8 is whole.
    out += gbk::FromUtf8(s.substr(i, std::min(escape, s.size() - 1) - i)).value_or(std::string());
    if (escape == std::string_view::npos) return out;
    i = escape + 1;
    const char kind = i < s.size() ? s[i++] : '\0';
    switch (kind) {
      case '"': out += '"'; break;
      case '\\': out += '\\'; break;
      case '/': out += '/'; break;
      case 'b': out += '\b'; break;
      case 'f': out += '\f'; break;
      case 'n': out += '\n'; break;
      case 'r': out += '\r'; break;
      case 't': out += '\t'; break;
      case 'u': {
        std::uint32_t cp = Hex4(s, i);
        if (cp >= 0xD800 && cp <= 0xDBFF && s.substr(i, 2) == "\\u") {
          std::size_t next = i + 2;
          const std::uint32_t low = Hex4(s, next);
          if (low >= 0xDC00 && low <= 0xDFFF) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
            i = next;
          }
        }
        out += gbk::FromCodePoint(cp);
        break;
      }
      default: Malformed(simdjson::STRING_ERROR);
    }
  }
}

std::string String(simdjson::ondemand::value& value) {
  // Taken first: reading the string moves past it.
  const std::string_view token = value.raw_json_token();
  std::string_view utf8;
  if (value.get_string().get(utf8) != simdjson::SUCCESS) return StringWithLoneSurrogates(token);
  // The parser has checked the UTF-8, so this cannot fail; "?" stands in
  // for every character GBK lacks.
  return gbk::FromUtf8(utf8).value_or(std::string());
}

std::string Minified(std::string_view json) {
  std::string out(json.size(), '\0');
  std::size_t length = 0;
  const simdjson::error_code error = simdjson::minify(json.data(), json.size(), out.data(), length);
  if (error != simdjson::SUCCESS) Malformed(error);
  out.resize(length);
  return gbk::FromUtf8(out).value_or(std::string());
}

std::string Scalar(std::string_view token) {
  const std::string_view text = TrimBlanks(token);
  if (text != "true" && text != "false" && text != "null" && !IsNumber(text)) Malformed(simdjson::NUMBER_ERROR);
  return std::string(text);
}

std::string Member(simdjson::ondemand::object object, std::string_view dottedPath) {
  const std::size_t dot = dottedPath.find('.');
  const std::string_view name = dottedPath.substr(0, dot);
  for (simdjson::ondemand::field field : object) {
    if (Name(field) != name) continue;
    if (dot == std::string_view::npos) return Text(field.value());
    return Text(field.value(), dottedPath.substr(dot + 1));
  }
  return {};
}

}  // namespace

simdjson::ondemand::document Parse(simdjson::ondemand::parser& parser, std::string& body, std::string& scratch) {
  constexpr std::string_view byteOrderMark = "\xEF\xBB\xBF";
  const std::size_t start = std::string_view(body).starts_with(byteOrderMark) ? byteOrderMark.size() : 0;
  const std::size_t length = body.size() - start;
  if (simdjson::validate_utf8(body.data() + start, length)) {
    // Free when the fetch reserved the room, as it does.
    body.reserve(body.size() + simdjson::SIMDJSON_PADDING);
    return parser.iterate(body.data() + start, length, body.capacity() - start).value();
  }
  // Not UTF-8: GBK, kept as the server sent it; the parser reads UTF-8 only.
  gbk::ToUtf8(std::string_view(body).substr(start), scratch);
  scratch.reserve(scratch.size() + simdjson::SIMDJSON_PADDING);
  return parser.iterate(scratch.data(), scratch.size(), scratch.capacity()).value();
}

std::optional<std::string_view> Name(simdjson::ondemand::field& field) {
  std::string_view name;
  if (field.unescaped_key().get(name) != simdjson::SUCCESS) return std::nullopt;
  return name;
}

std::string Text(simdjson::ondemand::value value) {
  switch (json_type(value.type())) {
    case json_type::string: return String(value);
    case json_type::object: return Minified(simdjson::ondemand::object(value.get_object()).raw_json());
    case json_type::array: return Minified(simdjson::ondemand::array(value.get_array()).raw_json());
    default: return Scalar(value.raw_json_token());
  }
}

std::string Text(simdjson::ondemand::value value, std::string_view dottedPath) {
  if (json_type(value.type()) != json_type::object) return {};
  return Member(value.get_object(), dottedPath);
}

std::string Text(simdjson::ondemand::document& document, std::string_view dottedPath) {
  if (json_type(document.type()) != json_type::object) return {};
  return Member(document.get_object(), dottedPath);
}

}  // namespace json_text
