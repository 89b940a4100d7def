#pragma once
// A book's file kept across catalogue changes. A book's name can change (a
// refresh brings a second book of its title and edition); its file, found
// under a name the book had before, is given the current one when first
// needed, on the proof of the address it records having come from. No
// other file is ever taken for a book's, and none is deleted.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace download {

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
