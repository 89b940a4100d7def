#pragma once
// The catalogue's JSON, read as GBK text the way the import needs it.

#include <simdjson.h>

#include <optional>
#include <string>
#include <string_view>

namespace json_text {

// Parses GBK text (the fetch hands back GBK) as JSON. nullopt when the text
// is empty or is no JSON document. `scratch` holds the text's UTF-8 form
// during the parse; handing the same one to every parse reuses its memory.
std::optional<simdjson::dom::element> Parse(simdjson::dom::parser& parser, std::string_view gbkText,
                                            std::string& scratch);

// A member by name, or by a dotted path through nested objects, as GBK text:
// a string gives its value, any other value its JSON text, and a missing
// member (or a missing object on the way) gives "".
std::string Text(simdjson::dom::element value, std::string_view dottedPath);

// The value itself as text, by the same rule.
std::string Text(simdjson::dom::element value);

}  // namespace json_text
