// Figures for the catalogue core: the start-up load from books.xl, and one
// filter run over a full table, each written into a list in memory as the
// window's list gets them.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <vector>

#include "BenchBooks.h"
#include "catalogue/CatalogueListing.h"
#include "catalogue/StartupLoad.h"
#include "text/CodePage.h"

namespace {

// The cells a list would show, in memory.
class MemoryList : public TCatalogueView {
 public:
  // Four cells a row, for rows 0 to MaxBooks: column 1 of row 2 is cell 9. The setter checks no
  // bounds.
  MemoryList() : cells_(static_cast<std::size_t>(MaxBooks + 1) * 4) {}
  void SetCell(int column, int row, std::string_view text) override {
    cells_[static_cast<std::size_t>(row) * 4 + static_cast<std::size_t>(column)].assign(text);
  }
  void SetRowCount(int rows) override { rows_ = rows; }
  void SetStatusText(int, std::string_view text) override { status_.assign(text); }
  void RepaintStatus() override {}

 private:
  std::vector<std::string> cells_;
  std::string status_;
  int rows_ = 0;
};

// The first call writes the file and later ones only return its path, so the cost of writing must
// fall outside the timed loops that use it.
const std::filesystem::path& FullCacheFile() {
  static const std::filesystem::path file = [] {
    const auto path = std::filesystem::temp_directory_path() / "tb-bench-books.xl";
    WriteBenchBooks(path);
    return path;
  }();
  return file;
}

void BM_StartupLoadFromCache(benchmark::State& state) {
  const auto folder = FullCacheFile().parent_path();
  // The load looks for BooksFileName in a folder, so the file bears that name during the loop. It
  // is renamed back afterwards because the library may call this function several times, and the
  // other benchmarks open it under its first name.
  std::filesystem::rename(FullCacheFile(), folder / BooksFileName);
  for (auto _ : state) {
    // A fresh table, list and listing in each round, as at a start; making them is part of the
    // time.
    auto books = std::make_unique<TBookTable>();
    MemoryList list;
    TCatalogueListing listing(list);
    // The import passed in returns an empty result at once, so no network time can enter the
    // figure.
    const TStartupLoad load = RunStartupLoad(
        *books, folder, [](const TLoadEvents&) { return TImportResult{}; }, listing.LoadEvents(*books));
    listing.LoadEnded(*books, load);
    benchmark::DoNotOptimize(books->BookCount);
  }
  std::filesystem::rename(folder / BooksFileName, FullCacheFile());
}
BENCHMARK(BM_StartupLoadFromCache)->Unit(benchmark::kMicrosecond);

// What reading the same 1,050,000 bytes costs with nothing else done.
void BM_PlainReadOfTheCacheFile(benchmark::State& state) {
  std::vector<char> buffer(BooksFileSize);
  for (auto _ : state) {
    std::FILE* f = std::fopen(FullCacheFile().c_str(), "rb");
    benchmark::DoNotOptimize(std::fread(buffer.data(), 1, buffer.size(), f));
    std::fclose(f);
  }
}
BENCHMARK(BM_PlainReadOfTheCacheFile)->Unit(benchmark::kMicrosecond);

void BM_FilterAllThreeTests(benchmark::State& state) {
  auto books = std::make_unique<TBookTable>();
  MemoryList list;
  TCatalogueListing listing(list);
  LoadBooks(*books, FullCacheFile());
  books->BookCount = MaxBooks;
  // Titles and editions were written with the same index, i % 4, so both texts fall on the same
  // books, those with i divisible by 4: 750 of 3000.
  TFilterSelection selection{2, 2, gbk::Literal("数学"), 2, gbk::Literal("人教版")};
  for (auto _ : state) benchmark::DoNotOptimize(listing.ShowFiltered(*books, selection));
}
BENCHMARK(BM_FilterAllThreeTests)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
