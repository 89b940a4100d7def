#include "BookFile.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "files/FileAttributes.h"
#include "files/FileError.h"

namespace download {

std::set<std::string> FileNamesIn(const std::filesystem::path& folder) {
  std::set<std::string> names;
  std::error_code ec;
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
    const std::filesystem::path file = folder / name;
    struct stat info {};
    if (::lstat(file.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
    const std::string origin = FileAttribute(file, OriginAttribute);
    if (!origin.empty() && std::find(addresses.begin(), addresses.end(), origin) != addresses.end()) return file;
  }
  return std::nullopt;
}

bool AdoptFormerFile(const std::filesystem::path& book, const std::vector<std::string>& formerNames,
                     const std::vector<std::string>& addresses) {
  const auto former = FormerFileOf(book.parent_path(), formerNames, addresses);
  if (!former) return false;
  if (::renameat2(AT_FDCWD, former->c_str(), AT_FDCWD, book.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno == EEXIST) return true;  // another download put the book there meanwhile
  // A file system that cannot promise not to replace (NFS): the caller
  // found no book there a moment ago.
  if (errno == EINVAL && std::rename(former->c_str(), book.c_str()) == 0) return true;
  throw TFileError(TFileError::Action::Create, book, errno);
}

}  // namespace download
