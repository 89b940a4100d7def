/*
 * Builds a hidden row of caption, edit field and count label, and turns the field's input into
 * signals. Typing asks for a search from Here and plain Return for Next, while the event filter
 * catches Escape and Shift+Return before the field handles them. The line neither searches nor
 * closes by itself: both are left to whoever listens to its signals.
 */
#include "FindLine.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>

TFindLine::TFindLine(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("pnFind"));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(4, 2, 4, 2);
  row->setSpacing(6);
  row->addWidget(new QLabel(QString::fromUtf8("查找书名"), this));
  edFind = new QLineEdit(this);
  edFind->setObjectName(QStringLiteral("edFind"));
  edFind->setPlaceholderText(QString::fromUtf8("例如 三年级　回车找下一本，Esc 关闭"));
  edFind->setClearButtonEnabled(true);
  edFind->installEventFilter(this);
  row->addWidget(edFind, 1);
  lbFound = new QLabel(this);
  lbFound->setObjectName(QStringLiteral("lbFound"));
  lbFound->setMinimumWidth(90);
  row->addWidget(lbFound);
  hide();
  // textEdited follows the user's typing only, so a setText from code starts no search.
  connect(edFind, &QLineEdit::textEdited, this, [this] { emit FindAsked(TFindStep::Here); });
  connect(edFind, &QLineEdit::returnPressed, this, [this] { emit FindAsked(TFindStep::Next); });
}

void TFindLine::Open() {
  show();
  edFind->setFocus(Qt::ShortcutFocusReason);
  edFind->selectAll();
}

void TFindLine::Close(QWidget* next) {
  hide();
  lbFound->clear();
  next->setFocus(Qt::OtherFocusReason);
}

bool TFindLine::eventFilter(QObject* watched, QEvent* event) {
  if (watched == edFind && event->type() == QEvent::KeyPress) {
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Escape) {
      emit CloseAsked();
      return true;
    }
    // Swallowed here because the field emits returnPressed with Shift held too, and Next would
    // follow Previous at once.
    if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && key->modifiers() & Qt::ShiftModifier) {
      emit FindAsked(TFindStep::Previous);
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}
