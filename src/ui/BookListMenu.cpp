#include "BookListMenu.h"

#include <QAction>

#include "UnitStringGrid.h"
#include "WindowFonts.h"
#include "window/BookWindow.h"

TBookListMenu::TBookListMenu(QWidget* window, TStringGrid* list, TBookWindow& logic)
    : QMenu(window), list_(list), logic_(logic) {
  setObjectName(QStringLiteral("pmBooks"));
  // A menu takes the desktop's menu font, not its window's: Han characters
  // need their Simplified Chinese shapes there too.
  setFont(window_fonts::Desktop());
  acTickedCount = new QAction(this);
  acTickedCount->setObjectName(QStringLiteral("acTickedCount"));
  acTickedCount->setEnabled(false);
  acTick = Command("acTick", "勾选/取消勾选这本书", Qt::Key_Space, [this] { logic_.ToggleTick(CommandRow()); });
  acTickAll = Command("acTickAll", "勾选列表中的全部书", QKeySequence(Qt::CTRL | Qt::Key_A),
                      [this] { logic_.TickAllListed(); });
  acClearTicks = Command("acClearTicks", "清除全部勾选", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_A),
                         [this] { logic_.ClearTicks(); });
  acOpen = Command("acOpen", "打开（有勾选时下载勾选的书）", QKeySequence(Qt::CTRL | Qt::Key_O),
                   [this] { logic_.btnOpenClick(); });
  acFind = Command("acFind", "查找书名", QKeySequence(Qt::CTRL | Qt::Key_F), [this] { logic_.ShowFind(); });
  acFindNext = Command("acFindNext", "查找下一本", Qt::Key_F3, [this] { logic_.FindInTitles(TFindStep::Next); });
  acFindPrevious = Command("acFindPrevious", "查找上一本", QKeySequence(Qt::SHIFT | Qt::Key_F3),
                           [this] { logic_.FindInTitles(TFindStep::Previous); });
  acOpenFolder = Command("acOpenFolder", "打开书籍文件夹", QKeySequence(Qt::CTRL | Qt::Key_E),
                         [this] { logic_.OpenBooksFolder(CommandRow()); });
  acCopyAddress = Command("acCopyAddress", "复制下载地址", QKeySequence(Qt::CTRL | Qt::Key_C),
                          [this] { logic_.CopyAddress(CommandRow()); });
  acRefresh = Command("acRefresh", "更新书目", Qt::Key_F5, [this] { logic_.RefreshCatalogue(); });

  // Space, Ctrl+A and Ctrl+C mean the list's row only while the list has the
  // focus: elsewhere they press a button, select or copy the log's text.
  for (QAction* listOnly : {acTick, acTickAll, acCopyAddress}) {
    listOnly->setShortcutContext(Qt::WidgetShortcut);
    list->addAction(listOnly);
  }
  for (QAction* windowWide : {acClearTicks, acOpen, acFind, acFindNext, acFindPrevious, acOpenFolder, acRefresh}) {
    windowWide->setShortcutContext(Qt::WindowShortcut);
    window->addAction(windowWide);
  }

  addAction(acTickedCount);
  addSeparator();
  addActions({acTick, acTickAll, acClearTicks});
  addSeparator();
  addAction(acOpen);
  addActions({acFind, acFindNext, acFindPrevious});
  addSeparator();
  addActions({acOpenFolder, acCopyAddress});
  addSeparator();
  addAction(acRefresh);
}

QAction* TBookListMenu::Command(const char* name, const char* text, const QKeySequence& keys,
                                const std::function<void()>& handler) {
  auto* action = new QAction(QString::fromUtf8(text), this);
  action->setObjectName(QString::fromLatin1(name));
  action->setShortcut(keys);
  connect(action, &QAction::triggered, this, handler);
  return action;
}

void TBookListMenu::OpenAt(const QPoint& position) {
  // Only the data columns: column 0 and the header row are widgets of their
  // own, and a press on column 0 ticks, whatever the button.
  const QModelIndex index = list_->indexAt(position);
  const TBookMenu menu = logic_.MenuFor(index.isValid() ? std::optional<int>(index.row() + 1) : std::nullopt);
  acTickedCount->setText(QString::fromStdString(menu.TickedCount));
  // Commands that need a book, or a tick, are greyed where there is none;
  // their shortcuts stay live once the menu is gone.
  acTick->setEnabled(menu.HasBook);
  acCopyAddress->setEnabled(menu.HasBook);
  acClearTicks->setEnabled(menu.HasTicks);
  menuRow_ = menu.Row;
  // While the menu is open its row shows which book its commands take,
  // framed; the menu opens below the row rather than over its lower half.
  list_->SetFramedRow(menu.Row);
  const QPoint at = index.isValid() ? QPoint(position.x(), list_->visualRect(index).bottom() + 1) : position;
  exec(list_->viewport()->mapToGlobal(at));
  list_->SetFramedRow(std::nullopt);
  menuRow_.reset();
  for (QAction* action : {acTick, acCopyAddress, acClearTicks}) action->setEnabled(true);
}

int TBookListMenu::CommandRow() const { return menuRow_.value_or(list_->Row()); }
