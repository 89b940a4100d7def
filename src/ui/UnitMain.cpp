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
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QUrl>
#include <QVBoxLayout>
#include <QWebEngineView>
#include <QWindow>
#include <algorithm>
#include <array>

#include "BookListMenu.h"
#include "DropDownList.h"
#include "ErrorReport.h"
#include "FindLine.h"
#include "GlyphLabel.h"
#include "LogMemo.h"
#include "PageFailureWatch.h"
#include "QtGbk.h"
#include "SilentWebPage.h"
#include "StatusBar.h"
#include "TabCycle.h"
#include "UnitStringGrid.h"
#include "WindowFonts.h"
#include "catalogue/FilterItems.h"
#include "grid/ColumnZero.h"
#include "window/WindowPlacement.h"
#include "window/WindowTexts.h"

namespace {

constexpr int kClientWidth = 1147;
constexpr int kClientHeight = 711;
constexpr int kListWidth = 673;
constexpr int kLogHeight = 70;
constexpr int kGroupHeight = 49;
constexpr int kStatusHeight = 19;
// The title column gives up what column 0 needs beyond its 40.
constexpr int kTitleWidth = 332;

QString Utf8(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

TDropDownList* DropDown(QWidget* parent, const char* name, std::span<const std::string_view> items, QRect bounds) {
  auto* box = new TDropDownList(parent);
  box->setObjectName(QString::fromLatin1(name));
  for (std::string_view item : items) box->addItem(Utf8(item));
  box->setCurrentIndex(0);
  box->setGeometry(bounds);
  return box;
}

QLabel* Label(QWidget* parent, const char* name, const char* text, QRect bounds) {
  auto* label = new TGlyphLabel(QString::fromUtf8(text), parent);
  label->setObjectName(QString::fromLatin1(name));
  label->Place(bounds);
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
    : QWidget(parent), settings_(std::move(settings)), logic_(settings_.Window, *this) {
  BuildControls();
  ConnectHandlers();
  FormCreate();
  Timer1->start();
}

TfrmMain::~TfrmMain() = default;

void TfrmMain::BuildControls() {
  setObjectName(QStringLiteral("frmMain"));
  setWindowTitle(
      QStringLiteral("%1 v%2").arg(QString::fromUtf8(window_texts::ApplicationTitle), QStringLiteral(PROGRAM_VERSION)));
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
  moLog->setPlainText(QString::fromUtf8(window_texts::LogHint) + QLatin1Char('\n'));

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

  pnFind = new TFindLine(this);
  pnFind->setFixedWidth(kListWidth);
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

  // The list starts with the focus; Tab goes round from there
  // (focusNextPrevChild).
  sgBooks->setFocus();

  Timer1 = new QTimer(this);
  Timer1->setObjectName(QStringLiteral("Timer1"));
  Timer1->setInterval(1000);
  pmBooks = new TBookListMenu(this, sgBooks, logic_);
  sgBooks->setContextMenuPolicy(Qt::CustomContextMenu);
}

void TfrmMain::ConnectHandlers() {
  connect(Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });
  for (QComboBox* box : {cbxND, cbxKM, cbxCB}) connect(box, &QComboBox::activated, this, [this] { cbxNDClick(); });
  connect(sgBooks, &TStringGrid::Click, this, [this] { btnPreviewClick(); });
  connect(btnOpen, &QPushButton::clicked, this, [this] { btnOpenClick(); });
  for (QPushButton* button : {btnNext, btnPre})
    connect(button, &QPushButton::clicked, this, [this, button] { btnNextClick(button); });
  connect(sgBooks, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& position) { sgBooksContextMenu(position); });
  connect(pnFind, &TFindLine::FindAsked, this, [this](TFindStep step) { logic_.FindInTitles(step); });
  connect(pnFind, &TFindLine::CloseAsked, this, [this] { logic_.HideFind(); });
  sgBooks->OnGetCallChecked = [this](int row) { return logic_.RowTicked(row); };
  sgBooks->OnSetCallChecked = [this](int row) { logic_.ToggleTick(row); };
  sgBooks->OnGetRowTextColor = [this](int row) { return logic_.RowTextColor(row); };
}

void TfrmMain::StartBrowser() {
  if (WebBrowser1) return;
  WebBrowser1 = new QWebEngineView(this);
  WebBrowser1->setObjectName(QStringLiteral("WebBrowser1"));
  // Silent from the start: the view never gets a page of its own making.
  page_ = new TSilentWebPage(WebBrowser1);
  page_->OnNewWindow = [this](bool& cancel) { WebBrowser1NewWindow2(cancel); };
  pageWatch_ = new TPageFailureWatch(page_);
  pageWatch_->OnFailed = [this] { logic_.PageFailed(); };
  WebBrowser1->setPage(page_);
  delete layout()->replaceWidget(browserPlace_, WebBrowser1);
  delete browserPlace_;
  browserPlace_ = nullptr;
  WebBrowser1->setUrl(QUrl(QStringLiteral("about:blank")));
}

bool TfrmMain::eventFilter(QObject* watched, QEvent* event) {
  if (watched == windowHandle() && event->type() == QEvent::Expose && !onScreen_ && windowHandle()->isExposed()) {
    onScreen_ = true;
    windowHandle()->removeEventFilter(this);
    ArrivedOnScreen();
  }
  if (watched == sgBooks->viewport() && event->type() == QEvent::Paint && !WebBrowser1) {
    sgBooks->viewport()->removeEventFilter(this);
    // After this paint has reached the screen.
    QTimer::singleShot(0, this, &TfrmMain::StartBrowser);
  }
  return QWidget::eventFilter(watched, event);
}

void TfrmMain::FormCreate() {
  sgBooks->FRowNumbers = true;
  sgBooks->FCheckBoxes = true;
  FitColumnZero();
  // The header row; the browser, silent and on a blank page, follows in
  // StartBrowser.
  logic_.FormCreate();
}

void TfrmMain::Timer1Timer() { logic_.Timer1Timer(); }
void TfrmMain::cbxNDClick() { logic_.cbxNDClick(); }
void TfrmMain::btnOpenClick() { logic_.btnOpenClick(); }
void TfrmMain::btnNextClick(QObject* sender) { logic_.btnNextClick(sender->property("Tag").toInt()); }
void TfrmMain::btnPreviewClick() { logic_.btnPreviewClick(); }
void TfrmMain::WebBrowser1NewWindow2(bool& Cancel) { logic_.WebBrowser1NewWindow2(Cancel); }
void TfrmMain::FormResize() { logic_.FormResize(); }

void TfrmMain::sgBooksContextMenu(const QPoint& position) { pmBooks->OpenAt(position); }

bool TfrmMain::focusNextPrevChild(bool next) {
  const std::array<QWidget*, 9> cycle = {sgBooks, cbxND, cbxKM, cbxCB, btnOpen, btnNext, btnPre, WebBrowser1, moLog};
  return MoveFocusRound(cycle, next) || QWidget::focusNextPrevChild(next);
}

void TfrmMain::FitColumnZero() {
  // Qt lays the window out in pixels at 96 dots per inch and scales them to
  // the screen itself.
  int digit = 0;
  for (char c = '0'; c <= '9'; ++c) digit = std::max(digit, sgBooks->fontMetrics().horizontalAdvance(QLatin1Char(c)));
  const int columnZero = ColumnZeroWidth(sgBooks->RowCount(), digit, 96);
  sgBooks->SetColWidth(0, columnZero);
  // The title column gives up only what the list's fixed width cannot hold
  // besides.
  const int room = kListWidth - 2 * sgBooks->frameWidth() - sgBooks->style()->pixelMetric(QStyle::PM_ScrollBarExtent) -
                   (columnZero + 1) - (sgBooks->ColWidth(2) + 1) - 1;
  sgBooks->SetColWidth(1, std::min(kTitleWidth, room));
}

void TfrmMain::closeEvent(QCloseEvent* event) {
  if (logic_.FormClose())
    event->accept();
  else
    event->ignore();
}

void TfrmMain::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::ActivationChange && isActiveWindow()) logic_.WindowActivated();
}

void TfrmMain::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // Until the window is on screen its frame is unknown, and so is the outer
  // width FormResize works from.
  if (onScreen_) FormResize();
}

void TfrmMain::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (onScreen_ || !windowHandle()) return;
  // The window manager frames the window only once it is mapped: placed
  // now by its client area, the window lands close to where ArrivedOnScreen
  // puts it.
  PlaceFrame();
  windowHandle()->installEventFilter(this);
}

void TfrmMain::ArrivedOnScreen() {
  PlaceFrame();
  FormResize();
}

void TfrmMain::PlaceFrame() {
  const QScreen* screen = this->screen();
  if (!screen) return;
  const QRect frame = OuterGeometry();
  const QRect area = screen->availableGeometry();
  const TScreenRect placed =
      PlaceInWorkArea({area.x(), area.y(), area.width(), area.height()}, frame.width(), frame.height());
  // What the work area cannot hold goes from the client area; the docking
  // clips it, the browser first.
  if (placed.Width != frame.width() || placed.Height != frame.height())
    resize(size() - QSize(frame.width() - placed.Width, frame.height() - placed.Height));
  // Placed by the client area's position: a frame position means a
  // different thing to the window manager depending on the window's
  // gravity, which Qt sets by how the window was placed before.
  const QPoint clientOffset = geometry().topLeft() - frame.topLeft();
  windowHandle()->setPosition(QPoint(placed.Left, placed.Top) + clientOffset);
}

QRect TfrmMain::OuterGeometry() const {
  // The window's own figures are asked of the window system each time; the
  // widget's copy is renewed only when the client area moves or resizes,
  // which framing it need not do.
  return windowHandle() ? windowHandle()->frameGeometry() : frameGeometry();
}

void TfrmMain::SetCell(int column, int row, std::string_view gbk) { sgBooks->SetCells(column, row, gbk); }
std::string TfrmMain::Cell(int column, int row) const { return sgBooks->Cells(column, row); }
void TfrmMain::SetRowCount(int rows) {
  sgBooks->SetRowCount(rows);
  FitColumnZero();
}
int TfrmMain::RowCount() const { return sgBooks->RowCount(); }
int TfrmMain::CurrentRow() const { return sgBooks->Row(); }

void TfrmMain::GoToRow(int row) {
  sgBooks->SetRow(row);
  sgBooks->scrollTo(sgBooks->model()->index(row - 1, 0));
}

void TfrmMain::RepaintList() { sgBooks->Invalidate(); }
void TfrmMain::SetPanelText(int panel, std::string_view text) { StatusBar1->SetPanelText(panel, Utf8(text)); }
// The layer's pixels are the screen's; the status bar's, like every widget's,
// are Qt's, which it scales to the screen.
void TfrmMain::SetPanelWidth(int panel, int pixels) {
  StatusBar1->SetPanelWidth(panel, qRound(pixels / devicePixelRatioF()));
}
void TfrmMain::RepaintStatus() { StatusBar1->repaint(); }

std::string TfrmMain::ThousandsSeparator() const {
  // The user's own separator: the program's texts are Chinese whatever the
  // locale, its numbers as the user writes them.
  return QLocale::system().groupSeparator().toStdString();
}

void TfrmMain::InsertLogLine(int index, std::string_view line) { moLog->InsertLine(index, Utf8(line)); }

TFilterPicks TfrmMain::FilterPicks() const {
  return {cbxND->currentIndex(), cbxKM->currentIndex(), cbxCB->currentIndex()};
}

bool TfrmMain::WritePageDocument(std::string_view html) {
  StartBrowser();
  pageWatch_->NextDocument(true);
  WebBrowser1->setHtml(Utf8(html), QUrl(QStringLiteral("about:blank")));
  return true;
}

// The browser loads every page's image itself.
bool TfrmMain::ShowPageImage(std::string_view) { return false; }

void TfrmMain::ShowPageFailure(std::string_view text) {
  StartBrowser();
  pageWatch_->NextDocument(false);
  // In the pane's middle, in the window's faces, size and colours; marked
  // Chinese, so that the browser's own fallback draws Simplified shapes.
  QStringList faces;
  for (const QString& family : font().families()) faces << QLatin1Char('"') + family + QLatin1Char('"');
  const QString document = QStringLiteral(
                               "<html lang=\"zh-CN\"><body style=\"margin:0;height:100vh;display:flex;"
                               "align-items:center;justify-content:center;font:%1px %2,sans-serif;color:%3\">%4"
                               "</body></html>")
                               .arg(font().pixelSize() > 0 ? font().pixelSize() : 12)
                               .arg(faces.join(QLatin1Char(',')).toHtmlEscaped())
                               .arg(palette().color(QPalette::WindowText).name())
                               .arg(Utf8(text).toHtmlEscaped());
  WebBrowser1->setHtml(document, QUrl(QStringLiteral("about:blank")));
}

void TfrmMain::ShowFindLine() { pnFind->Open(); }
void TfrmMain::HideFindLine() { pnFind->Close(sgBooks); }

bool TfrmMain::FindLineShown() const { return !pnFind->isHidden(); }
std::string TfrmMain::FindText() const { return pnFind->edFind->text().toStdString(); }
void TfrmMain::SetFoundText(std::string_view text) { pnFind->lbFound->setText(Utf8(text)); }
int TfrmMain::OuterWidth() const { return qRound(OuterGeometry().width() * devicePixelRatioF()); }
void TfrmMain::StopStartupTimer() { Timer1->stop(); }

void TfrmMain::OpenDocument(const std::filesystem::path& path, const TOpenEnded& ended) {
  settings_.Desktop.OpenDocument(path, ended);
}

bool TfrmMain::ShowInFileManager(const std::filesystem::path& file) {
  return settings_.Desktop.ShowInFileManager(file);
}

void TfrmMain::CopyText(std::string_view text) { QGuiApplication::clipboard()->setText(Utf8(text)); }

void TfrmMain::ShowMessage(std::string_view text, TMessageIcon icon) {
  error_report::Tell(Utf8(text),
                     icon == TMessageIcon::Warning ? error_report::TBoxIcon::Warning : error_report::TBoxIcon::Error);
}
