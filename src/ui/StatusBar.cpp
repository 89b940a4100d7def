#include "StatusBar.h"

#include <qdrawutil.h>

#include <QPainter>
#include <QSizeGrip>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTimerEvent>

#include "WindowFonts.h"

namespace {
constexpr int kTextMargin = 3;
// As often as anyone can read a changing figure.
constexpr int kPaintPauseMs = 40;
}  // namespace

TStatusBar::TStatusBar(QWidget* parent) : QWidget(parent), grip_(new QSizeGrip(this)) {
  // Status bars speak in the desktop's font, not the form's.
  setFont(window_fonts::Desktop());
  setFocusPolicy(Qt::NoFocus);
  setAutoFillBackground(true);
  setBackgroundRole(QPalette::Button);
}

void TStatusBar::AddPanel(int width, Qt::Alignment alignment, const QString& text) {
  panels_.push_back({width, alignment, text});
  update();
}

QString TStatusBar::PanelText(int panel) const { return panels_.at(static_cast<std::size_t>(panel)).text; }

void TStatusBar::SetPanelText(int panel, const QString& text) {
  QString& shown = panels_.at(static_cast<std::size_t>(panel)).text;
  if (shown == text) return;
  shown = text;
  // A download reports after every block, hundreds of times a second, and
  // painting each report starves the browser, whose work shares this
  // thread. The text changes at once; the bar shows it at once too, and
  // then at most once per pause.
  changedTexts_ += PanelRect(panel);
  if (!paintPause_.isActive()) ShowChangedTexts();
}

void TStatusBar::ShowChangedTexts() {
  if (changedTexts_.isEmpty()) return;
  update(changedTexts_);
  changedTexts_ = {};
  paintPause_.start(kPaintPauseMs, this);
}

void TStatusBar::timerEvent(QTimerEvent* event) {
  if (event->timerId() != paintPause_.timerId()) return QWidget::timerEvent(event);
  paintPause_.stop();
  ShowChangedTexts();
}

int TStatusBar::PanelWidth(int panel) const { return panels_.at(static_cast<std::size_t>(panel)).width; }

void TStatusBar::SetPanelWidth(int panel, int width) {
  panels_.at(static_cast<std::size_t>(panel)).width = width;
  update();
}

QRect TStatusBar::PanelRect(int panel) const {
  int left = 0;
  for (int i = 0; i < panel; ++i) left += panels_[static_cast<std::size_t>(i)].width;
  // A negative width (a window narrower than the panels before it) shows as
  // an empty panel rather than one that reaches back over its neighbours.
  int right = panel + 1 == PanelCount() ? width() : left + std::max(0, PanelWidth(panel));
  if (panel > 0) left = std::max(left, PanelRect(panel - 1).right() + 1);
  return QRect(QPoint(left, 0), QPoint(std::max(left, right) - 1, height() - 1));
}

QSize TStatusBar::sizeHint() const { return QSize(200, 19); }

void TStatusBar::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setPen(palette().color(QPalette::ButtonText));
  for (int i = 0; i < PanelCount(); ++i) {
    QRect r = PanelRect(i);
    if (i + 1 == PanelCount()) r.setRight(std::min(r.right(), grip_->geometry().left() - 1));
    if (r.width() <= 0) continue;
    qDrawShadePanel(&painter, r, palette(), true, 1);
    const QRect textRect = r.adjusted(kTextMargin, 1, -kTextMargin, -1);
    painter.drawText(textRect, static_cast<int>(panels_[static_cast<std::size_t>(i)].alignment | Qt::AlignVCenter),
                     panels_[static_cast<std::size_t>(i)].text);
  }
}

void TStatusBar::resizeEvent(QResizeEvent*) {
  const QSize grip = grip_->sizeHint().boundedTo(QSize(height(), height()));
  grip_->setGeometry(width() - grip.width(), height() - grip.height(), grip.width(), grip.height());
}
