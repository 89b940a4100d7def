#pragma once
// books.xl files for tests, written through the program's own SaveBooks.

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "catalogue/BookTable.h"
#include "text/CodePage.h"

struct FixtureBook {
  std::string title;    // UTF-8; "" leaves the title empty
  std::string edition;  // UTF-8
  std::string id = {};
  std::string previewPath = {};
};

// A table of `books` from record 1 on, as a start-up load leaves it.
inline std::unique_ptr<TBookTable> BooksTable(const std::vector<FixtureBook>& books) {
  auto table = std::make_unique<TBookTable>();
  int n = 0;
  for (const FixtureBook& b : books) {
    TBookInfo& record = (*table)[++n];
    record.Title.Assign(gbk::Literal(b.title));
    record.Edition.Assign(gbk::Literal(b.edition));
    record.Id.Assign(b.id.empty() ? "book-" + std::to_string(n) : b.id);
    record.PreviewPath.Assign(b.previewPath);
  }
  table->BookCount = n;
  return table;
}

inline void WriteBooksFile(const std::filesystem::path& file, const std::vector<FixtureBook>& books) {
  SaveBooks(*BooksTable(books), file);
}

// n books "课本 k" (k from 1), edition 人教版 for odd k and 北师大版 for even.
inline std::vector<FixtureBook> NumberedBooks(int n) {
  std::vector<FixtureBook> books;
  for (int k = 1; k <= n; ++k) books.push_back({"课本 " + std::to_string(k), k % 2 ? "人教版" : "北师大版"});
  return books;
}
