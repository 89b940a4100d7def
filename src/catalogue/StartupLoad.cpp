#include "StartupLoad.h"

#include <string>

#include "text/CodePage.h"

void ListBook(const TBookTable& books, TCatalogueView& view, int n) {
  const TBookInfo& book = books[n];
  view.SetCell(1, n, book.Title.View());
  view.SetCell(2, n, book.Edition.View());
  view.SetCell(IndexColumn, n, std::to_string(n));
}

bool RunStartupLoad(TBookTable& books, TCatalogueView& view, const std::filesystem::path& programFolder,
                    const std::function<TImportOutcome()>& importCatalogue) {
  books.BookCount = 0;
  const std::filesystem::path cacheFile = programFolder / BooksFileName;

  std::error_code ec;
  if (std::filesystem::is_regular_file(cacheFile, ec)) {
    LoadBooks(books, cacheFile);
    view.SetStatusText(2, gbk::Literal("加载数据中 ..."));
    view.RepaintStatus();
    // The file keeps no count: the books run up to the first empty title.
    for (int i = 1; i <= MaxBooks && !books[i].Title.Empty(); ++i) {
      ++books.BookCount;
      ListBook(books, view, i);
    }
    view.SetStatusText(2, gbk::Literal("加载完成"));
  } else if (importCatalogue() == TImportOutcome::Failed) {
    return false;
  }

  view.SetRowCount(books.BookCount + 1);
  view.SetStatusText(1, gbk::Literal("总数 ") + std::to_string(books.BookCount));
  return true;
}
