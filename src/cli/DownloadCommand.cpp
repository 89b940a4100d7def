#include "DownloadCommand.h"

#include <filesystem>

#include "ProgressBoard.h"
#include "TerminalText.h"
#include "catalogue/BookNames.h"
#include "catalogue/DataPlaces.h"
#include "download/BatchDownload.h"
#include "download/BatchPlan.h"
#include "net/ConnectionShare.h"
#include "text/CodePage.h"

namespace cli {
namespace {

// "#12 书名 版本", for the lines and the summary.
std::string Label(const TBookTable& books, int n) {
  const TBookInfo& book = books[n];
  return "#" + std::to_string(n) + " " + VisibleText(gbk::ToUtf8(book.Title.View())) + " " +
         VisibleText(gbk::ToUtf8(book.Edition.View()));
}

std::string RenameLine(const TBookTable& books, const download::TRenamedBook& book) {
  return "改名 " + Label(books, book.Record) + "：" + VisibleText(book.Verdict.Found.filename().string()) + " → " +
         VisibleText(book.Verdict.Book.filename().string());
}

// Where another book's file under the book's name goes first: the line says
// so before the book is fetched in its place.
std::string MoveAsideLine(const TBookTable& books, const download::TRenamedBook& book) {
  const std::string to = book.Verdict.Aside.empty() ? std::string() : book.Verdict.Aside.front().filename().string();
  return "移开 " + Label(books, book.Record) + "：" + VisibleText(book.Verdict.Found.filename().string()) +
         " 是另一本书的文件 → " + VisibleText(to);
}

int DryRun(const TBookTable& books, const download::TBatchPlan& plan, std::ostream& out, std::ostream& notes) {
  for (const download::TPlannedBook& book : plan.ToFetch)
    out << "下载 " << Label(books, book.Record) << " → " << VisibleText(book.Source.Book.string()) << '\n';
  for (const download::TRenamedBook& book : plan.Renamed) out << RenameLine(books, book) << '\n';
  for (const download::TRenamedBook& book : plan.MovedAside) out << MoveAsideLine(books, book) << '\n';
  for (const int n : plan.AlreadyThere) out << "跳过 " << Label(books, n) << "（已下载）\n";
  for (const download::TSameFileBook& book : plan.SameFile)
    out << "跳过 " << Label(books, book.Record) << "（与 #" << book.FirstRecord << " 是同一个文件）\n";
  out.flush();
  if (out.bad()) return ExitOutputClosed;
  notes << "将下载 " << plan.ToFetch.size() << " 本，跳过 " << plan.Skipped() << " 本" << std::endl;
  return ExitDone;
}

// What Ctrl+C leaves of the books that were on their way: `kept` of them
// wait in partial files, `dropped` had bytes nothing can continue (no
// validator from the server, or a file system without attributes).
std::string WhatWasKept(std::size_t kept, std::size_t dropped) {
  if (dropped == 0) return "已下载的部分留在 .part 文件中，再次运行同一命令即可接着下载。";
  if (kept == 0) return "已下载的部分无法续传，没有保留，再次运行同一命令将从头下载。";
  return std::to_string(kept) + " 本已下载的部分留在 .part 文件中，再次运行同一命令即可接着下载；另有 " +
         std::to_string(dropped) + " 本无法续传，没有保留。";
}

std::string Reason(const download::TDownloadOutcome& outcome) {
  if (outcome.End != download::TDownloadEnd::FileError) return VisibleText(gbk::ToUtf8(outcome.Reason));
  try {
    std::rethrow_exception(outcome.Error);
  } catch (const std::exception& e) {
    return VisibleText(e.what());
  }
}

// Collects the ends for the summary while the board shows them.
class TEndCollector final : public download::TBatchObserver {
 public:
  explicit TEndCollector(download::TBatchObserver& board) : board_(board) {}

  void Started(std::size_t book) override { board_.Started(book); }
  void Progress(std::size_t book, const download::TDownloadProgress& p) override { board_.Progress(book, p); }
  void Ended(std::size_t book, const download::TDownloadOutcome& outcome) override {
    ends_.emplace_back(book, outcome);
    board_.Ended(book, outcome);
  }
  void Tick() override { board_.Tick(); }

  const std::vector<std::pair<std::size_t, download::TDownloadOutcome>>& Ends() const { return ends_; }

 private:
  download::TBatchObserver& board_;
  std::vector<std::pair<std::size_t, download::TDownloadOutcome>> ends_;
};

}  // namespace

int RunDownload(const TBookTable& books, const std::vector<int>& chosen, const TCliOptions& options,
                const TCliContext& context, std::ostream& out, std::ostream& notes) {
  const download::TBatchPlan plan =
      download::PlanBatch(books, TBookNames(books), chosen, context.Places.BooksFolder, context.ResourceHost);
  if (options.DryRun) return DryRun(books, plan, out, notes);
  const std::size_t skipped = plan.Skipped();

  download::SettleRenames(plan);
  for (const download::TRenamedBook& book : plan.Renamed) out << RenameLine(books, book) << '\n';
  for (const download::TRenamedBook& book : plan.MovedAside) out << MoveAsideLine(books, book) << '\n';
  std::vector<download::TBookSource> sources;
  std::vector<std::string> labels;
  for (const download::TPlannedBook& book : plan.ToFetch) {
    sources.push_back(book.Source);
    labels.push_back(Label(books, book.Record));
  }
  if (!sources.empty()) MakeBooksFolder(context.Places);

  TProgressBoard board(out, labels, context.TerminalColumns);
  TEndCollector ends(board);
  // Once nobody reads the lines (`| head -1` has its line), the batch stops
  // as after Ctrl+C, but without a word: a SIGPIPE would have ended it at
  // its next line, leaving an empty partial file behind.
  bool outputClosed = false;
  const auto stop = [&] {
    outputClosed = outputClosed || out.bad() || context.OutputClosed();
    return outputClosed || context.Interrupted();
  };
  bool interrupted = stop();
  if (!interrupted && !sources.empty()) {
    // Books come one after another over the same few connections.
    net::TConnectionShare connections;
    net::TTransferLoop loop(context.Fetch, &connections);
    download::TBatchPace pace = options.Jobs ? download::TBatchPace::Fixed(*options.Jobs) : download::TBatchPace();
    download::TBatchDownload batch(std::move(sources), pace, context.Retry, ends);
    interrupted = !batch.Run(loop, stop);
  }
  board.Finish();
  out.flush();
  if (outputClosed || out.bad()) return ExitOutputClosed;

  std::size_t done = 0, kept = 0, dropped = 0;
  std::vector<std::pair<std::size_t, download::TDownloadOutcome>> failures;
  for (const auto& [book, outcome] : ends.Ends()) {
    if (outcome.End == download::TDownloadEnd::Done) ++done;
    if (outcome.End == download::TDownloadEnd::Failed || outcome.End == download::TDownloadEnd::FileError)
      failures.emplace_back(book, outcome);
    if (outcome.End == download::TDownloadEnd::Cancelled) {
      kept += outcome.Kept > 0 ? 1 : 0;
      dropped += outcome.Kept == 0 && outcome.Dropped > 0 ? 1 : 0;
    }
  }
  // The summary is for the reader: the rows above stay for scripts.
  if (interrupted) {
    notes << "已中断：完成 " << done << " 本，跳过 " << skipped << " 本，失败 " << failures.size() << " 本，未完成 "
          << plan.ToFetch.size() - done - failures.size() << " 本。" << WhatWasKept(kept, dropped) << '\n';
  } else {
    notes << "完成 " << done << " 本，跳过 " << skipped << " 本，失败 " << failures.size() << " 本\n";
  }
  for (const auto& [book, outcome] : failures)
    notes << "失败 " << labels[book] << "：" << Reason(outcome) << "\n    " << VisibleText(outcome.Url) << '\n';
  notes.flush();
  if (interrupted) return ExitInterrupted;
  return failures.empty() ? ExitDone : ExitFailed;
}

}  // namespace cli
