#pragma once
// Where a book's PDF comes from and where it goes.

#include <filesystem>
#include <string>
#include <string_view>

std::string PdfUrl(const std::string& resourceHost, std::string_view id);

// The book's file name, "<title>_<edition>.pdf", in the file system's own
// encoding (UTF-8), made safe to stand directly in the books' folder:
// backslash, slash and colon become "_", control characters and a leading
// "." become U+FFFD, and so does every byte that starts no GBK character.
// A GBK character whose second byte has the value of one of those keeps it.
std::string BookFileName(std::string_view title, std::string_view edition);

// The book's file in the books' folder (on Windows also without the
// characters its names may not hold: platform::PathOfName).
std::filesystem::path LocalPdfPath(const std::filesystem::path& booksFolder, std::string_view title,
                                   std::string_view edition);
