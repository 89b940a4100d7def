/*
 * Finds a book's file under an earlier name and renames it to the current one. FileNamesIn and
 * AnyIn compare names alone, a cheap first test; FormerFileOf then checks each candidate's type
 * and recorded address, and AdoptFormerFile renames the first that passes.
 */
#include "BookFile.h"

#include <algorithm>
#include <cerrno>

#include "files/FileAttributes.h"
#include "files/FileError.h"

namespace download {

std::set<std::string> FileNamesIn(const std::filesystem::path& folder) {
  std::set<std::string> names;
  std::error_code ec;
  // A folder that cannot be opened yields no entries here, so the result is empty.
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
    std::error_code typeError;
    if (entry.is_regular_file(typeError)) names.insert(entry.path().filename().string());
  }
  return names;
}

bool AnyIn(const std::set<std::string>& present, const std::vector<std::string>& formerNames) {
  return std::any_of(formerNames.begin(), formerNames.end(),
                     [&](const std::string& name) { return present.contains(name); });
}

std::optional<std::filesystem::path> FormerFileOf(const std::filesystem::path& folder,
                                                  const std::vector<std::string>& formerNames,
                                                  const std::vector<std::string>& addresses) {
  for (const std::string& name : formerNames) {
    std::filesystem::path file = folder / platform::PathOfName(name);
    std::error_code ec;
    // The link itself is examined, not its target, so a symbolic link is passed over, as is a
    // missing name.
    if (!std::filesystem::is_regular_file(std::filesystem::symlink_status(file, ec))) continue;
    const std::string origin = platform::FileAttribute(file, OriginAttribute);
    // A file with no recorded address proves nothing and is skipped.
    if (!origin.empty() && std::find(addresses.begin(), addresses.end(), origin) != addresses.end()) return file;
  }
  return std::nullopt;
}

bool AdoptFormerFile(const std::filesystem::path& book, const std::vector<std::string>& formerNames,
                     const std::vector<std::string>& addresses) {
  const auto former = FormerFileOf(book.parent_path(), formerNames, addresses);
  if (!former) return false;
  if (platform::RenameNew(*former, book)) return true;
  if (errno == EEXIST) return true;  // another download put the book there meanwhile
  // A file system that cannot promise not to replace (NFS): the caller
  // found no book there a moment ago.
  if (errno == EINVAL && platform::RenameOver(*former, book)) return true;
  // errno comes from the last rename tried: RenameOver after EINVAL, otherwise RenameNew.
  throw TFileError(TFileError::Action::Create, book, errno);
}

}  // namespace download
