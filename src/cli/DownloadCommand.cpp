#include "DownloadCommand.h"

#include <filesystem>
#include <map>
#include <optional>
#include <set>

#include "BatchDownload.h"
#include "ProgressBoard.h"
#include "TerminalText.h"
#include "catalogue/BookNames.h"
#include "catalogue/DataPlaces.h"
#include "catalogue/Download.h"
#include "download/BookFile.h"
#include "net/ConnectionShare.h"
#include "platform/Files.h"
#include "text/CodePage.h"

namespace cli {
namespace {

struct TPlannedBook {
  int Index = 0;
  std::string Label;  // "#12 书名 版本"
  std::vector<std::string> Urls;
  std::filesystem::path File;
};

// A book whose file lies under a name it had in an earlier catalogue.
struct TRenamedBook {
  std::string Label;
  std::filesystem::path From, To;
  std::vector<std::string> FormerNames, Urls;
};

struct TPlan {
  std::vector<TPlannedBook> ToFetch;
  std::vector<std::string> AlreadyThere;  // labels, for the dry run
  std::vector<TRenamedBook> Renamed;
  std::vector<std::string> SameFile;
};

TPlan MakePlan(const TBookTable& books, const std::vector<int>& chosen, const TCliContext& context) {
  TPlan plan;
  const TBookNames names(books);
  const std::set<std::string> present = download::FileNamesIn(context.Places.BooksFolder);
  std::map<std::filesystem::path, int> firstWithFile;
  for (const int n : chosen) {
    const TBookInfo& book = books[n];
    TPlannedBook planned;
    planned.Index = n;
    planned.Label = "#" + std::to_string(n) + " " + VisibleText(gbk::ToUtf8(book.Title.View())) + " " +
                    VisibleText(gbk::ToUtf8(book.Edition.View()));
    const std::string url = PdfUrl(context.ResourceHost, book.Id.View());
    planned.Urls = {url, download::AlternateAddress(url)};
    planned.File = context.Places.BooksFolder / platform::PathOfName(names.NameOf(n));
    const std::vector<std::string> formerNames = names.FormerNamesOf(n);
    std::optional<std::filesystem::path> former;
    if (present.contains(names.NameOf(n))) {
      plan.AlreadyThere.push_back(planned.Label);
    } else if (const auto [first, isNew] = firstWithFile.emplace(planned.File, n); !isNew) {
      // The same book listed twice: one id, one file.
      plan.SameFile.push_back(planned.Label + "（与 #" + std::to_string(first->second) + " 是同一个文件）");
    } else if (download::AnyIn(present, formerNames) &&
               (former = download::FormerFileOf(context.Places.BooksFolder, formerNames, planned.Urls))) {
      plan.Renamed.push_back({planned.Label, *former, planned.File, formerNames, planned.Urls});
    } else {
      plan.ToFetch.push_back(std::move(planned));
    }
  }
  return plan;
}

std::string RenameLine(const TRenamedBook& book) {
  return "改名 " + book.Label + "：" + VisibleText(book.From.filename().string()) + " → " +
         VisibleText(book.To.filename().string());
}

int DryRun(const TPlan& plan, std::ostream& out, std::ostream& notes) {
  for (const TPlannedBook& book : plan.ToFetch)
    out << "下载 " << book.Label << " → " << VisibleText(book.File.string()) << '\n';
  for (const TRenamedBook& book : plan.Renamed) out << RenameLine(book) << '\n';
  for (const std::string& label : plan.AlreadyThere) out << "跳过 " << label << "（已下载）\n";
  for (const std::string& label : plan.SameFile) out << "跳过 " << label << '\n';
  out.flush();
  if (out.bad()) return ExitOutputClosed;
  notes << "将下载 " << plan.ToFetch.size() << " 本，跳过 "
        << plan.AlreadyThere.size() + plan.Renamed.size() + plan.SameFile.size() << " 本" << std::endl;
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
class TEndCollector final : public TBatchObserver {
 public:
  explicit TEndCollector(TBatchObserver& board) : board_(board) {}

  void Started(std::size_t book) override { board_.Started(book); }
  void Progress(std::size_t book, const download::TDownloadProgress& p) override { board_.Progress(book, p); }
  void Ended(std::size_t book, const download::TDownloadOutcome& outcome) override {
    ends_.emplace_back(book, outcome);
    board_.Ended(book, outcome);
  }
  void Tick() override { board_.Tick(); }

  const std::vector<std::pair<std::size_t, download::TDownloadOutcome>>& Ends() const { return ends_; }

 private:
  TBatchObserver& board_;
  std::vector<std::pair<std::size_t, download::TDownloadOutcome>> ends_;
};

}  // namespace

int RunDownload(const TBookTable& books, const std::vector<int>& chosen, const TCliOptions& options,
                const TCliContext& context, std::ostream& out, std::ostream& notes) {
  const TPlan plan = MakePlan(books, chosen, context);
  if (options.DryRun) return DryRun(plan, out, notes);
  const std::size_t skipped = plan.AlreadyThere.size() + plan.Renamed.size() + plan.SameFile.size();

  for (const TRenamedBook& book : plan.Renamed) {
    download::AdoptFormerFile(book.To, book.FormerNames, book.Urls);
    out << RenameLine(book) << '\n';
  }
  std::vector<download::TBookSource> sources;
  std::vector<std::string> labels;
  for (const TPlannedBook& book : plan.ToFetch) {
    sources.push_back({book.Urls, book.File});
    labels.push_back(book.Label);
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
    TBatchDownload batch(std::move(sources), options.Jobs, context.Retry, ends);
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
