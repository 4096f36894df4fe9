/*
 * Shows the marker colours as a swatch with a name, both in the popup list and on the closed combo
 * box. The delegate and paintEvent share DrawMarkerColourEntry, which turns a row into colour code
 * row + 1, so the rows must stay in code order.
 */
#include "daviderez/gui/colour_list.h"

#include <QAbstractItemView>
#include <QPainter>
#include <QStyleOptionComboBox>
#include <QStylePainter>

#include "daviderez/core/overlay_format.h"

namespace daviderez {

// DrawMarkerColourEntry dereferences the looked-up entry without a test, so a table lacking the
// first or last code must fail to build.
static_assert(FindColourCode(1)->code == 1 &&
                  FindColourCode(kMarkerColourCount)->code == kMarkerColourCount,
              "every entry of the list has its overlay colour code");

void DrawMarkerColourEntry(QPainter& painter, int position, bool selected, const QRect& item_rect,
                           const QPalette& palette, const QFont& font) {
  painter.save();
  const QColor background = palette.color(selected ? QPalette::Highlight : QPalette::Base);
  painter.fillRect(item_rect, background);
  // Position -1, a combo box with nothing chosen, gets the background only.
  if (position >= 0 && position < kMarkerColourCount) {
    const ColourCode& colour = *FindColourCode(position + 1);
    const int left = item_rect.left();
    const int top = item_rect.top();
    const int bottom = item_rect.top() + item_rect.height();  // just below the entry
    // Edges as in the header: the right and bottom edge are not drawn.
    const QRect swatch(QPoint(left + 6, top + 3), QPoint(left + 27 - 1, bottom - 3 - 1));
    // One pixel outside the swatch on each side. For an entry at 0,0 that is 20 high, the swatch
    // covers x 6 to 26 and y 3 to 16, the frame x 5 to 27 and y 2 to 17.
    const QRect frame(QPoint(left + 5, top + 2), QPoint(left + 28 - 1, bottom - 2 - 1));
    painter.fillRect(swatch, QColor::fromRgb(colour.rgb));
    painter.setPen(Qt::black);
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(frame.adjusted(0, 0, -1, -1));  // a pen rectangle covers one more pixel
    painter.setFont(font);
    painter.setPen(palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
    const QFontMetrics metrics(font);
    // drawText takes the baseline, so the ascent is added to put the top of the text at top + 2.
    painter.drawText(QPoint(left + 35, top + 2 + metrics.ascent()),
                     QString::fromLatin1(colour.name.data(), colour.name.size()));
  }
  painter.restore();
}

void ColourListDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                               const QModelIndex& index) const {
  DrawMarkerColourEntry(*painter, index.row(), option.state & QStyle::State_Selected, option.rect,
                        option.palette, option.font);
}

QSize ColourListDelegate::sizeHint(const QStyleOptionViewItem& option,
                                   const QModelIndex& index) const {
  // The fixed height matches the entry that paintEvent draws on the closed box.
  return QSize(QStyledItemDelegate::sizeHint(option, index).width() + 40, kColourEntryHeight);
}

ColourComboBox::ColourComboBox(QWidget* parent) : QComboBox(parent) {
  for (int i = 1; i <= kMarkerColourCount; ++i) addItem(QString::number(i));
  // The box is the delegate's parent and deletes it.
  setItemDelegate(new ColourListDelegate(this));
  setMaxVisibleItems(kMarkerColourCount);
}

void ColourComboBox::paintEvent(QPaintEvent*) {
  QStylePainter painter(this);
  QStyleOptionComboBox option;
  initStyleOption(&option);
  // The item text is just the row's number; cleared so that the style does not draw it under the
  // swatch.
  option.currentText.clear();
  painter.drawComplexControl(QStyle::CC_ComboBox, option);
  QRect field = style()->subControlRect(QStyle::CC_ComboBox, &option,
                                        QStyle::SC_ComboBoxEditField, this);
  // The chosen entry, one entry high, centred in the face's text field.
  field.setTop(field.top() + (field.height() - kColourEntryHeight) / 2);
  // setTop moved the top edge alone and so changed the height; it is set again here.
  field.setHeight(kColourEntryHeight);
  DrawMarkerColourEntry(painter, currentIndex(), hasFocus(), field, palette(), font());
}

}  // namespace daviderez
