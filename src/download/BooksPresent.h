#pragma once
// Which books of a catalogue are in the books folder already, each by its
// own file (BookNames) as BookFile.h decides whose a file is, from one read
// of the folder: a list of thousands is checked in a few milliseconds, with
// no call per book but one look at the recorded origin of each file there.

#include <filesystem>
#include <vector>

#include "catalogue/BookNames.h"

namespace download {

// The records, ascending, whose own file is in `folder` and theirs; none
// when the folder cannot be read.
std::vector<int> BooksInFolder(const TBookNames& names, const std::filesystem::path& folder);

}  // namespace download
