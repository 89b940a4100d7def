#include "PreviewCommands.h"

#include "catalogue/Preview.h"
#include "text/CodePage.h"

namespace {

// Where a page cannot be had: past the book's last page, a server that is
// gone or untrusted.
constexpr const char* kPageFailed = "无法显示这一页";

}  // namespace

void TPreviewCommands::Preview() {
  const int r = s_.View.CurrentRow();
  const auto n = s_.RecordOfRow(r);
  if (!n) return;
  s_.CurPage = 1;
  const std::string page = PageFileName(1);
  WritePage(*n, page);
  s_.SetPanel(2, gbk::ToUtf8(s_.View.Cell(1, r)));
  s_.SetPanel(3, gbk::ToUtf8(s_.View.Cell(2, r) + " - " + page));
  s_.SetPanel(4, "");
}

void TPreviewCommands::Step(int step) {
  const int r = s_.View.CurrentRow();
  const auto n = s_.RecordOfRow(r);
  if (!n) return;
  s_.CurPage = SteppedPage(s_.CurPage, step);
  const std::string page = PageFileName(ShownPage(s_.CurPage));
  WritePage(*n, page);
  s_.SetPanel(3, gbk::ToUtf8(s_.View.Cell(2, r) + " - " + page));
}

void TPreviewCommands::PageFailed() { s_.View.ShowPageFailure(kPageFailed); }

void TPreviewCommands::WritePage(int record, const std::string& pageFile) {
  shown_ = record;
  const std::string_view previewPath = (*s_.Books)[record].PreviewPath.View();
  if (s_.View.WritePageDocument(gbk::ToUtf8(PreviewFragment(previewPath, pageFile)))) return;
  // Fetched from the window's events, as a browser would: the command
  // returns at once.
  wantedImage_ = gbk::ToUtf8(std::string(previewPath) + pageFile);
  ++asked_;
  s_.View.Waiter().Post([this, there = s_.StillThere()] {
    if (there()) s_.Guard([this] { LoadImage(); });
  });
}

void TPreviewCommands::LoadImage() {
  // Several pages asked for before the first fetch starts need one fetch,
  // of the last.
  if (started_ == asked_) return;
  const unsigned mine = started_ = asked_;
  const std::string url = wantedImage_;
  const TWaitingMark waiting(s_.Waiting);
  const std::optional<std::string> bytes = s_.Settings.Seams.Fetch(url, 0, s_.Settings.Fetch, s_.Hooks());
  if (s_.Closing || mine != asked_) return;  // a later page is on its way
  if (bytes && s_.View.ShowPageImage(*bytes)) return;
  s_.View.ShowPageImage({});
  s_.View.ShowPageFailure(kPageFailed);
}
