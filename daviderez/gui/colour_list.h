#pragma once
// The owner-drawn list of marker colours: six entries with the texts "1" to
// "6", each shown as a framed swatch and the colour's name.
//
// Entry geometry, in pixels from the entry's left edge and within its
// rectangle (right and bottom edges excluded):
//   background   the whole entry: highlight colour when selected, else base
//   swatch       x 6..26, y top+3 .. bottom-4, in the entry's colour
//   frame        one black pixel round the swatch: x 5 and 27, y top+2 and bottom-3
//   name         at x 35, top+2, in the (highlighted) text colour

#include <QColor>
#include <QComboBox>
#include <QStyledItemDelegate>

class QPainter;

namespace daviderez {

// The entries by position 0 to 5 are the overlay colour codes 1 to 6
// (kColourCodes): position + 1 is the code.
inline constexpr int kMarkerColourCount = 6;
inline constexpr int kColourEntryHeight = 16;

// Draws entry `position` (0 to 5; others draw the background only) into
// `item_rect` with the colours of `palette` and `font`.
void DrawMarkerColourEntry(QPainter& painter, int position, bool selected, const QRect& item_rect,
                           const QPalette& palette, const QFont& font);

// Draws the entries of the dropped-down list; each entry is 16 pixels high.
class ColourListDelegate : public QStyledItemDelegate {
  Q_OBJECT

 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

// The drop-down list itself: filled with the six entries, showing at most six
// when dropped down, and drawing the chosen entry in its closed face too.
class ColourComboBox : public QComboBox {
  Q_OBJECT

 public:
  explicit ColourComboBox(QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;
};

}  // namespace daviderez
