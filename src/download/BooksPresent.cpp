#include "BooksPresent.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <memory>
#include <string>

namespace download {
namespace {

struct TCloseFolder {
  void operator()(DIR* folder) const { ::closedir(folder); }
};

}  // namespace

std::vector<int> BooksInFolder(const TBookNames& names, const std::filesystem::path& folder) {
  std::vector<int> records;
  const std::unique_ptr<DIR, TCloseFolder> reading(::opendir(folder.c_str()));
  if (!reading) return records;
  std::string name;
  while (const dirent* entry = ::readdir(reading.get())) {
    name.assign(entry->d_name);
    const std::vector<int>& named = names.RecordsNamed(name);
    if (named.empty()) continue;
    // The read tells each entry's type on the file systems that keep it, so
    // only a book's name on one that does not costs a look more.
    bool regular = entry->d_type == DT_REG;
    if (entry->d_type == DT_UNKNOWN || entry->d_type == DT_LNK) {
      struct stat info {};
      regular = ::fstatat(::dirfd(reading.get()), entry->d_name, &info, 0) == 0 && S_ISREG(info.st_mode);
    }
    if (regular) records.insert(records.end(), named.begin(), named.end());
  }
  std::sort(records.begin(), records.end());
  return records;
}

}  // namespace download
