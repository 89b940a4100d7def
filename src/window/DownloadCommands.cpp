#include "DownloadCommands.h"

#include "WindowTexts.h"
#include "catalogue/BookNames.h"
#include "catalogue/Download.h"
#include "download/BatchDownload.h"
#include "download/BatchPlan.h"
#include "download/BatchWatch.h"
#include "download/BookFile.h"
#include "net/ConnectionShare.h"
#include "platform/Files.h"
#include "text/CodePage.h"

void TDownloadCommands::Open() {
  if (s_.Ticks.Count() > 0) return DownloadTicked();
  OpenOne();
}

void TDownloadCommands::OpenOne() {
  const auto n = s_.RecordOfRow(s_.View.CurrentRow());
  if (!n) return;
  s_.SetPanel(2, "下载中 ... ");
  // All the download needs of the table, taken before it waits: a refresh
  // may replace the table meanwhile. Named over the catalogue as it stands
  // now, which an import may still be filling: the companion names the
  // same table the same way.
  const std::string url = PdfUrl(s_.Settings.ResourceHost, (*s_.Books)[*n].Id.View());
  const std::vector<std::string> addresses = {url, download::AlternateAddress(url)};
  const std::shared_ptr<const TBookNames> names = s_.Names();
  const std::filesystem::path local = s_.Settings.Places.BooksFolder / platform::PathOfName(names->NameOf(*n));

  std::string delivered = url;
  std::error_code ec;
  if (!download::BookIsThere(download::SettleBookFile(*names, *n, s_.Settings.Places.BooksFolder))) {
    std::filesystem::create_directories(local.parent_path(), ec);
    s_.SetPanel(3, window_texts::PathText(local));
    s_.View.RepaintStatus();
    const auto progress = [this](const download::TDownloadProgress& now) {
      s_.ShowSize(now.Bytes);
      s_.SetPanel(2, window_texts::DownloadActivityText(now));
    };
    const TWaitingMark waiting(s_.Waiting);
    const download::TDownloadOutcome outcome =
        s_.Settings.Seams.Download({addresses, local}, s_.Settings.Fetch, s_.Settings.Retry, s_.Hooks(), progress);
    if (s_.Closing) return;
    switch (outcome.End) {
      case download::TDownloadEnd::Done: delivered = outcome.Url; break;
      case download::TDownloadEnd::FileError: std::rethrow_exception(outcome.Error);
      case download::TDownloadEnd::Cancelled: return;
      case download::TDownloadEnd::Failed:
        s_.SetPanel(2, "下载失败：" + gbk::ToUtf8(outcome.Reason));
        s_.SetPanel(3, "下载失败 " + gbk::ToUtf8(url));
        s_.View.InsertLogLine(0, gbk::ToUtf8(url));
        return;
    }
  }
  s_.View.InsertLogLine(1, gbk::ToUtf8(delivered));
  marks_.Refresh();
  desktop_.OpenBook(local);
  s_.SetPanel(3, window_texts::PathText(local));
  s_.SetPanel(2, "下载完成");
}

void TDownloadCommands::DownloadTicked() {
  // One batch at a time: a second would fetch the same books beside the
  // first. Every other command stays open while it runs.
  if (s_.BatchRunning) {
    s_.SetPanel(2, "正在下载勾选的书");
    return;
  }
  const TRunningMark running(s_.BatchRunning);
  const std::filesystem::path folder = s_.Settings.Places.BooksFolder;
  const download::TTickedBatch batch =
      download::TakeTickedBatch(*s_.Books, s_.Ticks.TickedRecords(*s_.Books), folder, s_.Settings.ResourceHost);
  const std::vector<download::TBookSource>& sources = batch.Sources;

  download::TBatchWatch watch(
      sources.size(), [this](std::string_view activity) { s_.SetPanel(2, gbk::ToUtf8(activity)); },
      [this, &sources](std::size_t book, const download::TDownloadOutcome& outcome) {
        if (outcome.End == download::TDownloadEnd::Cancelled || s_.Closing) return;
        // Failures on top, where the user looks first; books below them.
        if (outcome.End == download::TDownloadEnd::Done) {
          s_.View.InsertLogLine(1, gbk::ToUtf8(outcome.Url));
          marks_.Refresh();
        } else {
          s_.View.InsertLogLine(0, gbk::ToUtf8(sources[book].Urls.front()));
        }
      });
  watch.WatchProgress([this](const download::TBatchProgress& progress) {
    s_.SetPanel(4, window_texts::BatchSizeText(progress, s_.View.ThousandsSeparator()));
  });
  if (!sources.empty()) {
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    s_.SetPanel(3, window_texts::PathText(folder));
    s_.SetPanel(2, gbk::ToUtf8(download::BatchActivityText({0, sources.size(), 0, 0})));
    s_.SetPanel(4, window_texts::BatchSizeText({0, sources.size(), 0, 0}, s_.View.ThousandsSeparator()));
    s_.View.RepaintStatus();
    // Books come one after another over the same few connections.
    net::TConnectionShare connections;
    net::TFetchHooks hooks = s_.Hooks();
    hooks.Share = &connections;
    const bool finished =
        download::RunBatchAside(sources, s_.BatchPace, s_.Settings.Fetch, s_.Settings.Retry, hooks, watch);
    if (!finished || s_.Closing) return;
  }

  for (const std::size_t book : watch.Arrived()) s_.Ticks.Untick(batch.FetchedIds[book]);
  for (const std::string& id : batch.ThereIds) s_.Ticks.Untick(id);
  marks_.Refresh();
  const download::TBatchEnd end = watch.End(batch.ThereIds.size());
  s_.SetPanel(2, gbk::ToUtf8(download::BatchEndText(end)));
  if (end.Failed > 0) s_.SetPanel(3, "下载失败 " + gbk::ToUtf8(watch.FirstFailedUrl()));
  // One folder for the whole batch, not a viewer per book.
  if (end.Arrived + end.AlreadyThere > 0) desktop_.OpenFolder(folder);
  if (watch.FirstFileError()) std::rethrow_exception(watch.FirstFileError());
}
