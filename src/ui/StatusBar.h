#pragma once
#include <QBasicTimer>
#include <QRegion>
#include <QString>
#include <QWidget>
#include <vector>

class QSizeGrip;

// A status bar of panels with fixed widths: a panel's right edge is the sum
// of its own width and those before it, and the last panel runs to the
// bar's right end whatever its width. Each panel shows one plain text.
class TStatusBar : public QWidget {
  Q_OBJECT
 public:
  explicit TStatusBar(QWidget* parent = nullptr);

  void AddPanel(int width, Qt::Alignment alignment, const QString& text = {});
  int PanelCount() const { return static_cast<int>(panels_.size()); }

  QString PanelText(int panel) const;
  void SetPanelText(int panel, const QString& text);
  int PanelWidth(int panel) const;
  void SetPanelWidth(int panel, int width);
  QRect PanelRect(int panel) const;

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void timerEvent(QTimerEvent* event) override;

 private:
  struct Panel {
    int width;
    Qt::Alignment alignment;
    QString text;
  };
  void ShowChangedTexts();

  std::vector<Panel> panels_;
  QSizeGrip* grip_;
  QRegion changedTexts_;
  QBasicTimer paintPause_;
};
