#include "CatalogueLoad.h"

#include <chrono>
#include <filesystem>
#include <optional>

#include "TerminalText.h"
#include "catalogue/CatalogueCache.h"
#include "catalogue/Import.h"
#include "catalogue/Refresh.h"
#include "catalogue/StartupLoad.h"
#include "net/ConnectionShare.h"
#include "net/FetchUrl.h"
#include "net/TransferLoop.h"
#include "net/Waiter.h"
#include "text/CodePage.h"

namespace cli {
namespace {

// The catalogue's files as the companion fetches them: over one connection,
// which ends with the work, and stopped by Ctrl+C.
class TServiceFetch {
 public:
  TServiceFetch(const TCliContext& context, net::TCancelSource& cancel)
      : context_(context),
        // The signal handler cannot touch the transfer: the waiting thread
        // looks at the request every tenth of a second.
        waiter_(std::chrono::milliseconds(100), [this, &cancel] {
          if (!cancel.Cancelled() && context_.Interrupted()) cancel.Cancel();
        }) {
    hooks_.Waiter = &waiter_;
    hooks_.Cancel = &cancel;
    hooks_.Share = &connection_;
  }

  TFetchBody Fetch() {
    return [this](const std::string& url, std::size_t padding) {
      return net::FetchUrl(url, padding, context_.Fetch, hooks_);
    };
  }

 private:
  const TCliContext& context_;
  net::TConnectionShare connection_;
  net::TBlockingWaiter waiter_;
  net::TFetchHooks hooks_;
};

// As the window does at its close: only a whole catalogue is kept, since
// while books.xl exists the catalogue is never fetched again.
bool Save(const TBookTable& books, const std::optional<std::string>& versionFile, const TCliContext& context,
          const char* what, std::ostream& notes) {
  const std::filesystem::path file = context.Places.CatalogueFolder / BooksFileName;
  try {
    SaveCatalogue(books, versionFile, context.Places);
    notes << what << books.BookCount << " 本，保存在 " << VisibleText(file.string()) << std::endl;
    return true;
  } catch (const std::exception& e) {
    notes << "书目未能保存，下次运行将重新获取：" << VisibleText(e.what()) << std::endl;
    return false;
  }
}

}  // namespace

TCatalogueLoad LoadCatalogue(TBookTable& books, const TCliContext& context, std::ostream& notes, bool refresh) {
  net::TCancelSource cancel;
  const TStartupLoad load = RunStartupLoad(books, context.Places.CatalogueFolder,
                                           [&](const TLoadEvents&) {
                                             notes << "书目缓存还没有，正在从服务器获取书目 ..." << std::endl;
                                             TServiceFetch service(context, cancel);
                                             return ImportCatalogue(books, context.CatalogueHost, service.Fetch(), {});
                                           },
                                           {});
  if (!load.Whole()) {
    if (cancel.Cancelled()) return {TCatalogueLoad::TEnd::Interrupted, {}};
    return {TCatalogueLoad::TEnd::Failed, "无法获取书目：" + gbk::ToUtf8(load.Problem)};
  }
  // A catalogue just imported is as new as a refresh would make it.
  if (!load.FromCache) {
    if (books.BookCount == 0) return {TCatalogueLoad::TEnd::Ready, {}};
    const bool saved = Save(books, load.VersionFile, context, "已获取书目 ", notes);
    return {TCatalogueLoad::TEnd::Ready, {}, !saved};
  }
  if (!refresh) return {TCatalogueLoad::TEnd::Ready, {}};

  notes << "正在检查书目更新 ..." << std::endl;
  TServiceFetch service(context, cancel);
  const TRefreshResult refreshed = RefreshCatalogue(load.VersionFile, context.CatalogueHost, service.Fetch(), {});
  switch (refreshed.End) {
    case TRefreshResult::TEnd::Current:
      notes << "书目已是最新，共 " << books.BookCount << " 本" << std::endl;
      return {TCatalogueLoad::TEnd::Ready, {}};
    case TRefreshResult::TEnd::Failed:
      if (cancel.Cancelled()) return {TCatalogueLoad::TEnd::Interrupted, {}};
      return {TCatalogueLoad::TEnd::Stale, "无法更新书目：" + gbk::ToUtf8(refreshed.Problem)};
    case TRefreshResult::TEnd::Replaced: break;
  }
  books = *refreshed.Books;
  const bool saved = Save(books, refreshed.VersionFile, context, "书目已更新：", notes);
  return {TCatalogueLoad::TEnd::Ready, {}, !saved};
}

}  // namespace cli
