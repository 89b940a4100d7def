#include "UnitMain.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QOpenGLWidget>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QUrl>
#include <QVBoxLayout>
#include <QWebEngineView>
#include <QWindow>
#include <algorithm>
#include <iostream>

#include "DropDownList.h"
#include "ErrorReport.h"
#include "LogMemo.h"
#include "QtGbk.h"
#include "SilentWebPage.h"
#include "StatusBar.h"
#include "UnitStringGrid.h"
#include "WindowFonts.h"
#include "catalogue/BookNames.h"
#include "catalogue/Download.h"
#include "catalogue/FilterItems.h"
#include "catalogue/Import.h"
#include "catalogue/Preview.h"
#include "catalogue/Refresh.h"
#include "catalogue/StartupLoad.h"
#include "download/BatchDownload.h"
#include "download/BatchPlan.h"
#include "download/BatchWatch.h"
#include "download/BookFile.h"
#include "download/BooksPresent.h"
#include "download/Leftovers.h"
#include "files/FileError.h"
#include "net/ConnectionShare.h"
#include "text/CodePage.h"
#include "text/TextToInt.h"

namespace {

constexpr int kClientWidth = 1147;
constexpr int kClientHeight = 711;
constexpr int kListWidth = 673;
constexpr int kLogHeight = 70;
constexpr int kGroupHeight = 49;
constexpr int kStatusHeight = 19;
// Panel 3 takes the window's width less this; not scaled with the screen.
constexpr int kPanel3Margin = 500;
// Column 0 holds the check box and, beside it, a row number of up to four
// digits; the title column gives up what column 0 needs beyond its 40.
constexpr int kColumnZeroWidth = 40;
constexpr int kTitleWidth = 332;
constexpr int kCheckBoxRoom = 16;
constexpr int kNumberMargin = 2;
// The title of a book already in the books folder: a green the grid draws
// on either band as readably as its black.
constexpr TRgb kInFolderColor{0, 128, 0};

const char* const kLogHint =
    "如果软件下载的PDF提示文件损坏或无法下载，请把链接中/assets_document/替换成/assets/，"
    "或把/assets/替换成/assets_document/  复制链接到浏览器上下载";

// Clears a flag when the work it marks ends, by an error too.
class TRunningMark {
 public:
  explicit TRunningMark(bool& running) : running_(running) { running_ = true; }
  ~TRunningMark() { running_ = false; }
  TRunningMark(const TRunningMark&) = delete;
  TRunningMark& operator=(const TRunningMark&) = delete;

 private:
  bool& running_;
};

QString FromPath(const std::filesystem::path& path) { return QString::fromStdString(path.string()); }

QString NoFolderProgramText(const std::filesystem::path& folder) {
  return QString::fromUtf8("没有可以打开文件夹的程序。书在：\n") + FromPath(folder);
}

QString NoPdfProgramText(const std::filesystem::path& book) {
  return QString::fromUtf8("没有安装打开 PDF 文件的程序，无法打开这本书。请安装一个 PDF 阅读器。\n\n书已下载到：\n") +
         FromPath(book);
}

TDropDownList* DropDown(QWidget* parent, const char* name, std::span<const std::string_view> items, QRect bounds) {
  auto* box = new TDropDownList(parent);
  box->setObjectName(QString::fromLatin1(name));
  for (std::string_view item : items) box->addItem(QString::fromUtf8(item.data(), static_cast<qsizetype>(item.size())));
  box->setCurrentIndex(0);
  box->setGeometry(bounds);
  return box;
}

QLabel* Label(QWidget* parent, const char* name, const char* text, QRect bounds) {
  auto* label = new QLabel(QString::fromUtf8(text), parent);
  label->setObjectName(QString::fromLatin1(name));
  label->setGeometry(bounds);
  return label;
}

QPushButton* Button(QWidget* parent, const char* name, const char* text, int tag, QRect bounds) {
  auto* button = new QPushButton(QString::fromUtf8(text), parent);
  button->setObjectName(QString::fromLatin1(name));
  button->setProperty("Tag", tag);
  button->setGeometry(bounds);
  return button;
}

}  // namespace

TfrmMain::TfrmMain(TMainSettings settings, QWidget* parent)
    : QWidget(parent), settings_(std::move(settings)), books_(std::make_unique<TBookTable>()) {
  BuildControls();
  ConnectHandlers();
  error_report::Guard([this] { FormCreate(); });
  Timer1->start();
}

TfrmMain::~TfrmMain() = default;

void TfrmMain::BuildControls() {
  setObjectName(QStringLiteral("frmMain"));
  setWindowTitle(
      QStringLiteral("%1 v%2").arg(QString::fromUtf8(error_report::ApplicationTitle), QStringLiteral(PROGRAM_VERSION)));
  setFont(window_fonts::Form());
  setBackgroundRole(QPalette::Button);
  resize(kClientWidth, kClientHeight);

  sgBooks = new TStringGrid(this);
  sgBooks->setObjectName(QStringLiteral("sgBooks"));
  sgBooks->setFont(window_fonts::List());
  // One flat line: a scroll area's frame is sunken, which a box draws etched.
  sgBooks->setFrameShape(QFrame::Box);
  sgBooks->setFrameShadow(QFrame::Plain);
  sgBooks->setLineWidth(1);
  sgBooks->setFixedWidth(kListWidth);
  sgBooks->SetColCount(3);
  sgBooks->SetDefaultRowHeight(20);
  sgBooks->SetColWidth(0, 40);
  sgBooks->SetColWidth(1, 332);
  sgBooks->SetColWidth(2, 273);
  sgBooks->SetRowCount(MaxBooks);

  // The browser engine takes longer to start than everything else here
  // together, and a view starts it as soon as it is shown. Until the list is
  // on screen a blank area holds the browser's place (StartBrowser).
  browserPlace_ = new QWidget(this);
  browserPlace_->setAutoFillBackground(true);
  browserPlace_->setBackgroundRole(QPalette::Base);
  sgBooks->viewport()->installEventFilter(this);
  // The browser draws through OpenGL. A window that gets such a child only
  // after it is on screen replaces its native window, which the desktop
  // shows as the window vanishing and coming back (and which drops a close
  // request addressed to the old one). A hidden OpenGL child from the start
  // gives the window the right kind of native window at once.
  (new QOpenGLWidget(this))->hide();

  moLog = new TLogMemo(this);
  moLog->setObjectName(QStringLiteral("moLog"));
  moLog->setFixedHeight(kLogHeight);
  moLog->setPlainText(QString::fromUtf8(kLogHint) + QLatin1Char('\n'));

  GroupBox1 = new QGroupBox(this);
  GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
  GroupBox1->setFixedHeight(kGroupHeight);
  Label1 = Label(GroupBox1, "Label1", "年段", {8, 21, 24, 12});
  cbxND = DropDown(GroupBox1, "cbxND", filter_items::Stages(), {40, 16, 57, 20});
  Label2 = Label(GroupBox1, "Label2", "科目", {105, 20, 24, 12});
  cbxKM = DropDown(GroupBox1, "cbxKM", filter_items::Subjects(), {136, 16, 89, 20});
  Label3 = Label(GroupBox1, "Label3", "版本", {235, 19, 24, 12});
  cbxCB = DropDown(GroupBox1, "cbxCB", filter_items::Editions(), {272, 16, 137, 20});
  btnOpen = Button(GroupBox1, "btnOpen", "打开", 0, {504, 10, 145, 33});
  btnNext = Button(GroupBox1, "btnNext", "下一页", 1, {697, 10, 97, 33});
  btnPre = Button(GroupBox1, "btnPre", "上一页", -1, {841, 10, 97, 33});

  StatusBar1 = new TStatusBar(this);
  StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
  StatusBar1->setFixedHeight(kStatusHeight);
  StatusBar1->AddPanel(50, Qt::AlignHCenter, QString::fromUtf8("状态"));
  StatusBar1->AddPanel(100, Qt::AlignHCenter);
  StatusBar1->AddPanel(200, Qt::AlignHCenter);
  StatusBar1->AddPanel(600, Qt::AlignLeft);
  StatusBar1->AddPanel(50, Qt::AlignLeft);

  BuildFindLine();
  auto* list = new QVBoxLayout;
  list->setContentsMargins(0, 0, 0, 0);
  list->setSpacing(0);
  list->addWidget(sgBooks, 1);
  list->addWidget(pnFind);
  auto* top = new QHBoxLayout;
  top->setContentsMargins(0, 0, 0, 0);
  top->setSpacing(0);
  top->addLayout(list);
  top->addWidget(browserPlace_, 1);
  auto* column = new QVBoxLayout(this);
  // The window may be made any width: what does not fit, the fixed-width
  // list first, is clipped rather than holding the window wide.
  column->setSizeConstraint(QLayout::SetNoConstraint);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addLayout(top, 1);
  column->addWidget(moLog);
  column->addWidget(GroupBox1);
  column->addWidget(StatusBar1);

  setTabOrder(sgBooks, cbxND);
  setTabOrder(cbxND, cbxKM);
  setTabOrder(cbxKM, cbxCB);
  setTabOrder(cbxCB, btnOpen);
  setTabOrder(btnOpen, btnNext);
  setTabOrder(btnNext, btnPre);
  setTabOrder(btnPre, moLog);

  Timer1 = new QTimer(this);
  Timer1->setObjectName(QStringLiteral("Timer1"));
  Timer1->setInterval(1000);
  BuildCommands();
}

void TfrmMain::BuildFindLine() {
  pnFind = new QWidget(this);
  pnFind->setObjectName(QStringLiteral("pnFind"));
  pnFind->setFixedWidth(kListWidth);
  auto* row = new QHBoxLayout(pnFind);
  row->setContentsMargins(4, 2, 4, 2);
  row->setSpacing(6);
  row->addWidget(new QLabel(QString::fromUtf8("查找书名"), pnFind));
  edFind = new QLineEdit(pnFind);
  edFind->setObjectName(QStringLiteral("edFind"));
  edFind->setPlaceholderText(QString::fromUtf8("例如 三年级　回车找下一本，Esc 关闭"));
  edFind->setClearButtonEnabled(true);
  edFind->installEventFilter(this);
  row->addWidget(edFind, 1);
  lbFound = new QLabel(pnFind);
  lbFound->setObjectName(QStringLiteral("lbFound"));
  lbFound->setMinimumWidth(90);
  row->addWidget(lbFound);
  pnFind->hide();
}

QAction* TfrmMain::Command(const char* name, const char* text, const QKeySequence& keys,
                           const std::function<void()>& handler) {
  auto* action = new QAction(QString::fromUtf8(text), this);
  action->setObjectName(QString::fromLatin1(name));
  action->setShortcut(keys);
  connect(action, &QAction::triggered, this, [handler] { error_report::Guard(handler); });
  return action;
}

void TfrmMain::BuildCommands() {
  acTickedCount = new QAction(this);
  acTickedCount->setObjectName(QStringLiteral("acTickedCount"));
  acTickedCount->setEnabled(false);
  acTick = Command("acTick", "勾选/取消勾选这本书", Qt::Key_Space, [this] { ToggleTick(CommandRow()); });
  acTickAll =
      Command("acTickAll", "勾选列表中的全部书", QKeySequence(Qt::CTRL | Qt::Key_A), [this] { TickAllListed(); });
  acClearTicks =
      Command("acClearTicks", "清除全部勾选", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_A), [this] { ClearTicks(); });
  acOpen =
      Command("acOpen", "打开（有勾选时下载勾选的书）", QKeySequence(Qt::CTRL | Qt::Key_O), [this] { btnOpenClick(); });
  acFind = Command("acFind", "查找书名", QKeySequence(Qt::CTRL | Qt::Key_F), [this] { ShowFind(); });
  acFindNext = Command("acFindNext", "查找下一本", Qt::Key_F3, [this] { FindInTitles(TFindStep::Next); });
  acFindPrevious = Command("acFindPrevious", "查找上一本", QKeySequence(Qt::SHIFT | Qt::Key_F3),
                           [this] { FindInTitles(TFindStep::Previous); });
  acOpenFolder = Command("acOpenFolder", "打开书籍文件夹", QKeySequence(Qt::CTRL | Qt::Key_E),
                         [this] { OpenBooksFolder(CommandRow()); });
  acCopyAddress = Command("acCopyAddress", "复制下载地址", QKeySequence(Qt::CTRL | Qt::Key_C),
                          [this] { CopyAddress(CommandRow()); });
  acRefresh = Command("acRefresh", "更新书目", Qt::Key_F5, [this] { RefreshCatalogue(); });

  // Space, Ctrl+A and Ctrl+C mean the list's row only while the list has the
  // focus: elsewhere they press a button, select or copy the log's text.
  for (QAction* listOnly : {acTick, acTickAll, acCopyAddress}) {
    listOnly->setShortcutContext(Qt::WidgetShortcut);
    sgBooks->addAction(listOnly);
  }
  for (QAction* windowWide : {acClearTicks, acOpen, acFind, acFindNext, acFindPrevious, acOpenFolder, acRefresh}) {
    windowWide->setShortcutContext(Qt::WindowShortcut);
    addAction(windowWide);
  }

  pmBooks = new QMenu(this);
  pmBooks->setObjectName(QStringLiteral("pmBooks"));
  // A menu takes the desktop's menu font, not its window's: Han characters
  // need their Simplified Chinese shapes there too.
  pmBooks->setFont(window_fonts::Desktop());
  pmBooks->addAction(acTickedCount);
  pmBooks->addSeparator();
  pmBooks->addActions({acTick, acTickAll, acClearTicks});
  pmBooks->addSeparator();
  pmBooks->addAction(acOpen);
  pmBooks->addActions({acFind, acFindNext, acFindPrevious});
  pmBooks->addSeparator();
  pmBooks->addActions({acOpenFolder, acCopyAddress});
  pmBooks->addSeparator();
  pmBooks->addAction(acRefresh);
  sgBooks->setContextMenuPolicy(Qt::CustomContextMenu);
}

void TfrmMain::ConnectHandlers() {
  using error_report::Guard;
  connect(Timer1, &QTimer::timeout, this, [this] { Guard([this] { Timer1Timer(); }); });
  for (QComboBox* box : {cbxND, cbxKM, cbxCB})
    connect(box, &QComboBox::activated, this, [this] { Guard([this] { cbxNDClick(); }); });
  connect(sgBooks, &TStringGrid::Click, this, [this] { Guard([this] { btnPreviewClick(); }); });
  connect(btnOpen, &QPushButton::clicked, this, [this] { Guard([this] { btnOpenClick(); }); });
  for (QPushButton* button : {btnNext, btnPre})
    connect(button, &QPushButton::clicked, this, [this, button] { Guard([this, button] { btnNextClick(button); }); });
  connect(sgBooks, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& position) { Guard([&] { sgBooksContextMenu(position); }); });
  connect(edFind, &QLineEdit::textEdited, this, [this] { Guard([this] { FindInTitles(TFindStep::Here); }); });
  connect(edFind, &QLineEdit::returnPressed, this, [this] { Guard([this] { FindInTitles(TFindStep::Next); }); });
  sgBooks->OnGetCallChecked = [this](int row) {
    const auto record = RecordOfRow(row);
    return record && ticks_.IsTicked(books_->operator[](*record).Id.View());
  };
  sgBooks->OnSetCallChecked = [this](int row) { error_report::Guard([&] { ToggleTick(row); }); };
  sgBooks->OnGetRowTextColor = [this](int row) -> std::optional<TRgb> {
    const auto record = RecordOfRow(row);
    if (record && InFolder(*record)) return kInFolderColor;
    return std::nullopt;
  };
}

void TfrmMain::StartBrowser() {
  if (WebBrowser1) return;
  WebBrowser1 = new QWebEngineView(this);
  WebBrowser1->setObjectName(QStringLiteral("WebBrowser1"));
  // Silent from the start: the view never gets a page of its own making.
  page_ = new TSilentWebPage(WebBrowser1);
  page_->OnNewWindow = [this](bool& cancel) { error_report::Guard([&] { WebBrowser1NewWindow2(cancel); }); };
  WebBrowser1->setPage(page_);
  delete layout()->replaceWidget(browserPlace_, WebBrowser1);
  delete browserPlace_;
  browserPlace_ = nullptr;
  setTabOrder(btnPre, WebBrowser1);
  setTabOrder(WebBrowser1, moLog);
  WebBrowser1->setUrl(QUrl(QStringLiteral("about:blank")));
}

bool TfrmMain::eventFilter(QObject* watched, QEvent* event) {
  if (watched == windowHandle() && event->type() == QEvent::Expose && !onScreen_ && windowHandle()->isExposed()) {
    onScreen_ = true;
    windowHandle()->removeEventFilter(this);
    ArrivedOnScreen();
  }
  if (watched == edFind && event->type() == QEvent::KeyPress) {
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Escape) {
      HideFind();
      return true;
    }
    if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && key->modifiers() & Qt::ShiftModifier) {
      error_report::Guard([this] { FindInTitles(TFindStep::Previous); });
      return true;
    }
  }
  if (watched == sgBooks->viewport() && event->type() == QEvent::Paint && !WebBrowser1) {
    sgBooks->viewport()->removeEventFilter(this);
    // After this paint has reached the screen.
    QTimer::singleShot(0, this, &TfrmMain::StartBrowser);
  }
  return QWidget::eventFilter(watched, event);
}

void TfrmMain::FormCreate() {
  download::RemoveAbandonedFiles(settings_.Places.CatalogueFolder, settings_.Places.BooksFolder);
  sgBooks->FRowNumbers = true;
  sgBooks->FCheckBoxes = true;
  // Room for the box and a four-digit row number, a few pixels either side
  // of the number, whatever the font. The title column gives up only what
  // the list's fixed width cannot hold besides.
  const int columnZero =
      std::max(kColumnZeroWidth,
               kCheckBoxRoom + sgBooks->fontMetrics().horizontalAdvance(QStringLiteral("0000")) + 2 * kNumberMargin);
  sgBooks->SetColWidth(0, columnZero);
  const int room = kListWidth - 2 * sgBooks->frameWidth() - sgBooks->style()->pixelMetric(QStyle::PM_ScrollBarExtent) -
                   (columnZero + 1) - (sgBooks->ColWidth(2) + 1) - 1;
  sgBooks->SetColWidth(1, std::min(kTitleWidth, room));
  sgBooks->SetCells(0, 0, gbk::Literal("序号"));
  sgBooks->SetCells(1, 0, gbk::Literal("标题"));
  sgBooks->SetCells(2, 0, gbk::Literal("版本"));
  // The browser, silent and on a blank page, follows in StartBrowser.
}

void TfrmMain::FormClose() {
  // While books.xl exists the catalogue is never fetched again, so a
  // shortened one (a failed import, or one still running) would stand for
  // good. Row 1 holds a title only once books were listed; an empty list
  // must not overwrite a catalogue saved earlier.
  if (!catalogueWhole_ || sgBooks->Cells(1, 1).empty()) return;
  SaveCatalogue(*books_, catalogueVersion_, settings_.Places);
}

void TfrmMain::Timer1Timer() {
  Timer1->stop();
  const TRunningMark running(loading_);
  TStartupLoad load = RunStartupLoad(
      *books_, settings_.Places.CatalogueFolder,
      [this](const TLoadEvents& events) { return ImportFromService(events); }, listing_.LoadEvents(*books_));
  listing_.LoadEnded(*books_, load);
  catalogueWhole_ = load.Whole();
  catalogueVersion_ = std::move(load.VersionFile);
  RefreshMarks();
}

void TfrmMain::RefreshCatalogue() {
  // The catalogue being read would be read twice over.
  if (loading_ || Timer1->isActive()) {
    SetStatusText(2, gbk::Literal("书目正在读取，请稍候"));
    return;
  }
  const TRunningMark running(loading_);
  net::TConnectionShare connection;
  const TFetchBody fetch = [&](const std::string& url, std::size_t padding) {
    return FetchCatalogueFile(url, padding, connection);
  };
  // A table that is not whole came from a failed import: any version is
  // new to it.
  TRefreshResult refreshed = ::RefreshCatalogue(catalogueWhole_ ? catalogueVersion_ : std::nullopt,
                                                settings_.CatalogueHost, fetch, listing_.ActivityEvents());
  if (refreshed.End != TRefreshResult::TEnd::Replaced) return;
  // Every command takes what it needs of the table before it waits, so a
  // download started from the old list, running below this handler, holds
  // nothing of the table freed here.
  books_ = std::move(refreshed.Books);
  catalogueVersion_ = std::move(refreshed.VersionFile);
  catalogueWhole_ = true;
  listing_.ShowReplaced(*books_);
  // Ticks of books the new catalogue still has stay; the rest go.
  ticks_.KeepOnly(*books_);
  RefreshMarks();
}

TImportResult TfrmMain::ImportFromService(const TLoadEvents& events) {
  // The import's files come over one connection, which ends with it.
  net::TConnectionShare connection;
  const TFetchBody fetch = [&](const std::string& url, std::size_t padding) {
    return FetchCatalogueFile(url, padding, connection);
  };
  return ImportCatalogue(*books_, settings_.CatalogueHost, fetch, events);
}

TFilterSelection TfrmMain::CurrentSelection() const {
  TFilterSelection selection;
  selection.Stage = cbxND->currentIndex();
  selection.Subject = cbxKM->currentIndex();
  selection.SubjectText = ToGbk(cbxKM->currentText());
  selection.Edition = cbxCB->currentIndex();
  selection.EditionText = ToGbk(cbxCB->currentText());
  return selection;
}

void TfrmMain::cbxNDClick() { listing_.ShowFiltered(*books_, CurrentSelection()); }

std::optional<int> TfrmMain::SelectedBook() const {
  const std::string index = sgBooks->Cells(IndexColumn, sgBooks->Row());
  if (index.empty()) return std::nullopt;
  return TextToInt(index, 1);
}

void TfrmMain::btnPreviewClick() {
  const auto n = SelectedBook();
  if (!n) return;
  const int r = sgBooks->Row();
  curPage_ = 1;
  const std::string page = PageFileName(1);
  WritePage(*n, page);
  SetPanel(2, FromGbk(sgBooks->Cells(1, r)));
  SetPanel(3, FromGbk(sgBooks->Cells(2, r) + " - " + page));
  SetPanel(4, QString());
}

void TfrmMain::btnNextClick(QObject* sender) {
  const auto n = SelectedBook();
  if (!n) return;
  const int r = sgBooks->Row();
  curPage_ = SteppedPage(curPage_, sender->property("Tag").toInt());
  const std::string page = PageFileName(ShownPage(curPage_));
  WritePage(*n, page);
  SetPanel(3, FromGbk(sgBooks->Cells(2, r) + " - " + page));
}

void TfrmMain::WritePage(int book, const std::string& pageFile) {
  const std::string fragment = PreviewFragment(books_->operator[](book).PreviewPath.View(), pageFile);
  StartBrowser();
  WebBrowser1->setHtml(FromGbk(fragment), QUrl(QStringLiteral("about:blank")));
}

void TfrmMain::WebBrowser1NewWindow2(bool& Cancel) { Cancel = true; }

void TfrmMain::btnOpenClick() {
  if (ticks_.Count() > 0) return DownloadTicked();
  const auto n = SelectedBook();
  if (!n) return;
  SetStatusText(2, gbk::Literal("下载中 ... "));
  const TBookInfo& book = (*books_)[*n];
  const std::string url = PdfUrl(settings_.ResourceHost, book.Id.View());
  const std::vector<std::string> addresses = {url, download::AlternateAddress(url)};
  // Named over the catalogue as it stands now, which an import may still
  // be filling: the companion names the same table the same way.
  const TBookNames names(*books_);
  const std::filesystem::path local = settings_.Places.BooksFolder / names.NameOf(*n);

  std::string delivered = url;
  std::error_code ec;
  if (!std::filesystem::is_regular_file(local, ec) &&
      !download::AdoptFormerFile(local, names.FormerNamesOf(*n), addresses)) {
    std::filesystem::create_directories(local.parent_path(), ec);
    SetPanel(3, FromPath(local));
    RepaintStatus();
    const download::TDownloadOutcome outcome = DownloadBook({addresses, local});
    switch (outcome.End) {
      case download::TDownloadEnd::Done: delivered = outcome.Url; break;
      case download::TDownloadEnd::FileError: std::rethrow_exception(outcome.Error);
      case download::TDownloadEnd::Cancelled: return;  // the window is closing
      case download::TDownloadEnd::Failed:
        SetStatusText(2, gbk::Literal("下载失败：") + outcome.Reason);
        SetPanel(3, FromGbk(gbk::Literal("下载失败 ") + url));
        moLog->InsertLine(0, FromGbk(url));
        return;
    }
  }
  moLog->InsertLine(1, FromGbk(delivered));
  RefreshMarks();
  OpenBook(local);
  SetPanel(3, FromPath(local));
  SetStatusText(2, gbk::Literal("下载完成"));
}

void TfrmMain::OpenBook(const std::filesystem::path& book) {
  // The opener may end after the window is gone (a viewer still open when
  // the user closes the program).
  settings_.Seams.OpenDocument(book, [window = QPointer<TfrmMain>(this), book](const TOpenOutcome& outcome) {
    if (window) error_report::Guard([&] { window->BookOpenEnded(book, outcome); });
  });
}

void TfrmMain::BookOpenEnded(const std::filesystem::path& book, const TOpenOutcome& outcome) {
  switch (outcome.End) {
    case TOpenEnd::Opened: return;
    case TOpenEnd::Failed: throw TFileError(TFileError::Action::Open, book, outcome.Reason);
    case TOpenEnd::NoProgram:
      // The book's folder instead, where a file manager shows the book
      // beside the others, as the box says. Without a file manager the box
      // alone says where it lies: nothing more to tell.
      try {
        settings_.Seams.OpenDocument(book.parent_path(), {});
      } catch (const TFileError&) {  // NOLINT(bugprone-empty-catch): the box below says where the book is
      }
      error_report::Tell(NoPdfProgramText(book), error_report::TBoxIcon::Warning);
      return;
  }
}

void TfrmMain::FormResize() {
  // Below the margin panel 3 vanishes and panel 4 follows panel 2.
  StatusBar1->SetPanelWidth(3, std::max(0, OuterGeometry().width() - kPanel3Margin));
}

void TfrmMain::SetCell(int column, int row, std::string_view text) { sgBooks->SetCells(column, row, text); }
void TfrmMain::SetRowCount(int rows) { sgBooks->SetRowCount(rows); }
void TfrmMain::SetStatusText(int panel, std::string_view text) { SetPanel(panel, FromGbk(text)); }
void TfrmMain::RepaintStatus() { StatusBar1->repaint(); }
void TfrmMain::SetPanel(int panel, const QString& text) { StatusBar1->SetPanelText(panel, text); }

net::TFetchHooks TfrmMain::Hooks() {
  net::TFetchHooks hooks;
  hooks.Waiter = &waiter_;
  hooks.Cancel = &cancel_;
  return hooks;
}

void TfrmMain::ShowSize(std::uint64_t bytes) {
  // Grouped by thousands whatever the locale's default says about grouping,
  // with the user's own separator: the program's texts are Chinese whatever
  // the locale, its numbers as the user writes them.
  QLocale locale = QLocale::system();
  locale.setNumberOptions(locale.numberOptions() & ~QLocale::OmitGroupSeparator);
  SetPanel(4, QString::fromUtf8("大小 ") + locale.toString(static_cast<qulonglong>(bytes)));
}

std::optional<std::string> TfrmMain::FetchCatalogueFile(const std::string& url, std::size_t padding,
                                                        net::TConnectionShare& connection) {
  net::TFetchHooks hooks = Hooks();
  hooks.Share = &connection;
  hooks.Progress = [this](std::uint64_t total) { ShowSize(total); };
  return settings_.Seams.Fetch(url, padding, settings_.Fetch, hooks);
}

download::TDownloadOutcome TfrmMain::DownloadBook(const download::TBookSource& source) {
  auto progress = [this](const download::TDownloadProgress& now) {
    ShowSize(now.Bytes);
    QString activity = QString::fromUtf8("下载中 ... ");
    if (now.Total && *now.Total > 0) activity += QStringLiteral("%1%").arg(now.Bytes * 100 / *now.Total);
    SetPanel(2, activity);
  };
  return settings_.Seams.Download(source, settings_.Fetch, settings_.Retry, Hooks(), progress);
}

void TfrmMain::closeEvent(QCloseEvent* event) {
  if (!saveRefused_) {
    if (!error_report::Guard([this] { FormClose(); })) {
      // The catalogue is not saved: the window stays, so the user can make
      // room or see to the folder and close again.
      saveRefused_ = true;
      event->ignore();
      return;
    }
  } else {
    // Asked again after a refusal: one more try, and the window goes either
    // way, or a disk that stays full would hold the user for good. A failed
    // save leaves the old books.xl whole, and the catalogue can always be
    // fetched again; the user has seen the box once.
    try {
      FormClose();
    } catch (const std::exception& error) {
      std::cerr << error_report::ApplicationTitle << ": " << error.what() << std::endl;
    }
  }
  // Whatever still fetches, nested below this handler, ends now like a cut
  // transfer; its command finishes at once and the program ends with it.
  cancel_.Cancel();
  event->accept();
}

void TfrmMain::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // Until the window is on screen its frame is unknown, and so is the outer
  // width FormResize works from.
  if (onScreen_) error_report::Guard([this] { FormResize(); });
}

void TfrmMain::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (onScreen_ || !windowHandle()) return;
  // The window manager frames the window only once it is mapped: centred
  // now by its client area, the window lands close to where ArrivedOnScreen
  // puts it.
  CentreFrame();
  windowHandle()->installEventFilter(this);
}

void TfrmMain::ArrivedOnScreen() {
  CentreFrame();
  error_report::Guard([this] { FormResize(); });
}

void TfrmMain::CentreFrame() {
  const QScreen* screen = this->screen();
  if (!screen) return;
  QRect frame = OuterGeometry();
  const QPoint clientOffset = geometry().topLeft() - frame.topLeft();
  frame.moveCenter(screen->availableGeometry().center());
  // Placed by the client area's position: a frame position means a
  // different thing to the window manager depending on the window's
  // gravity, which Qt sets by how the window was placed before.
  windowHandle()->setPosition(frame.topLeft() + clientOffset);
}

QRect TfrmMain::OuterGeometry() const {
  // The window's own figures are asked of the window system each time; the
  // widget's copy is renewed only when the client area moves or resizes,
  // which framing it need not do.
  return windowHandle() ? windowHandle()->frameGeometry() : frameGeometry();
}

std::optional<int> TfrmMain::RecordOfRow(int row) const {
  if (row < 1 || row >= sgBooks->RowCount()) return std::nullopt;
  const std::string index = sgBooks->Cells(IndexColumn, row);
  if (index.empty()) return std::nullopt;
  const int record = TextToInt(index, 0);
  if (record < 1 || record > MaxBooks) return std::nullopt;
  return record;
}

bool TfrmMain::InFolder(int record) const {
  return record >= 0 && record < static_cast<int>(inFolder_.size()) && inFolder_[static_cast<std::size_t>(record)];
}

std::vector<int> TfrmMain::ListedRecords() const {
  std::vector<int> records;
  for (int row = 1; row < sgBooks->RowCount(); ++row)
    if (const auto record = RecordOfRow(row)) records.push_back(*record);
  return records;
}

int TfrmMain::CommandRow() const { return menuRow_.value_or(sgBooks->Row()); }

void TfrmMain::ToggleTick(int row) {
  const auto record = RecordOfRow(row);
  if (!record) return;
  ticks_.Toggle((*books_)[*record].Id.View());
  sgBooks->Invalidate();
}

void TfrmMain::TickAllListed() {
  for (const int record : ListedRecords()) ticks_.Tick((*books_)[record].Id.View());
  sgBooks->Invalidate();
}

void TfrmMain::ClearTicks() {
  ticks_.Clear();
  sgBooks->Invalidate();
}

void TfrmMain::RefreshMarks() {
  const TBookNames names(*books_);
  std::fill(inFolder_.begin(), inFolder_.end(), false);
  for (const int record : download::BooksInFolder(names, settings_.Places.BooksFolder))
    inFolder_[static_cast<std::size_t>(record)] = true;
  sgBooks->Invalidate();
}

void TfrmMain::DownloadTicked() {
  // One batch at a time: a second would fetch the same books beside the
  // first. Every other command stays open while it runs.
  if (batchRunning_) {
    SetStatusText(2, gbk::Literal("正在下载勾选的书"));
    return;
  }
  const TRunningMark running(batchRunning_);
  const std::filesystem::path& folder = settings_.Places.BooksFolder;
  const download::TTickedBatch batch =
      download::TakeTickedBatch(*books_, ticks_.TickedRecords(*books_), folder, settings_.ResourceHost);
  const std::vector<download::TBookSource>& sources = batch.Sources;

  download::TBatchWatch watch(
      sources.size(), [this](std::string_view activity) { SetStatusText(2, activity); },
      [this, &sources](std::size_t book, const download::TDownloadOutcome& outcome) {
        if (outcome.End == download::TDownloadEnd::Cancelled) return;
        // Failures on top, where the user looks first; books below them.
        if (outcome.End == download::TDownloadEnd::Done) {
          moLog->InsertLine(1, FromGbk(outcome.Url));
          RefreshMarks();
        } else {
          moLog->InsertLine(0, FromGbk(sources[book].Urls.front()));
        }
      });
  if (!sources.empty()) {
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    SetPanel(3, FromPath(folder));
    SetStatusText(2, download::BatchActivityText({0, sources.size(), 0, 0}));
    RepaintStatus();
    // Books come one after another over the same few connections.
    net::TConnectionShare connections;
    net::TFetchHooks hooks = Hooks();
    hooks.Share = &connections;
    if (!download::RunBatchAside(sources, batchPace_, settings_.Fetch, settings_.Retry, hooks, watch))
      return;  // the window is closing
  }

  for (const std::size_t book : watch.Arrived()) ticks_.Untick(batch.FetchedIds[book]);
  for (const std::string& id : batch.ThereIds) ticks_.Untick(id);
  RefreshMarks();
  const download::TBatchEnd end = watch.End(batch.ThereIds.size());
  SetStatusText(2, download::BatchEndText(end));
  if (end.Failed > 0) SetPanel(3, FromGbk(gbk::Literal("下载失败 ") + watch.FirstFailedUrl()));
  // One folder for the whole batch, not a viewer per book.
  if (end.Arrived + end.AlreadyThere > 0) {
    settings_.Seams.OpenDocument(folder, [window = QPointer<TfrmMain>(this), folder](const TOpenOutcome& outcome) {
      if (window) error_report::Guard([&] { window->FolderOpenEnded(folder, outcome); });
    });
  }
  if (watch.FirstFileError()) std::rethrow_exception(watch.FirstFileError());
}

void TfrmMain::FolderOpenEnded(const std::filesystem::path& folder, const TOpenOutcome& outcome) {
  switch (outcome.End) {
    case TOpenEnd::Opened: return;
    case TOpenEnd::Failed: throw TFileError(TFileError::Action::Open, folder, outcome.Reason);
    case TOpenEnd::NoProgram: error_report::Tell(NoFolderProgramText(folder), error_report::TBoxIcon::Warning); return;
  }
}

void TfrmMain::OpenBooksFolder(int row) {
  const std::filesystem::path& folder = settings_.Places.BooksFolder;
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (const auto record = RecordOfRow(row)) {
    const std::filesystem::path book = folder / TBookNames(*books_).NameOf(*record);
    if (std::filesystem::is_regular_file(book, ec) && settings_.Seams.ShowInFileManager(book)) return;
  }
  settings_.Seams.OpenDocument(folder, [window = QPointer<TfrmMain>(this), folder](const TOpenOutcome& outcome) {
    if (window) error_report::Guard([&] { window->FolderOpenEnded(folder, outcome); });
  });
}

void TfrmMain::CopyAddress(int row) {
  const auto record = RecordOfRow(row);
  if (!record) return;
  const std::string url = PdfUrl(settings_.ResourceHost, (*books_)[*record].Id.View());
  QGuiApplication::clipboard()->setText(QString::fromStdString(url));
  SetStatusText(2, gbk::Literal("已复制下载地址"));
}

void TfrmMain::ShowFind() {
  pnFind->show();
  edFind->setFocus(Qt::ShortcutFocusReason);
  edFind->selectAll();
}

void TfrmMain::HideFind() {
  pnFind->hide();
  lbFound->clear();
  sgBooks->setFocus(Qt::OtherFocusReason);
}

void TfrmMain::FindInTitles(TFindStep step) {
  if (pnFind->isHidden() || edFind->text().isEmpty()) {
    if (step != TFindStep::Here) ShowFind();
    lbFound->clear();
    return;
  }
  const std::vector<int> found = FindBooks(*books_, CurrentSelection(), ToGbk(edFind->text()));
  // The rows are what the three lists select; the found books among them.
  std::vector<int> rows;
  for (int row = 1; row < sgBooks->RowCount(); ++row)
    if (const auto record = RecordOfRow(row); record && std::binary_search(found.begin(), found.end(), *record))
      rows.push_back(row);
  const int row = FoundRow(rows, sgBooks->Row(), step);
  if (row == 0) {
    lbFound->setText(QString::fromUtf8("没有找到"));
    return;
  }
  const auto at = std::lower_bound(rows.begin(), rows.end(), row);
  lbFound->setText(QStringLiteral("%1/%2").arg(at - rows.begin() + 1).arg(rows.size()));
  if (row == sgBooks->Row()) return;
  sgBooks->SetRow(row);
  sgBooks->scrollTo(sgBooks->model()->index(row - 1, 0));
  // As a move of the current row by the keyboard: the book's first page.
  btnPreviewClick();
}

void TfrmMain::sgBooksContextMenu(const QPoint& position) {
  // Only the data columns: column 0 and the header row are widgets of their
  // own, and a press on column 0 ticks, whatever the button.
  const QModelIndex index = sgBooks->indexAt(position);
  const int row = index.isValid() ? index.row() + 1 : sgBooks->Row();
  const std::size_t hidden = ticks_.Count() - ticks_.CountAmong(*books_, ListedRecords());
  QString count = QString::fromUtf8("已勾选 %1 本").arg(ticks_.Count());
  if (hidden > 0) count += QString::fromUtf8("（%1 本不在列表中）").arg(hidden);
  acTickedCount->setText(count);
  // Commands that need a book, or a tick, are greyed where there is none;
  // their shortcuts stay live once the menu is gone.
  const bool book = RecordOfRow(row).has_value();
  acTick->setEnabled(book);
  acCopyAddress->setEnabled(book);
  acClearTicks->setEnabled(ticks_.Count() > 0);
  menuRow_ = row;
  pmBooks->exec(sgBooks->viewport()->mapToGlobal(position));
  menuRow_.reset();
  for (QAction* action : {acTick, acCopyAddress, acClearTicks}) action->setEnabled(true);
}

void TfrmMain::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  // The companion or the file manager may have changed the folder while
  // the window was in the background.
  if (event->type() == QEvent::ActivationChange && isActiveWindow() && !loading_)
    error_report::Guard([this] { RefreshMarks(); });
}
