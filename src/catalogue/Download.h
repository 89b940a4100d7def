#pragma once
// Where a book's PDF comes from, and the pieces of its file's name.

#include <string>
#include <string_view>

std::string PdfUrl(const std::string& resourceHost, std::string_view id);

// The id of the book an address of its PDF names, whatever its host, port
// and the folders before it ("…/assets_document/<id>.pkg/pdf.pdf", the
// alternate "…/assets/<id>.pkg/pdf.pdf"); empty for an address of no book.
std::string_view BookIdOfAddress(std::string_view url);
// Whether `url` is an address of the book of `id` (an id may hold a "/").
bool AddressOfBook(std::string_view url, std::string_view id);

// GBK text in the file system's own encoding (UTF-8), safe inside a file
// name in the books' folder: backslash, slash and colon, and on Windows
// also " * < > | and ? (platform::ForbiddenInNames), become "_", control
// characters become U+FFFD, and so does every byte that starts no GBK
// character. A GBK character whose second byte has the value of one of
// those keeps it.
std::string FileNameText(std::string_view gbk);

// "<title>_<edition>.pdf" as FileNameText makes it, never hidden: a
// leading "." becomes U+FFFD. The name of a book whose title and edition
// no other book shares (BookNames.h).
std::string BookFileName(std::string_view title, std::string_view edition);
