#pragma once
// What a killed program leaves behind: half-written temporary files of the
// catalogue's save and of downloads that could not be kept for resuming.

#include <filesystem>

namespace download {

// Removes those of them that no running program is still writing: in
// `catalogueFolder` the save's temporaries of books.xl and its version
// file, in `booksFolder` the private download files of PDFs. Partial files,
// which a later download continues, stay.
void RemoveAbandonedFiles(const std::filesystem::path& catalogueFolder, const std::filesystem::path& booksFolder);

}  // namespace download
