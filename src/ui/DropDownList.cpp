#include "DropDownList.h"

#include <QAbstractItemDelegate>
#include <QAbstractItemView>
#include <QApplication>
#include <QPainter>
#include <QPolygon>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QStyleOptionViewItem>

#include "GlyphInk.h"

namespace {

constexpr int kTextIndent = 2;  // between the field's edge and its text
constexpr int kArrowWidth = 15;
// The described item height, and the blank row that keeps neighbours apart.
constexpr int kItemHeight = 12;
constexpr int kItemGap = 1;

// The desktop style, except that the list drops below the box with a
// scroll bar instead of standing over it as a menu of every item.
class PlainPopupStyle final : public QProxyStyle {
 public:
  explicit PlainPopupStyle(QObject* owner) : QProxyStyle(QStyleFactory::create(QApplication::style()->name())) {
    setParent(owner);
  }

  int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                QStyleHintReturn* returnData) const override {
    if (hint == SH_ComboBox_Popup) return 0;
    return QProxyStyle::styleHint(hint, option, widget, returnData);
  }
};

// One item: its text in an item row, on the highlight when it is the one
// under the pointer or the keyboard's choice.
class ItemPainter final : public QAbstractItemDelegate {
 public:
  explicit ItemPainter(TDropDownList* list) : QAbstractItemDelegate(list), FList(list) {}

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const bool selected = option.state.testFlag(QStyle::State_Selected);
    painter->fillRect(option.rect, option.palette.color(selected ? QPalette::Highlight : QPalette::Base));
    painter->setFont(option.font);
    painter->setPen(option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
    painter->drawText(QPoint(option.rect.left() + kTextIndent, option.rect.top() + FList->ItemRow().Baseline),
                      index.data(Qt::DisplayRole).toString());
  }

  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const int width = option.fontMetrics.horizontalAdvance(index.data(Qt::DisplayRole).toString());
    return {width + 2 * kTextIndent, FList->ItemRow().Height};
  }

 private:
  TDropDownList* FList;
};

}  // namespace

TDropDownList::TDropDownList(QWidget* parent) : QComboBox(parent) {
  setEditable(false);
  setStyle(new PlainPopupStyle(this));
  setItemDelegate(new ItemPainter(this));
  for (const auto changed : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
    connect(model(), changed, this, [this] { FItemRow.reset(); });
  connect(model(), &QAbstractItemModel::dataChanged, this, [this] { FItemRow.reset(); });
}

TTextRow TDropDownList::ItemRow() const {
  const qreal ratio = devicePixelRatioF();
  if (!FItemRow || FItemRow->DevicePixelRatio != ratio) {
    QStringList texts;
    for (int i = 0; i < count(); ++i) texts << itemText(i);
    const TInkReach ink = InkReach(font(), texts, ratio);
    FItemRow = TMeasuredRow{ratio, FitTextRow(kItemHeight, ink.Above, ink.Below, kItemGap)};
  }
  return FItemRow->Row;
}

void TDropDownList::changeEvent(QEvent* event) {
  QComboBox::changeEvent(event);
  if (event->type() == QEvent::FontChange) FItemRow.reset();
}

void TDropDownList::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QPalette& colors = palette();
  const QRect box = rect();
  const QRect arrowArea(box.right() - kArrowWidth, box.top(), kArrowWidth + 1, box.height());
  const QRect field(box.left(), box.top(), arrowArea.left() - box.left(), box.height());

  // The field shows the choice on the highlight while the box has the focus.
  const bool focused = hasFocus();
  const QPalette::ColorGroup group = isEnabled() ? QPalette::Active : QPalette::Disabled;
  painter.fillRect(field, colors.color(group, QPalette::Base));
  const QRect textArea = field.adjusted(kTextIndent, kTextIndent, -1, -kTextIndent);
  if (focused) painter.fillRect(textArea, colors.color(group, QPalette::Highlight));
  painter.fillRect(arrowArea, colors.color(group, QPalette::Button));

  painter.setPen(colors.color(group, focused ? QPalette::HighlightedText : QPalette::Text));
  painter.setClipRect(textArea);
  const TTextRow row = ItemRow();
  const int textTop = box.top() + (box.height() - row.Height) / 2;
  painter.drawText(QPoint(textArea.left() + kTextIndent, textTop + row.Baseline), currentText());
  painter.setClipping(false);

  // A solid triangle, 7 pixels wide, in the arrow area's middle.
  const QPoint tip(arrowArea.center().x(), arrowArea.center().y() + 2);
  painter.setPen(Qt::NoPen);
  painter.setBrush(colors.color(group, QPalette::ButtonText));
  painter.drawPolygon(QPolygon({tip, tip + QPoint(-3, -3), tip + QPoint(3, -3)}));

  // Lines as rows and columns of pixels: a pen's line straddles its
  // coordinates, and at a screen scale of one and a half half of the top
  // line would fall outside the box.
  const QColor line = colors.color(group, QPalette::Text);
  for (const QRect& edge :
       {QRect(box.left(), box.top(), box.width(), 1), QRect(box.left(), box.bottom(), box.width(), 1),
        QRect(box.left(), box.top(), 1, box.height()), QRect(box.right(), box.top(), 1, box.height()),
        QRect(arrowArea.left(), box.top(), 1, box.height())})
    painter.fillRect(edge, line);
}
