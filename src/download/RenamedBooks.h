#pragma once
// A refreshed catalogue that gives a book another file name (its title or
// edition changed, or it came to share its title and edition with another
// book, or stopped sharing them) finds the book's file in the folder under
// its new name: the refresh renames the file there was under its old one,
// the same way in the window and in the companion. Only a file that is
// surely the book's moves: it records the book's address (the id in it
// decides), or, on a file system that keeps no attributes, its old name was
// the book's own and no book of the new catalogue has it; and it is whole
// as a download checks it (PdfCheck.h). Nothing is deleted or overwritten,
// nothing downloaded.

#include <filesystem>
#include <string>
#include <vector>

#include "catalogue/BookNames.h"

namespace download {

struct TRenamedFiles {
  std::vector<int> Records;           // of the new catalogue, whose files took their new names
  std::vector<std::string> Problems;  // UTF-8: renames that failed, each naming its file and why
};

// Renames the files in `folder` of the books `before` named otherwise than
// `after` does, from one read of the folder and one look at each such file
// there.
TRenamedFiles RenameForNewCatalogue(const TBookNames& before, const TBookNames& after,
                                    const std::filesystem::path& folder);

}  // namespace download
