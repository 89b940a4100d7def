#pragma once
// What makes a file a whole book: the checks a download passes before its
// bytes get the book's name, and a file found under a name the book had
// before passes before it is taken for the book.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

#include "FailureReason.h"

namespace download {

// A reply this long or longer may be a book; a shorter one never is.
inline constexpr std::uint64_t MinBookBytes = 9999;
inline constexpr std::string_view PdfMagic = "%PDF-";
// A PDF ends with this marker within its last PdfEndWindow bytes; without
// it the file was cut short or damaged, and viewers refuse or repair it.
inline constexpr std::string_view PdfEnd = "%%EOF";
inline constexpr std::size_t PdfEndWindow = 1024;

// Why bytes of `size` that start with `first` (at least PdfMagic's length,
// where there are as many) and end with `last` (the last PdfEndWindow) are
// no book; nullopt when they may be one.
std::optional<TFailure> NotABook(std::uint64_t size, std::string_view first, std::string_view last);

// Whether `file` is a plain file that passes the same checks.
bool IsWholeBook(const std::filesystem::path& file);

}  // namespace download
