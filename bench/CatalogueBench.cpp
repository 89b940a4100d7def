// Figures for the catalogue core at 3,000, 10,000 and 30,000 books: the
// start-up load from the cache files beside a plain read of them, the
// import of part files already in memory beside simdjson reading the same
// entries alone, one filter run (three tests, and every book listed), the
// books' names and the marks of a folder beside a plain read of the folder,
// each written into a list in memory as the window's list gets them. Every
// figure is nine runs' min / median / max.

#include <benchmark/benchmark.h>
#include <simdjson.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <vector>

#include "BenchBooks.h"
#include "catalogue/BookNames.h"
#include "catalogue/CatalogueListing.h"
#include "catalogue/StartupLoad.h"
#include "download/BooksPresent.h"
#include "platform/Files.h"

namespace {

// The cells a list would show, in memory.
class MemoryList : public TCatalogueView {
 public:
  void SetCell(int column, int row, std::string_view text) override {
    const auto at = static_cast<std::size_t>(row) * 4 + static_cast<std::size_t>(column);
    if (cells_.size() <= at) cells_.resize(std::max(at + 1, cells_.size() * 2));
    cells_[at].assign(text);
  }
  void SetRowCount(int rows) override { rows_ = rows; }
  void SetStatusText(int, std::string_view text) override { status_.assign(text); }
  void RepaintStatus() override {}

 private:
  std::vector<std::string> cells_ = std::vector<std::string>(3001 * 4);
  std::string status_;
  int rows_ = 0;
};

// A folder of its own for each size, with that catalogue saved in it.
const std::filesystem::path& CacheFolder(int books) {
  static std::map<int, std::filesystem::path> folders;
  auto& folder = folders[books];
  if (folder.empty()) {
    folder = std::filesystem::temp_directory_path() / ("tb-bench-" + std::to_string(books));
    std::filesystem::remove_all(folder);
    WriteBenchCatalogue(folder, books);
  }
  return folder;
}

const TImportRun kNoImport = [](const TLoadEvents&) { return TImportResult{}; };

void Sizes(benchmark::internal::Benchmark* b) {
  b->Arg(3000)->Arg(10000)->Arg(30000)->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly(true);
  b->ComputeStatistics("min", [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); });
  b->ComputeStatistics("max", [](const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()); });
}

// From books.xl and books.xl.more into a new table and every row of a
// list, as the window's start-up load runs (the window's list is there
// before it).
void BM_StartupLoadFromCache(benchmark::State& state) {
  const auto& folder = CacheFolder(static_cast<int>(state.range(0)));
  MemoryList list;
  for (auto _ : state) {
    auto books = std::make_unique<TBookTable>();
    TCatalogueListing listing(list);
    const TStartupLoad load = RunStartupLoad(*books, folder, kNoImport, listing.LoadEvents(*books));
    listing.LoadEnded(*books, load);
    if (load.Count != state.range(0)) state.SkipWithError("not the whole catalogue");
  }
}
BENCHMARK(BM_StartupLoadFromCache)->Apply(Sizes);

// What reading the same files costs with nothing else done.
void BM_PlainReadOfTheCacheFiles(benchmark::State& state) {
  const auto& folder = CacheFolder(static_cast<int>(state.range(0)));
  std::vector<char> buffer(BookLimit * sizeof(TBookInfo));
  for (auto _ : state)
    for (const char* name : {BooksFileName, MoreBooksFileName}) {
      std::FILE* f = std::fopen((folder / name).c_str(), "rb");
      benchmark::DoNotOptimize(std::fread(buffer.data(), 1, buffer.size(), f));
      std::fclose(f);
    }
}
BENCHMARK(BM_PlainReadOfTheCacheFiles)->Apply(Sizes);

std::unique_ptr<TBookTable> Loaded(int books) {
  auto table = std::make_unique<TBookTable>();
  RunStartupLoad(*table, CacheFolder(books), kNoImport, {});
  return table;
}

// 初中, 数学, 人教版: the three tests over every book, a few rows listed.
void BM_FilterAllThreeTests(benchmark::State& state) {
  const auto books = Loaded(static_cast<int>(state.range(0)));
  MemoryList list;
  TCatalogueListing listing(list);
  const TFilterSelection selection{2, 2, gbk::Literal("数学"), 2, gbk::Literal("人教版")};
  for (auto _ : state) benchmark::DoNotOptimize(listing.ShowFiltered(*books, selection));
}
BENCHMARK(BM_FilterAllThreeTests)->Apply(Sizes);

// All three lists at 全部: every book's row written again.
void BM_FilterListingEveryBook(benchmark::State& state) {
  const auto books = Loaded(static_cast<int>(state.range(0)));
  MemoryList list;
  TCatalogueListing listing(list);
  for (auto _ : state) benchmark::DoNotOptimize(listing.ShowFiltered(*books, {}));
}
BENCHMARK(BM_FilterListingEveryBook)->Apply(Sizes);

// The books' file names, decided over the whole catalogue.
void BM_BookNames(benchmark::State& state) {
  const auto books = Loaded(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(TBookNames(*books).Count());
}
BENCHMARK(BM_BookNames)->Apply(Sizes);

// The books folder, with twenty of the catalogue's books in it.
std::filesystem::path BooksFolder(const TBookTable& books) {
  const auto folder = std::filesystem::temp_directory_path() / "tb-bench-books";
  if (!std::filesystem::exists(folder)) {
    std::filesystem::create_directories(folder);
    const TBookNames names(books);
    for (int n = 1; n <= 20; ++n) std::fclose(std::fopen((folder / names.NameOf(n * 97)).c_str(), "wb"));
  }
  return folder;
}

// Which books are in the folder, given their names: the marks the window
// shows after each load, download and activation.
void BM_MarksOfTheFolder(benchmark::State& state) {
  const auto books = Loaded(static_cast<int>(state.range(0)));
  const TBookNames names(*books);
  const auto folder = BooksFolder(*books);
  for (auto _ : state)
    if (download::BooksInFolder(names, folder).size() != 20) state.SkipWithError("not the twenty books");
}
BENCHMARK(BM_MarksOfTheFolder)->Apply(Sizes);

// One read of the same folder, nothing else.
void BM_PlainReadOfTheBooksFolder(benchmark::State& state) {
  const auto books = Loaded(static_cast<int>(state.range(0)));
  const auto folder = BooksFolder(*books);
  for (auto _ : state) {
    int files = 0;
    platform::ForEachFileIn(
        folder, [](const std::string&) { return true; }, [&](const std::string&) { ++files; });
    benchmark::DoNotOptimize(files);
  }
}
BENCHMARK(BM_PlainReadOfTheBooksFolder)->Apply(Sizes);

// A catalogue's files as the service has them: a version file and part
// files of 1300 entries, each with a preview and tags.
struct TServedCatalogue {
  std::map<std::string, std::string> Files;
};

const TServedCatalogue& Served(int books) {
  static std::map<int, TServedCatalogue> catalogues;
  TServedCatalogue& c = catalogues[books];
  if (!c.Files.empty()) return c;
  std::string urls;
  for (int first = 1, part = 1; first <= books; first += 1300, ++part) {
    std::string json = "[";
    for (int n = first; n < std::min(first + 1300, books + 1); ++n) {
      char id[40];
      std::snprintf(id, sizeof id, "00000000-0000-4000-8000-%012d", n);
      json += std::string(n > first ? "," : "") + R"({"id":")" + id + R"(","title":"义务教育教科书·数学七年级上册 )" +
              std::to_string(n) + R"(","tag_list":[{"tag_name":"初中"},{"tag_name":"人教版"}],)" +
              R"("custom_properties":{"preview":{"Slide1":"https://r.example/preview/)" + id + R"(/1.jpg"}}})";
    }
    const std::string url = "https://c.example/p" + std::to_string(part) + ".json";
    c.Files[url] = json + "]";
    urls += (urls.empty() ? "" : ",") + url;
  }
  c.Files[VersionFileUrl("c.example")] = R"({"urls":")" + urls + "\"}";
  return c;
}

TFetchBody FetchFrom(const TServedCatalogue& c) {
  return [&c](const std::string& url, std::size_t padding) {
    std::string body;
    body.reserve(c.Files.at(url).size() + padding);
    body = c.Files.at(url);
    return TFetchedFile{std::move(body), {}};
  };
}

// The import of files already fetched, into the table and a list.
void BM_ImportFromMemory(benchmark::State& state) {
  const TServedCatalogue& served = Served(static_cast<int>(state.range(0)));
  MemoryList list;
  for (auto _ : state) {
    auto books = std::make_unique<TBookTable>();
    TCatalogueListing listing(list);
    ImportCatalogue(*books, "c.example", FetchFrom(served), listing.LoadEvents(*books));
    if (books->BookCount != state.range(0)) state.SkipWithError("not the whole catalogue");
  }
}
BENCHMARK(BM_ImportFromMemory)->Apply(Sizes);

// simdjson reading the same part files' entries' ids, nothing stored.
void BM_PlainParseOfThePartFiles(benchmark::State& state) {
  const TServedCatalogue& served = Served(static_cast<int>(state.range(0)));
  std::vector<simdjson::padded_string> parts;
  for (const auto& [url, body] : served.Files)
    if (!url.ends_with("data_version.json")) parts.emplace_back(body);
  simdjson::ondemand::parser parser;
  for (auto _ : state) {
    std::size_t ids = 0;
    for (auto& part : parts) {
      auto document = parser.iterate(part);
      for (auto entry : document.get_array()) ids += std::string_view(entry["id"]).size();
    }
    benchmark::DoNotOptimize(ids);
  }
}
BENCHMARK(BM_PlainParseOfThePartFiles)->Apply(Sizes);

}  // namespace

BENCHMARK_MAIN();
