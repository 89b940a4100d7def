#pragma once
// Bodies in the content codings a server may send, made with the codings'
// own libraries, and the codings this machine's libcurl decodes.

#include <string>
#include <string_view>
#include <vector>

// `bytes` in `coding`: "gzip", "deflate" (zlib's format, as HTTP names it),
// "br" or "zstd". Throws std::invalid_argument for any other name.
std::string Compressed(std::string_view coding, std::string_view bytes);

// The codings libcurl says it decodes, gzip first.
std::vector<std::string> CodingsLibcurlDecodes();
