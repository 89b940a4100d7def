/*
 * Judges a book by its length and its two ends alone, so a large file is never read whole.
 */
#include "PdfCheck.h"

#include <string>

#include "platform/Files.h"

namespace download {

std::optional<TFailure> NotABook(std::uint64_t size, std::string_view first, std::string_view last) {
  if (size < MinBookBytes) return TFailure::TooShort;
  if (first.substr(0, PdfMagic.size()) != PdfMagic) return TFailure::NotPdf;
  if (last.find(PdfEnd) == std::string_view::npos) return TFailure::Damaged;
  return std::nullopt;
}

bool IsWholeBook(const std::filesystem::path& file) {
  const platform::TFile open = platform::TFile::Open(file, platform::TOpen::Inspect);
  if (!open.IsOpen() || !open.IsRegular()) return false;
  const std::uint64_t size = open.Size().value_or(0);
  std::string first(PdfMagic.size(), '\0');
  // A failed read leaves an empty string, which lacks the magic and so fails the check.
  first.resize(open.ReadAt(0, first.data(), first.size()).value_or(0));
  // A file no longer than the window is read from 0, as the unsigned subtraction would wrap; 10000
  // bytes give 8976.
  const std::uint64_t from = size > PdfEndWindow ? size - PdfEndWindow : 0;
  std::string last(static_cast<std::size_t>(size - from), '\0');
  last.resize(open.ReadAt(from, last.data(), last.size()).value_or(0));
  return !NotABook(size, first, last);
}

}  // namespace download
