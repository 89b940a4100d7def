/*
 * Keeps the log as one text block per line, so a line that wraps on screen still counts once.
 */
#include "LogMemo.h"

#include <QTextBlock>
#include <QTextCursor>

TLogMemo::TLogMemo(QWidget* parent) : QPlainTextEdit(parent) {
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  setLineWrapMode(QPlainTextEdit::WidgetWidth);
}

void TLogMemo::InsertLine(int index, const QString& line) {
  QTextDocument* doc = document();
  const int lines = doc->blockCount();
  QTextCursor cursor(doc);
  // In an empty log, index 0 puts the new line before the one empty line, which stays as the last.
  if (index >= 0 && index < lines) {
    cursor.setPosition(doc->findBlockByNumber(index).position());
    cursor.insertText(line + QLatin1Char('\n'));
  } else if (index == lines && !doc->lastBlock().text().isEmpty()) {
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(QLatin1Char('\n') + line);
  }
}

QStringList TLogMemo::Lines() const { return toPlainText().split(QLatin1Char('\n')); }
