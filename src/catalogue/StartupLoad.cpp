#include "StartupLoad.h"

#include "text/CodePage.h"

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
    // The file keeps no count: the books run up to the first empty title.
    for (int i = 1; i <= MaxBooks && !books[i].Title.Empty(); ++i) {
      ++books.BookCount;
      events.ReportStored(i);
    }
    events.ReportActivity(gbk::Literal("加载完成"));
    load.Outcome = TImportOutcome::Complete;
  } else {
    TImportResult imported = importCatalogue(events);
    load.Outcome = imported.Outcome;
    load.Problem = std::move(imported.Problem);
    load.VersionFile = std::move(imported.VersionFile);
  }
  load.Count = books.BookCount;
  return load;
}
