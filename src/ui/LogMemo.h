#pragma once
#include <QPlainTextEdit>

// The download log. Lines are the text's lines; an empty text is one empty
// line.
class TLogMemo : public QPlainTextEdit {
  Q_OBJECT
 public:
  explicit TLogMemo(QWidget* parent = nullptr);

  // Puts `line` in front of line `index`. At one past the last line it
  // appends `line` as a new last line, but only when the last line holds
  // text; anywhere else it does nothing.
  void InsertLine(int index, const QString& line);
  QStringList Lines() const;
};
