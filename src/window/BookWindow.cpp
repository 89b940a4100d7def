/*
 * Turns the window's events and keys into calls on the command objects, nearly all inside the
 * state's Guard, where an error ends the command. Those objects share one TWindowState and see
 * each other's table, ticks and flags through it. Another event may arrive while a command waits
 * on the network, so the flags for loading, waiting and closing decide what may run.
 */
#include "BookWindow.h"

#include <algorithm>

#include "download/Leftovers.h"
#include "text/CodePage.h"

namespace {

// Panel 3 takes the window's width less this; not scaled with the screen.
constexpr int kPanel3Margin = 500;

}  // namespace

// state_ is declared first, so it is built before the members that refer to it and destroyed after
// them; marks_, desktop_, catalogue_ and preview_ likewise come before the members that take them.
TBookWindow::TBookWindow(TWindowSettings settings, TWindowView& view)
    : state_(std::make_unique<TWindowState>(std::move(settings), view)),
      marks_(*state_),
      desktop_(*state_),
      catalogue_(*state_, marks_),
      preview_(*state_),
      downloads_(*state_, marks_, desktop_),
      find_(*state_, catalogue_, preview_) {}

TBookWindow::~TBookWindow() = default;

void TBookWindow::FormCreate() {
  state_->Guard([this] {
    const TDataPlaces& places = state_->Settings.Places;
    download::RemoveAbandonedFiles(places.CatalogueFolder, places.BooksFolder);
    TWindowView& view = state_->View;
    view.SetCell(0, 0, gbk::Literal("序号"));
    view.SetCell(1, 0, gbk::Literal("标题"));
    view.SetCell(2, 0, gbk::Literal("版本"));
  });
}

// Not guarded here: Close guards its own save, and returns false only when the first save fails.
bool TBookWindow::FormClose() { return catalogue_.Close(); }

// A width of 1200 gives panel 3 700; 400 would give -100, which max turns into 0.
void TBookWindow::FormResize() {
  // Below the margin panel 3 vanishes and panel 4 follows panel 2.
  state_->Guard([this] { state_->View.SetPanelWidth(3, std::max(0, state_->View.OuterWidth() - kPanel3Margin)); });
}

void TBookWindow::Timer1Timer() {
  state_->Guard([this] { catalogue_.StartupLoad(); });
}
void TBookWindow::cbxNDClick() {
  state_->Guard([this] { catalogue_.Filter(); });
}
void TBookWindow::btnPreviewClick() {
  state_->Guard([this] { preview_.Preview(); });
}
void TBookWindow::btnNextClick(int Tag) {
  state_->Guard([this, Tag] { preview_.Step(Tag); });
}
void TBookWindow::btnOpenClick() {
  state_->Guard([this] { downloads_.Open(); });
}
// Setting Cancel refuses the new window, so a page cannot open one of its own.
void TBookWindow::WebBrowser1NewWindow2(bool& Cancel) { Cancel = true; }
void TBookWindow::PageFailed() {
  state_->Guard([this] { preview_.PageFailed(); });
}

void TBookWindow::RefreshCatalogue() {
  state_->Guard([this] { catalogue_.Refresh(); });
}
void TBookWindow::WindowActivated() {
  TWindowState& s = *state_;
  // A load fills the current table in place, so the table must not be replaced under it.
  if (s.Loading || s.Closing || s.StartupPending) return;
  s.Guard([&] {
    // A fetch or batch under way puts off the change of table, but not the refresh of the marks.
    if (s.Waiting == 0 && !s.BatchRunning) catalogue_.TakeNewerCache();
    marks_.Refresh();
  });
}
void TBookWindow::ToggleTick(int row) {
  state_->Guard([this, row] { marks_.Toggle(row); });
}
void TBookWindow::TickAllListed() {
  state_->Guard([this] { marks_.TickAllListed(); });
}
void TBookWindow::ClearTicks() {
  state_->Guard([this] { marks_.Clear(); });
}
void TBookWindow::RefreshMarks() {
  state_->Guard([this] { marks_.Refresh(); });
}
void TBookWindow::ShowFind() {
  state_->Guard([this] { find_.Show(); });
}
void TBookWindow::HideFind() {
  state_->Guard([this] { find_.Hide(); });
}
void TBookWindow::FindInTitles(TFindStep step) {
  state_->Guard([this, step] { find_.Find(step); });
}
void TBookWindow::OpenBooksFolder(int row) {
  state_->Guard([this, row] { desktop_.OpenBooksFolder(row); });
}
void TBookWindow::CopyAddress(int row) {
  state_->Guard([this, row] { desktop_.CopyAddress(row); });
}

TBookMenu TBookWindow::MenuFor(std::optional<int> pressedRow) const { return marks_.MenuFor(pressedRow); }
bool TBookWindow::RowTicked(int row) const { return marks_.RowTicked(row); }
std::optional<TRgb> TBookWindow::RowTextColor(int row) const { return marks_.RowTextColor(row); }
