#pragma once
// The catalogues the benchmarks start from: `count` books with titles and
// editions of the kinds the filter tests look for, each title its own, as
// the program saves them (books.xl, and books.xl.more past its 3000).

#include <cstdio>
#include <filesystem>
#include <memory>

#include "catalogue/CatalogueCache.h"
#include "text/CodePage.h"

inline std::unique_ptr<TBookTable> BenchTable(int count) {
  const char* titles[] = {"数学七年级上册", "语文一年级下册", "普高·物理必修第一册", "英语八年级上册"};
  const char* editions[] = {"人教版", "北师大版", "统编版", "外研社版"};
  auto books = std::make_unique<TBookTable>();
  books->Grow(count);
  for (int i = 1; i <= count; ++i) {
    char id[40];
    std::snprintf(id, sizeof id, "00000000-0000-4000-8000-%012d", i);
    TBookInfo& book = (*books)[i];
    book.Id.Assign(id);
    book.Title.Assign(gbk::Literal(titles[i % 4]) + " " + std::to_string(i));
    book.Edition.Assign(gbk::Literal(editions[i % 4]));
    book.PreviewPath.Assign("https://resource.example/preview/" + std::string(id) + "/");
  }
  books->BookCount = count;
  return books;
}

inline void WriteBenchCatalogue(const std::filesystem::path& folder, int count) {
  SaveCatalogue(*BenchTable(count), std::nullopt, {folder, folder / "books"});
}
