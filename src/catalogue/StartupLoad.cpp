#include "StartupLoad.h"

#include "text/CodePage.h"

namespace {

// Lists records `first` to `last` up to the first empty title: the files
// keep no count.
void CountBooks(TBookTable& books, int first, int last, const TLoadEvents& events) {
  for (int i = first; i <= last && !books[i].Title.Empty(); ++i) {
    ++books.BookCount;
    events.ReportStored(i);
  }
}

}  // namespace

std::string TruncatedCacheText() { return gbk::Literal("书目不完整，请按 F5 更新"); }

TStartupLoad RunStartupLoad(TBookTable& books, const std::filesystem::path& programFolder,
                            const TImportRun& importCatalogue, const TLoadEvents& events) {
  books.BookCount = 0;
  const std::filesystem::path cacheFile = programFolder / BooksFileName;

  TStartupLoad load;
  std::error_code ec;
  if (std::filesystem::is_regular_file(cacheFile, ec)) {
    load.FromCache = true;
    // The version file before the books: a save running meanwhile removes
    // it before it replaces books.xl and writes the new one after, so the
    // version read first is that of the books read next or of older ones,
    // never of newer ones. Taken for older than they are, the books only
    // cost the next refresh an import.
    load.VersionFile = LoadVersionFile(programFolder);
    LoadBooks(books, cacheFile);
    events.ReportActivity(gbk::Literal("加载数据中 ..."));
    CountBooks(books, 1, BooksFileRecords, events);
    // Only a books.xl full of books has more beside it; the second file
    // names by its digest the books.xl it continues, so a save that stopped
    // between the two files never joins one catalogue's first books to
    // another's rest.
    if (books.BookCount == BooksFileRecords) {
      if (LoadMoreBooks(books, programFolder / MoreBooksFileName))
        CountBooks(books, BooksFileRecords + 1, books.Records(), events);
      else
        load.Truncated = true;
    }
    if (load.Truncated) load.VersionFile.reset();
    events.ReportActivity(load.Truncated ? TruncatedCacheText() : gbk::Literal("加载完成"));
    load.Outcome = TImportOutcome::Complete;
  } else {
    TImportResult imported = importCatalogue(events);
    load.Outcome = imported.Outcome;
    load.Problem = std::move(imported.Problem);
    load.Failure = std::move(imported.Failure);
    load.VersionFile = std::move(imported.VersionFile);
  }
  load.Count = books.BookCount;
  return load;
}
