#pragma once
// Where a book's PDF comes from and where it goes.

#include <filesystem>
#include <string>
#include <string_view>

// A download of fewer bytes is an error reply, not a book.
inline constexpr int MinBookBytes = 9999;

std::string PdfUrl(const std::string& resourceHost, std::string_view id);

// The book's file in the "assets" folder beside the program: title, "_",
// edition, ".pdf". The GBK name becomes a name in the file system's own
// encoding here, as it goes to the operating system.
std::filesystem::path LocalPdfPath(const std::filesystem::path& programFolder, std::string_view title,
                                   std::string_view edition);

// Replaces backslash, slash and colon, where they are characters of their
// own and not the second byte of a GBK character, so the file always lies
// directly in "assets".
std::string FileNamePart(std::string_view gbkText);
