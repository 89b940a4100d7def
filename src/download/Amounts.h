#pragma once
// Sizes and times as download tools show them, the companion's lines and
// the window's status bar alike. ASCII, so as good in GBK as in UTF-8.

#include <cstdint>
#include <string>

namespace download {

// "812 B", "20.0 MB": bytes in decimal units.
std::string ByteSize(std::uint64_t bytes);

// "0:07", "12:34", "1:02:03".
std::string Duration(std::int64_t seconds);

}  // namespace download
