#pragma once
// The catalogue's JSON, read the way the import needs it: the body parsed
// where it lies, values handed out as GBK text.
//
// The reading is simdjson's On-Demand front end. It checks the whole body's
// UTF-8 up front and the rest as it reads: a fault in what is read throws
// simdjson_error when it is reached, after whatever was read before it,
// while a value that is skipped is checked no further than its brackets.
// Numbers are never converted, so a number of any size reads, as the text
// it was written as.

#include <simdjson.h>

#include <optional>
#include <string>
#include <string_view>

namespace json_text {

// Starts reading a fetched body. A UTF-8 byte order mark is skipped. A body
// of well-formed UTF-8 is parsed where it lies: it needs
// simdjson::SIMDJSON_PADDING spare bytes of capacity and gets them if it
// lacks them. Any other body is taken as GBK bytes and read from its UTF-8
// form in `scratch`; handing the same one to every parse reuses its memory.
// The body (or `scratch`) and the parser must outlive the document. Throws
// simdjson_error when the body is no JSON document.
simdjson::ondemand::document Parse(simdjson::ondemand::parser& parser, std::string& body, std::string& scratch);

// A member's name, its escapes resolved; nullopt for a name the parser
// cannot resolve, one holding a lone surrogate, which is none of the names
// the catalogue looks for.
std::optional<std::string_view> Name(simdjson::ondemand::field& field);

// A value as GBK text: a string gives its value, any other value its JSON
// text as written, objects and arrays without the blanks between their
// tokens. A lone surrogate escape reads as "?" like any character GBK lacks.
std::string Text(simdjson::ondemand::value value);

// The member at a dotted path through nested objects, by the same rule; the
// first member of a name counts. "" when a member on the way is missing or
// no object.
std::string Text(simdjson::ondemand::value value, std::string_view dottedPath);
std::string Text(simdjson::ondemand::document& document, std::string_view dottedPath);

}  // namespace json_text
