#include "BooksPresent.h"

#include <algorithm>
#include <memory>
#include <string>

#ifdef _WIN32
#include <windows.h>
#else
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#endif

namespace download {

#ifdef _WIN32

// One FindFirstFileEx walk, which tells each entry's attributes with its
// name. A name is compared as the catalogue names it, in UTF-8: a book
// whose name holds one of the characters Windows forbids lies under another
// name (platform::PathOfName) and is not seen here; the open command finds
// its file by its path all the same.
std::vector<int> BooksInFolder(const TBookNames& names, const std::filesystem::path& folder) {
  std::vector<int> records;
  WIN32_FIND_DATAW entry;
  const std::wstring pattern = (folder / L"*").wstring();
  HANDLE walk = FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &entry, FindExSearchNameMatch, nullptr,
                                 FIND_FIRST_EX_LARGE_FETCH);
  if (walk == INVALID_HANDLE_VALUE) return records;
  std::string name;
  do {
    if (entry.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE))
      continue;
    const int size = WideCharToMultiByte(CP_UTF8, 0, entry.cFileName, -1, nullptr, 0, nullptr, nullptr);
    if (size <= 1) continue;
    name.resize(static_cast<std::size_t>(size));
    WideCharToMultiByte(CP_UTF8, 0, entry.cFileName, -1, name.data(), size, nullptr, nullptr);
    name.resize(static_cast<std::size_t>(size) - 1);
    const std::vector<int>& named = names.RecordsNamed(name);
    records.insert(records.end(), named.begin(), named.end());
  } while (FindNextFileW(walk, &entry));
  FindClose(walk);
  std::sort(records.begin(), records.end());
  return records;
}

#else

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

#endif

}  // namespace download
