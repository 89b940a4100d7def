/*
 * Sets up a wrapping log box and inserts lines through a separate cursor on the document, at the
 * place LogInsertion picks or not at all.
 */
#include "LogMemo.h"

#include <QTextBlock>
#include <QTextCursor>

#include "window/LogLines.h"

TLogMemo::TLogMemo(QWidget* parent) : QPlainTextEdit(parent) {
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  setLineWrapMode(QPlainTextEdit::WidgetWidth);
  // Tab goes on to the next control, as everywhere else in the window.
  setTabChangesFocus(true);
}

void TLogMemo::InsertLine(int index, const QString& line) {
  QTextDocument* doc = document();
  const int lines = doc->blockCount();
  const auto at = LogInsertion(lines, !doc->lastBlock().text().isEmpty(), index);
  if (!at) return;
  QTextCursor cursor(doc);
  if (*at < lines) {
    // With lines a and b, index 1 writes the new line and its break before b, giving a, new, b.
    cursor.setPosition(doc->findBlockByNumber(*at).position());
    cursor.insertText(line + QLatin1Char('\n'));
  } else {
    // The last line has no break after it, so the break comes first here.
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(QLatin1Char('\n') + line);
  }
}

QStringList TLogMemo::Lines() const { return toPlainText().split(QLatin1Char('\n')); }
