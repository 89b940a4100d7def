#include "CatalogueLoad.h"

#include <chrono>
#include <filesystem>

#include "TerminalText.h"
#include "catalogue/Import.h"
#include "catalogue/StartupLoad.h"
#include "net/ConnectionShare.h"
#include "net/FetchUrl.h"
#include "net/TransferLoop.h"
#include "net/Waiter.h"
#include "text/CodePage.h"

namespace cli {
namespace {

TImportResult ImportFromService(TBookTable& books, const TCliContext& context, net::TCancelSource& cancel,
                                std::ostream& notes) {
  notes << "书目缓存还没有，正在从服务器获取书目 ..." << std::endl;
  // The import's files come over one connection, which ends with it.
  net::TConnectionShare connection;
  // The signal handler cannot touch the transfer: the waiting thread looks
  // at the request every tenth of a second.
  net::TBlockingWaiter waiter(std::chrono::milliseconds(100), [&] {
    if (!cancel.Cancelled() && context.Interrupted()) cancel.Cancel();
  });
  net::TFetchHooks hooks;
  hooks.Waiter = &waiter;
  hooks.Cancel = &cancel;
  hooks.Share = &connection;
  const TFetchBody fetch = [&](const std::string& url, std::size_t padding) {
    return net::FetchUrl(url, padding, context.Fetch, hooks);
  };
  return ImportCatalogue(books, context.CatalogueHost, fetch, {});
}

}  // namespace

TCatalogueLoad LoadCatalogue(TBookTable& books, const TCliContext& context, std::ostream& notes) {
  net::TCancelSource cancel;
  const TStartupLoad load =
      RunStartupLoad(books, context.Places.CatalogueFolder,
                     [&](const TLoadEvents&) { return ImportFromService(books, context, cancel, notes); }, {});
  if (!load.Whole()) {
    if (cancel.Cancelled()) return {TCatalogueLoad::TEnd::Interrupted, {}};
    return {TCatalogueLoad::TEnd::Failed, "无法获取书目：" + gbk::ToUtf8(load.Problem)};
  }

  // As the window does at its close: only a whole catalogue is kept, since
  // while books.xl exists the catalogue is never fetched again.
  if (!load.FromCache && books.BookCount > 0) {
    const std::filesystem::path file = context.Places.CatalogueFolder / BooksFileName;
    try {
      MakeCatalogueFolder(context.Places);
      SaveBooks(books, file);
      notes << "已获取书目 " << books.BookCount << " 本，保存在 " << VisibleText(file.string()) << std::endl;
    } catch (const std::exception& e) {
      notes << "书目未能保存，下次运行将重新获取：" << VisibleText(e.what()) << std::endl;
    }
  }
  return {TCatalogueLoad::TEnd::Ready, {}};
}

}  // namespace cli
