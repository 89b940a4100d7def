/*
 * Stands in for the main window in memory: what the window's logic writes lands in public maps and
 * vectors, and public switches decide which calls are refused. Tasks may be posted from other
 * threads; they queue under a mutex and run on the thread that waits, with scripted steps run in
 * between. Openings are held back as callbacks until the test ends them, oldest first.
 */
#include "RecordingWindow.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <iostream>

#include "window/LogLines.h"
#include "window/WindowTexts.h"

void ScriptedWaiter::Post(std::function<void()> task) {
  {
    const std::lock_guard lock(mutex_);
    tasks_.push_back(std::move(task));
  }
  posted_.notify_one();
}

void ScriptedWaiter::At(std::function<bool()> when, std::function<void()> action) {
  script_.emplace_back(std::move(when), std::move(action));
}

// Runs at most one step. A step whose condition does not hold stays in place, so a later one may
// overtake it. The action is moved out and its step erased before the call, because the action may
// wait or call At itself, which would change the deque under the iterator.
void ScriptedWaiter::RunScript() {
  for (auto step = script_.begin(); step != script_.end(); ++step) {
    if (!step->first()) continue;
    const std::function<void()> action = std::move(step->second);
    script_.erase(step);
    action();
    return;
  }
}

// The script gets its turn before `done` is first asked, so a step can run even in a wait that is
// already over; no posted task is taken then.
void ScriptedWaiter::WaitUntil(const std::function<bool()>& done) {
  ++waits_;
  RunScript();
  while (!done()) {
    std::function<void()> task;
    {
      std::unique_lock lock(mutex_);
      // Only a test that forgot to release a reply waits this long: it
      // ends here rather than at the test runner's limit.
      if (!posted_.wait_for(lock, std::chrono::minutes(2), [this] { return !tasks_.empty(); })) {
        std::cerr << "a wait of the window never ended: nothing more was posted" << std::endl;
        std::abort();
      }
      task = std::move(tasks_.front());
      tasks_.pop_front();
    }
    // Runs with the mutex released: a task that posts another would otherwise lock it twice.
    task();
    RunScript();
  }
}

// Also runs what the tasks themselves post, until the queue is empty; scripted steps are left
// alone.
void ScriptedWaiter::RunPosted() {
  for (;;) {
    std::function<void()> task;
    {
      const std::lock_guard lock(mutex_);
      if (tasks_.empty()) return;
      task = std::move(tasks_.front());
      tasks_.pop_front();
    }
    task();
  }
}

RecordingWindow::RecordingWindow() : log{window_texts::LogHint, ""} {}

void RecordingWindow::SetCell(int column, int row, std::string_view gbk) {
  if (column >= 0 && row >= 0) cells[{column, row}] = std::string(gbk);
}

std::string RecordingWindow::Cell(int column, int row) const {
  const auto it = cells.find({column, row});
  return it == cells.end() ? std::string() : it->second;
}

// At least one row remains, and the current row is pulled back inside: with row 10 current, a
// count of 5 makes it row 4. Cells beyond the count are kept.
void RecordingWindow::SetRowCount(int rows) {
  rowCount = std::max(1, rows);
  if (currentRow >= rowCount) currentRow = rowCount - 1;
}

// Row 0 and rows past the end leave the current row as it was.
void RecordingWindow::GoToRow(int row) {
  if (row >= 1 && row < rowCount) currentRow = row;
}

void RecordingWindow::SetPanelText(int panel, std::string_view text) {
  panels[panel] = std::string(text);
  panelTexts.emplace_back(panel, std::string(text));
}

std::vector<std::string> RecordingWindow::PanelHistory(int panel) const {
  std::vector<std::string> texts;
  for (const auto& [p, text] : panelTexts)
    if (p == panel) texts.push_back(text);
  return texts;
}

// LogInsertion picks the place from the line count and whether the last line holds text; without a
// place the line is dropped. `log` must not be empty here.
void RecordingWindow::InsertLogLine(int index, std::string_view line) {
  const auto at = LogInsertion(static_cast<int>(log.size()), !log.back().empty(), index);
  if (at) log.insert(log.begin() + *at, std::string(line));
}

bool RecordingWindow::WritePageDocument(std::string_view html) {
  if (!htmlEngine) return false;
  documents.emplace_back(html);
  return true;
}

// Empty bytes skip `decodes` and are recorded as a cleared pane.
bool RecordingWindow::ShowPageImage(std::string_view bytes) {
  if (!bytes.empty() && !decodes(bytes)) return false;
  images.emplace_back(bytes);
  return true;
}

void RecordingWindow::ShowFindLine() { findShown = true; }

void RecordingWindow::HideFindLine() {
  findShown = false;
  foundText.clear();
}

// `openThrows` comes first, so an opening that throws leaves no record.
void RecordingWindow::OpenDocument(const std::filesystem::path& path, const TOpenEnded& ended) {
  if (openThrows) openThrows(path);
  opened.push_back(path);
  if (ended) openings.push_back(ended);
}

bool RecordingWindow::ShowInFileManager(const std::filesystem::path& file) {
  shownInFileManager.push_back(file);
  return fileManager;
}

void RecordingWindow::ShowMessage(std::string_view text, TMessageIcon icon) { messages.emplace_back(text, icon); }

void RecordingWindow::EndOpening(const TOpenOutcome& outcome) {
  ASSERT_FALSE(openings.empty()) << "no opening under way";
  // Taken off the queue before the call, since the callback may open another document and so add
  // to `openings`.
  const TOpenEnded ended = std::move(openings.front());
  openings.pop_front();
  ended(outcome);
}
