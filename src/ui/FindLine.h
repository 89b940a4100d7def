#pragma once
// The find line under the book list, opened by Ctrl+F: "查找书名", the
// text to find and how many were found. Return finds the next title,
// Shift+Return the one before, Escape closes the line.

#include <QWidget>

#include "catalogue/TitleSearch.h"

class QLabel;
class QLineEdit;

class TFindLine : public QWidget {
  Q_OBJECT
 public:
  explicit TFindLine(QWidget* parent);

  QLineEdit* edFind;
  QLabel* lbFound;

  // Shows the line with its text selected, to be typed over.
  void Open();
  // Hides it, its count emptied, and hands the focus to `next`.
  void Close(QWidget* next);

 signals:
  // The text was typed, or a step was asked for.
  void FindAsked(TFindStep step);
  void CloseAsked();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
};
