#pragma once
// The book list's context menu and its commands, each with its shortcut:
// the ticks, 打开, the find line, the books folder, the book's address and
// F5. The menu's book commands act on the row it was opened on; their
// shortcuts on the current row.

#include <QMenu>
#include <optional>

class QAction;
class TBookWindow;
class TStringGrid;

class TBookListMenu : public QMenu {
  Q_OBJECT
 public:
  // The shortcuts of the list's own rows work in `list`, the others
  // anywhere in `window`.
  TBookListMenu(QWidget* window, TStringGrid* list, TBookWindow& logic);

  QAction* acTickedCount;  // says how many books are ticked; does nothing
  QAction* acTick;
  QAction* acTickAll;
  QAction* acClearTicks;
  QAction* acOpen;
  QAction* acFind;
  QAction* acFindNext;
  QAction* acFindPrevious;
  QAction* acOpenFolder;
  QAction* acCopyAddress;
  QAction* acRefresh;

  // Opens the menu at `position` of the list's viewport, for the row there
  // when it holds data, else the current row.
  void OpenAt(const QPoint& position);

 private:
  QAction* Command(const char* name, const char* text, const QKeySequence& keys, const std::function<void()>& handler);
  int CommandRow() const;

  TStringGrid* list_;
  TBookWindow& logic_;
  // The row the menu was opened on, while it is open.
  std::optional<int> menuRow_;
};
