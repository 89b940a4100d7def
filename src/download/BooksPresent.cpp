/*
 * Tests each record from 1 to Count() against one snapshot of the folder, so the result comes out
 * ascending.
 */
#include "BooksPresent.h"

#include "BookFile.h"

namespace download {

std::vector<int> BooksInFolder(const TBookNames& names, const std::filesystem::path& folder) {
  std::vector<int> records;
  const TBookFolder books = TBookFolder::Read(names, folder);
  for (int record = 1; record <= names.Count(); ++record)
    if (books.HasOwnFile(record)) records.push_back(record);
  return records;
}

}  // namespace download
