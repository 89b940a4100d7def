#pragma once
// What a batch of downloads shows while it runs. On a terminal, a line per
// running download (percentage, speed, time left) redrawn in place, with a
// line for each book that ends above them; in a file or a pipe, plain lines
// only: a book's start and end, and every few seconds how far each got.

#include <chrono>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "download/BatchDownload.h"
#include "download/TransferRate.h"

namespace cli {

class TProgressBoard final : public download::TBatchObserver {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr std::chrono::seconds PlainInterval{10};

  // `labels` names each book of the batch; `columns` is the terminal's
  // width, 0 for plain lines.
  TProgressBoard(std::ostream& out, std::vector<std::string> labels, int columns);

  void Started(std::size_t book) override;
  void Progress(std::size_t book, const download::TDownloadProgress& progress) override;
  void Ended(std::size_t book, const download::TDownloadOutcome& outcome) override;
  void Tick() override;

  // Takes the redrawn lines off the screen, before the summary.
  void Finish();

 private:
  struct TRunning {
    download::TDownloadProgress Last;
    download::TTransferRate Rate;
  };

  std::string ProgressLine(std::size_t book, const TRunning& running) const;
  void Permanent(const std::string& line);
  void Erase();
  void Draw();

  std::ostream& out_;
  std::vector<std::string> labels_;
  int columns_;
  std::map<std::size_t, TRunning> running_;
  int drawn_ = 0;
  Clock::time_point lastPlain_ = Clock::now();
};

}  // namespace cli
