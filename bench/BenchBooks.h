#pragma once
// The books.xl every benchmark starts from: 3000 books with titles and
// editions of the kinds the filter tests look for.

#include <filesystem>

#include "support/BooksFixture.h"

inline void WriteBenchBooks(const std::filesystem::path& file) {
  const char* titles[] = {"数学七年级上册", "语文一年级下册", "普高·物理必修第一册", "英语八年级上册"};
  const char* editions[] = {"人教版", "北师大版", "统编版", "外研社版"};
  std::vector<FixtureBook> books;
  for (int i = 1; i <= MaxBooks; ++i) books.push_back({titles[i % 4], editions[i % 4]});
  WriteBooksFile(file, books);
}
