#include "daviderez/gui/colour_list.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QtTest>

namespace daviderez {

class ColourListTest : public QObject {
  Q_OBJECT

 private slots:
  void ListsSixEntriesShownAsColours() {
    ColourComboBox list;
    QCOMPARE(list.count(), 6);
    for (int i = 0; i < 6; ++i) QCOMPARE(list.itemText(i), QString::number(i + 1));
    QCOMPARE(list.maxVisibleItems(), 6);
    QStyleOptionViewItem option;
    QCOMPARE(list.itemDelegate()->sizeHint(option, list.model()->index(0, 0)).height(), 16);
  }

  // The delegate draws into an image; the pixels at the swatch's and the
  // frame's edges, and just outside them, tell whether the geometry holds.
  void DrawsSwatchFrameAndBackground_data() {
    QTest::addColumn<int>("position");
    QTest::addColumn<bool>("selected");
    QTest::addColumn<QColor>("swatch");
    QTest::newRow("red") << 0 << false << QColor(0xFF, 0, 0);
    QTest::newRow("green, selected") << 1 << true << QColor(0, 0xFF, 0);
    QTest::newRow("blue") << 2 << false << QColor(0, 0, 0xFF);
    QTest::newRow("yellow") << 3 << false << QColor(0xFF, 0xFF, 0);
    QTest::newRow("black") << 4 << false << QColor(0, 0, 0);
    QTest::newRow("white, selected") << 5 << true << QColor(0xFF, 0xFF, 0xFF);
  }
  void DrawsSwatchFrameAndBackground() {
    QFETCH(int, position);
    QFETCH(bool, selected);
    QFETCH(QColor, swatch);
    ColourComboBox list;
    QPalette palette = list.palette();
    palette.setColor(QPalette::Base, QColor(0xF0, 0xF0, 0xE0));
    palette.setColor(QPalette::Highlight, QColor(0x20, 0x40, 0x80));
    const QColor background = palette.color(selected ? QPalette::Highlight : QPalette::Base);

    // One entry, 16 high, drawn at y = 20 of a larger image filled grey.
    const QColor grey(0x80, 0x80, 0x80);
    QImage image(200, 60, QImage::Format_RGB32);
    image.fill(grey);
    const int top = 20;
    const int bottom = top + 16;
    {
      QPainter painter(&image);
      QStyleOptionViewItem option;
      option.rect = QRect(0, top, 200, 16);
      option.palette = palette;
      option.font = list.font();
      option.state = selected ? QStyle::State_Selected : QStyle::State_None;
      list.itemDelegate()->paint(&painter, option, list.model()->index(position, 0));
    }
    auto at = [&](int x, int y) { return image.pixelColor(x, y); };
    // Swatch: x 6..26, y top+3 .. bottom-4.
    for (QPoint p : {QPoint(6, top + 3), QPoint(26, top + 3), QPoint(6, bottom - 4),
                     QPoint(26, bottom - 4), QPoint(16, top + 8)}) {
      QCOMPARE(at(p.x(), p.y()), swatch);
    }
    // Frame: x 5 and 27, y top+2 and bottom-3, black all round.
    for (QPoint p : {QPoint(5, top + 2), QPoint(27, top + 2), QPoint(5, bottom - 3),
                     QPoint(27, bottom - 3), QPoint(16, top + 2), QPoint(16, bottom - 3),
                     QPoint(5, top + 8), QPoint(27, top + 8)}) {
      QCOMPARE(at(p.x(), p.y()), QColor(Qt::black));
    }
    // Background just outside the frame and in the entry's corners; nothing
    // outside the entry.
    for (QPoint p : {QPoint(4, top + 8), QPoint(28, top + 8), QPoint(16, top + 1),
                     QPoint(16, bottom - 2), QPoint(0, top), QPoint(199, bottom - 1),
                     QPoint(31, top + 8)}) {
      QCOMPARE(at(p.x(), p.y()), background);
    }
    QCOMPARE(at(16, top - 1), grey);
    QCOMPARE(at(16, bottom), grey);
    // The name is drawn from x = 35 on: some pixel there differs from the background.
    bool text = false;
    for (int x = 35; x < 120 && !text; ++x)
      for (int y = top + 2; y < bottom && !text; ++y) text = at(x, y) != background;
    QVERIFY(text);
    for (int x = 29; x < 35; ++x)
      for (int y = top; y < bottom; ++y) QCOMPARE(at(x, y), background);
  }
};

}  // namespace daviderez

QTEST_MAIN(daviderez::ColourListTest)
#include "colour_list_test.moc"
