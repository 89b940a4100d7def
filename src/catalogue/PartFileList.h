#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Reads the version file's list of part-file addresses: the text enclosed in
// "[" and "]" read as an array whose elements may be quoted (with " or ')
// or bare. Blanks before an element and after a quoted one are skipped; a
// bare element runs to the next "," or "]" with its blanks; a comma before
// the closing bracket adds nothing; two commas give an empty element.
// nullopt when the text is no such array. Texts are GBK.
std::optional<std::vector<std::string>> ReadPartFileList(std::string_view text);
