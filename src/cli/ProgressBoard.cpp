#include "ProgressBoard.h"

#include <cstdio>

#include "TerminalText.h"
#include "text/CodePage.h"

namespace cli {
namespace {

std::string Percent(const download::TDownloadProgress& p) {
  if (!p.Total || *p.Total == 0) return ByteSize(p.Bytes);
  char text[16];
  std::snprintf(text, sizeof text, "%3d%%", static_cast<int>(p.Bytes * 100 / *p.Total));
  return text;
}

}  // namespace

TProgressBoard::TProgressBoard(std::ostream& out, std::vector<std::string> labels, int columns)
    : out_(out), labels_(std::move(labels)), columns_(columns) {}

void TProgressBoard::Started(std::size_t book) {
  running_.emplace(book, TRunning{});
  if (columns_ == 0) Permanent("开始 " + labels_[book]);
}

void TProgressBoard::Progress(std::size_t book, const download::TDownloadProgress& progress) {
  // Called for every block: only noted here, measured at the next tick.
  running_[book].Last = progress;
}

void TProgressBoard::Ended(std::size_t book, const download::TDownloadOutcome& outcome) {
  const auto it = running_.find(book);
  const download::TDownloadProgress last = it != running_.end() ? it->second.Last : download::TDownloadProgress{};
  if (it != running_.end()) running_.erase(it);
  switch (outcome.End) {
    case download::TDownloadEnd::Done: Permanent("完成 " + labels_[book] + "（" + ByteSize(last.Bytes) + "）"); break;
    case download::TDownloadEnd::Failed: Permanent("失败 " + labels_[book] + "：" + gbk::ToUtf8(outcome.Reason)); break;
    case download::TDownloadEnd::FileError: Permanent("失败 " + labels_[book] + "：无法写入文件"); break;
    case download::TDownloadEnd::Cancelled:
      if (outcome.Kept > 0)
        Permanent("中断 " + labels_[book] + "（已下载 " + ByteSize(outcome.Kept) + "，下次接着下载）");
      else if (outcome.Dropped > 0)
        Permanent("中断 " + labels_[book] + "（已下载的 " + ByteSize(outcome.Dropped) + " 无法保留，下次从头下载）");
      else
        Permanent("中断 " + labels_[book]);
      break;
  }
}

void TProgressBoard::Tick() {
  const Clock::time_point now = Clock::now();
  // From its first report on: a download that continues a partial file
  // starts far above zero.
  for (auto& [book, running] : running_)
    if (running.Last.Bytes > 0) running.Rate.Add(now, running.Last.Bytes);
  if (columns_ > 0) {
    Erase();
    Draw();
  } else if (now - lastPlain_ >= PlainInterval) {
    lastPlain_ = now;
    for (const auto& [book, running] : running_) out_ << "进度 " << ProgressLine(book, running) << '\n';
    out_.flush();
  }
}

void TProgressBoard::Finish() { Erase(); }

std::string TProgressBoard::ProgressLine(std::size_t book, const TRunning& running) const {
  const download::TDownloadProgress& p = running.Last;
  std::string line = Percent(p) + "  ";
  const auto rate = running.Rate.BytesPerSecond();
  line += PadToWidth(rate ? ByteSize(static_cast<std::uint64_t>(*rate)) + "/s" : "--", 10) + "  ";
  const auto left = p.Total ? running.Rate.SecondsLeft(*p.Total) : std::nullopt;
  line += PadToWidth(left ? "剩余 " + Duration(*left) : "", 10) + "  ";
  return line + labels_[book];
}

void TProgressBoard::Permanent(const std::string& line) {
  Erase();
  out_ << line << '\n';
  Draw();
  out_.flush();
}

void TProgressBoard::Erase() {
  if (drawn_ == 0) return;
  // Up to the first redrawn line, then clear everything below it.
  out_ << "\x1b[" << drawn_ << "A\r\x1b[J";
  drawn_ = 0;
}

void TProgressBoard::Draw() {
  if (columns_ == 0) return;
  for (const auto& [book, running] : running_) {
    // One column short of the edge: a line that fills it would wrap on some
    // terminals and the redraw would lose count of its lines.
    out_ << FitToWidth("  " + ProgressLine(book, running), columns_ - 1) << '\n';
    ++drawn_;
  }
  out_.flush();
}

}  // namespace cli
