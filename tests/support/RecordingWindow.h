#pragma once
// A window without a toolkit for the window's logic: it keeps what the
// logic writes (cells, panels with their whole history, the log, pages,
// the find line, what went to the desktop and the error box) and answers
// as a window would. Its waits run what the transfers post and, at the
// points a test chooses, the test's own commands, as a user's clicks would
// come in during a wait.

#include <condition_variable>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "window/WindowView.h"

// Runs posted tasks until the wait is over; before each task, and once
// more when the wait begins, the first scripted step whose condition holds
// runs, inside the wait. A step runs once.
class ScriptedWaiter final : public net::TWaiter {
 public:
  void Post(std::function<void()> task) override;
  void WaitUntil(const std::function<bool()>& done) override;

  // Runs `action` inside the first wait in which `when` holds.
  void At(std::function<bool()> when, std::function<void()> action);
  // Runs what was posted outside any wait, as the window's event loop
  // would once the command has returned.
  void RunPosted();

  int Waits() const { return waits_; }
  bool ScriptDone() const { return script_.empty(); }

 private:
  void RunScript();

  std::mutex mutex_;
  std::condition_variable posted_;
  std::deque<std::function<void()>> tasks_;
  std::deque<std::pair<std::function<bool()>, std::function<void()>>> script_;
  int waits_ = 0;
};

class RecordingWindow : public TWindowView {
 public:
  RecordingWindow();

  void SetCell(int column, int row, std::string_view gbk) override;
  std::string Cell(int column, int row) const override;
  void SetRowCount(int rows) override;
  int RowCount() const override { return rowCount; }
  int CurrentRow() const override { return currentRow; }
  void GoToRow(int row) override;
  void RepaintList() override { ++listRepaints; }

  void SetPanelText(int panel, std::string_view text) override;
  void SetPanelWidth(int panel, int pixels) override { panelWidths[panel] = pixels; }
  void RepaintStatus() override { ++statusRepaints; }
  std::string ThousandsSeparator() const override { return ","; }

  void InsertLogLine(int index, std::string_view line) override;
  TFilterPicks FilterPicks() const override { return picks; }

  bool WritePageDocument(std::string_view html) override;
  bool ShowPageImage(std::string_view bytes) override;
  void ShowPageFailure(std::string_view text) override { pageFailures.emplace_back(text); }

  void ShowFindLine() override;
  void HideFindLine() override;
  bool FindLineShown() const override { return findShown; }
  std::string FindText() const override { return findText; }
  void SetFoundText(std::string_view text) override { foundText = text; }

  int OuterWidth() const override { return outerWidth; }
  void StopStartupTimer() override { timerRunning = false; }

  void OpenDocument(const std::filesystem::path& path, const TOpenEnded& ended) override;
  bool ShowInFileManager(const std::filesystem::path& file) override;
  void CopyText(std::string_view text) override { clipboard = text; }
  void ShowMessage(std::string_view text, TMessageIcon icon) override;
  net::TWaiter& Waiter() override { return waiter; }

  // Every text panel `panel` was given, in order.
  std::vector<std::string> PanelHistory(int panel) const;
  // Ends the oldest opening the desktop was given and not yet ended.
  void EndOpening(const TOpenOutcome& outcome);

  // The list: GBK cells by (column, row), 3000 rows as the window makes it.
  std::map<std::pair<int, int>, std::string> cells;
  int rowCount = 3000;
  int currentRow = 1;
  int listRepaints = 0;
  // The status bar, UTF-8.
  std::map<int, std::string> panels;
  std::vector<std::pair<int, std::string>> panelTexts;  // every text, in order
  std::map<int, int> panelWidths;
  int statusRepaints = 0;
  // The log's lines: the hint, then an empty last line.
  std::vector<std::string> log;
  TFilterPicks picks;
  // The preview: the documents written, or, without an HTML engine, the
  // images shown (empty: the pane cleared). An image `decodes` refuses is
  // not shown, as one that is no picture.
  bool htmlEngine = true;
  std::vector<std::string> documents;
  std::vector<std::string> images;
  std::vector<std::string> pageFailures;
  std::function<bool(std::string_view bytes)> decodes = [](std::string_view) { return true; };
  // The find line.
  bool findShown = false;
  std::string findText;
  std::string foundText;
  int outerWidth = 1163;
  bool timerRunning = true;
  // The desktop. Openings the test has not ended stay in `openings`; an
  // opener that throws instead is set in `openThrows`.
  std::vector<std::filesystem::path> opened;
  std::deque<TOpenEnded> openings;
  std::function<void(const std::filesystem::path&)> openThrows;
  bool fileManager = false;
  std::vector<std::filesystem::path> shownInFileManager;
  std::string clipboard;
  std::vector<std::pair<std::string, TMessageIcon>> messages;
  ScriptedWaiter waiter;
};
