#pragma once
// Which books of a catalogue are in the books folder already, each by its
// own file (BookNames) as BookFile.h decides whose a file is, from one read
// of the folder: the files there are looked up among the books' names, not
// every book among the files, and each such file's recorded origin is read
// once, so a catalogue of tens of thousands costs what the folder holds.

#include <filesystem>
#include <vector>

#include "catalogue/BookNames.h"

namespace download {

// The records, ascending, whose own file is in `folder` and theirs; none
// when the folder cannot be read.
std::vector<int> BooksInFolder(const TBookNames& names, const std::filesystem::path& folder);

}  // namespace download
