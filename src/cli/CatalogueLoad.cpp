#include "CatalogueLoad.h"

#include <chrono>
#include <filesystem>
#include <optional>

#include "TerminalText.h"
#include "catalogue/BookNames.h"
#include "catalogue/CatalogueCache.h"
#include "catalogue/Import.h"
#include "catalogue/Refresh.h"
#include "catalogue/StartupLoad.h"
#include "download/RenamedBooks.h"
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
      std::optional<net::TFailureCause> cause;
      net::TFetchHooks hooks = hooks_;
      hooks.Failure = &cause;
      TFetchedFile file{net::FetchUrl(url, padding, context_.Fetch, hooks), {}};
      if (cause) file.Failure = net::CauseText(*cause);
      return file;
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
          const std::string& said, std::ostream& notes) {
  const std::filesystem::path file = context.Places.CatalogueFolder / BooksFileName;
  try {
    SaveCatalogue(books, versionFile, context.Places);
    notes << said << "，保存在 " << VisibleText(file.string()) << std::endl;
    return true;
  } catch (const std::exception& e) {
    notes << "书目未能保存，下次运行将重新获取：" << VisibleText(e.what()) << std::endl;
    return false;
  }
}

// A failed import's or refresh's message: what failed and, where the fetch
// told, why and at which address.
std::string FailureMessage(const char* what, const std::string& problem, const TFetchFailure& failure) {
  std::string message = what + gbk::ToUtf8(problem);
  if (!failure.Cause.empty()) message += "，" + gbk::ToUtf8(failure.Text());
  return message;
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
    return {TCatalogueLoad::TEnd::Failed, FailureMessage("无法获取书目：", load.Problem, load.Failure)};
  }
  const std::string overLimit = gbk::ToUtf8(OverLimitText()) + "，只保留前 " + std::to_string(BookLimit) + " 本";
  // A catalogue just imported is as new as a refresh would make it.
  if (!load.FromCache) {
    if (books.BookCount == 0) return {TCatalogueLoad::TEnd::Ready, {}};
    if (load.Outcome == TImportOutcome::StoppedAtCap) notes << overLimit << std::endl;
    const bool saved =
        Save(books, load.VersionFile, context, "已获取书目 " + std::to_string(books.BookCount) + " 本", notes);
    return {TCatalogueLoad::TEnd::Ready, {}, !saved};
  }
  if (!refresh) {
    if (load.Truncated) notes << "书目不完整，请运行 refresh 更新" << std::endl;
    return {TCatalogueLoad::TEnd::Ready, {}};
  }

  notes << "正在检查书目更新 ..." << std::endl;
  TServiceFetch service(context, cancel);
  TRefreshResult refreshed = RefreshCatalogue(load.VersionFile, books, context.CatalogueHost, service.Fetch(), {});
  switch (refreshed.End) {
    case TRefreshResult::TEnd::Current:
      notes << "书目已是最新，共 " << books.BookCount << " 本" << std::endl;
      return {TCatalogueLoad::TEnd::Ready, {}};
    case TRefreshResult::TEnd::Failed:
      if (cancel.Cancelled()) return {TCatalogueLoad::TEnd::Interrupted, {}};
      return {TCatalogueLoad::TEnd::Stale, FailureMessage("无法更新书目：", refreshed.Problem, refreshed.Failure)};
    case TRefreshResult::TEnd::Replaced: break;
  }
  // As the window does: the books whose names changed keep their files.
  const download::TRenamedFiles renamed =
      download::RenameForNewCatalogue(TBookNames(books), TBookNames(*refreshed.Books), context.Places.BooksFolder);
  books = std::move(*refreshed.Books);
  for (const std::string& problem : renamed.Problems) notes << VisibleText(problem) << std::endl;
  if (!renamed.Records.empty()) notes << renamed.Records.size() << " 本书的文件已改用新的书名" << std::endl;
  if (refreshed.OverLimit) notes << overLimit << std::endl;
  const bool saved = Save(
      books, refreshed.VersionFile, context,
      gbk::ToUtf8(CatalogueChangesText(refreshed.Changes)) + "，共 " + std::to_string(books.BookCount) + " 本", notes);
  return {TCatalogueLoad::TEnd::Ready, {}, !saved};
}

}  // namespace cli
