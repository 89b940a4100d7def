#pragma once
// What the window's logic needs of a window: the controls it writes and
// reads, the desktop, the error box, and the wait that runs the window's
// events. Each toolkit's window implements it; the tests record it.
//
// Cell texts are GBK, as the catalogue code writes them and the grid keeps
// them; every other text is UTF-8.

#include <filesystem>
#include <string>
#include <string_view>

#include "OpenOutcome.h"
#include "net/Waiter.h"

// The selected item of each filter list, by index.
struct TFilterPicks {
  int Stage = 0;
  int Subject = 0;
  int Edition = 0;
};

enum class TMessageIcon { Error, Warning };

class TWindowView {
 public:
  virtual ~TWindowView() = default;

  // The book list. It keeps a text for any cell, also beyond its row
  // count; setting the row count (header row included) neither clears nor
  // moves a text, and moves the current row to the last row when the list
  // no longer reaches it, raising no click.
  virtual void SetCell(int column, int row, std::string_view gbk) = 0;
  virtual std::string Cell(int column, int row) const = 0;
  virtual void SetRowCount(int rows) = 0;
  virtual int RowCount() const = 0;
  // The current row; 0 when no data row is current.
  virtual int CurrentRow() const = 0;
  // Makes `row` current and scrolls it into sight, raising no click.
  virtual void GoToRow(int row) = 0;
  // The owner's answers for the rows (ticks, marks) have changed.
  virtual void RepaintList() = 0;

  // The status bar.
  virtual void SetPanelText(int panel, std::string_view text) = 0;
  virtual void SetPanelWidth(int panel, int pixels) = 0;
  // Shows the panels' texts at once, before long work on this thread.
  virtual void RepaintStatus() = 0;
  // The user's thousands separator, for byte counts.
  virtual std::string ThousandsSeparator() const = 0;

  // The log. Puts `line` in front of line `index`; at one past the last
  // line it appends it, but only when the last line holds text; anywhere
  // else nothing (LogInsertion).
  virtual void InsertLogLine(int index, std::string_view line) = 0;

  virtual TFilterPicks FilterPicks() const = 0;

  // The preview. Writes a page's one-image document into the browser;
  // false when the window has no HTML engine, and the window's logic then
  // fetches the image and hands it over itself.
  virtual bool WritePageDocument(std::string_view html) = 0;
  // Shows a page image's file in place of what the pane shows; no bytes
  // empty the pane. False when they cannot be read as an image.
  virtual bool ShowPageImage(std::string_view bytes) = 0;
  // Says in the preview's place why no page shows, until the next page.
  virtual void ShowPageFailure(std::string_view text) = 0;

  // The find line under the list: shown with the focus in its text, or
  // hidden with the focus back in the list and its count emptied.
  virtual void ShowFindLine() = 0;
  virtual void HideFindLine() = 0;
  virtual bool FindLineShown() const = 0;
  virtual std::string FindText() const = 0;
  virtual void SetFoundText(std::string_view text) = 0;

  // The window's outer width, frame included.
  virtual int OuterWidth() const = 0;
  virtual void StopStartupTimer() = 0;

  // The desktop. Hands a file or a folder to the system's program for its
  // type without waiting for that program; `ended` hears how it went, at
  // once or later on the window's thread, and may be empty.
  virtual void OpenDocument(const std::filesystem::path& path, const TOpenEnded& ended) = 0;
  // Shows a file selected in the file manager; false when none can, and
  // the folder is opened instead.
  virtual bool ShowInFileManager(const std::filesystem::path& file) = 0;
  virtual void CopyText(std::string_view text) = 0;
  // The application's message box: its title as caption, one OK button.
  virtual void ShowMessage(std::string_view text, TMessageIcon icon) = 0;

  // How a command waits for a transfer: the window's events go on, so any
  // command, a close included, may run inside the wait.
  virtual net::TWaiter& Waiter() = 0;
};
