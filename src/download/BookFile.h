#pragma once
// A book's file kept across catalogue changes. A book's name can change (a
// refresh brings a second book of its title and edition); its file, found
// under a name the book had before, is given the current one when first
// needed, on the proof of the address it records having come from. No
// other file is ever taken for a book's, and none is deleted.

#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace download {

// The names of the regular files in `folder`, from one read of it: enough
// to tell which of many books are there, each by its name alone.
std::set<std::string> FileNamesIn(const std::filesystem::path& folder);

// Whether any of `formerNames` is among `present` (FileNamesIn), so that
// FormerFileOf has something to look at.
bool AnyIn(const std::set<std::string>& present, const std::vector<std::string>& formerNames);

// The first of `formerNames` in `folder` that is a regular file recorded as
// downloaded from one of `addresses`.
std::optional<std::filesystem::path> FormerFileOf(const std::filesystem::path& folder,
                                                  const std::vector<std::string>& formerNames,
                                                  const std::vector<std::string>& addresses);

// Moves the file FormerFileOf finds to `book`, never over a file already
// there. Returns whether `book` now holds the book. Throws TFileError when
// the file cannot be renamed.
bool AdoptFormerFile(const std::filesystem::path& book, const std::vector<std::string>& formerNames,
                     const std::vector<std::string>& addresses);

}  // namespace download
