/*
 * Checks the meter's arithmetic through its getters first, then the painted result by sampling
 * pixels of a grabbed image.
 */
#include "common/qt/led_meter.h"

#include <QImage>
#include <QtTest>

namespace common {

class LedMeterTest : public QObject {
  Q_OBJECT

 private slots:
  void LightsRoundedShareOfSegments_data() {
    // The column names and types must match the QFETCH lines of the test function that shares this
    // one's name without _data.
    QTest::addColumn<int>("segments");
    QTest::addColumn<int>("maximum");
    QTest::addColumn<int>("position");
    QTest::addColumn<int>("lit");
    QTest::newRow("start of a check") << 50 << 100 << 0 << 0;
    QTest::newRow("end of a check") << 50 << 9 << 9 << 50;
    QTest::newRow("half rounds up: 50*1/4 = 12.5") << 50 << 4 << 1 << 13;
    QTest::newRow("just under a half rounds down: 50*1/3 = 16.67") << 50 << 3 << 1 << 17;
    QTest::newRow("50*2/7 = 14.29") << 50 << 7 << 2 << 14;
    // An empty range lights nothing, which also avoids a division by zero.
    QTest::newRow("one key: maximum 0 lights none") << 50 << 0 << 0 << 0;
    QTest::newRow("no keys: maximum -1 lights none") << 50 << -1 << 0 << 0;
    QTest::newRow("position above the range is clamped") << 10 << 10 << 12 << 10;
    QTest::newRow("negative position is clamped") << 10 << 10 << -3 << 0;
    // 2 * 50 * 1000000000 does not fit in 32 bits.
    QTest::newRow("large range without overflow") << 50 << 2000000000 << 1000000000 << 25;
  }
  void LightsRoundedShareOfSegments() {
    QFETCH(int, segments);
    QFETCH(int, maximum);
    QFETCH(int, position);
    QFETCH(int, lit);
    LedMeter meter;
    meter.setSegments(segments);
    // The range goes first: setPosition clamps to the range in force, and the default one ends at
    // 100.
    meter.setRange(0, maximum);
    meter.setPosition(position);
    QCOMPARE(meter.litSegments(), lit);
  }

  void ShrinkingTheRangeClampsThePosition() {
    LedMeter meter;
    meter.setSegments(10);
    meter.setRange(0, 100);
    meter.setPosition(80);
    meter.setMaximum(40);
    // The position 80 is pulled down to the new maximum, which lights the whole bar.
    QCOMPARE(meter.position(), 40);
    QCOMPARE(meter.litSegments(), 10);
  }

  // The viewer's satellite bar: 10 segments over 0..10, zones from 2 and 4.
  void ColoursSegmentsByZone() {
    LedMeter meter;
    meter.setSegments(10);
    meter.setRange(0, 10);
    meter.setZoneColours(Qt::red, Qt::yellow, Qt::green);
    meter.setZoneStarts(2, 4);
    meter.setPosition(7);
    // Each segment covers one unit, so its index is its lower edge: 0 and 1 lie below the first
    // limit, 2 and 3 below the second, and 4 to 6 are in zone 3.
    const QColor lit[] = {Qt::red, Qt::red, Qt::yellow, Qt::yellow, Qt::green, Qt::green, Qt::green};
    for (int i = 0; i < 7; ++i) QCOMPARE(meter.segmentColour(i), lit[i]);
    for (int i = 7; i < 10; ++i) {
      QVERIFY(meter.segmentColour(i) != QColor(Qt::green));
      QCOMPARE(meter.segmentColour(i), QColor(Qt::green).darker(300));
    }
  }

  // Drawn: lit segments in their colour from the left, separators black,
  // the rest dark.
  void DrawsLitSegmentsFromTheLeft() {
    LedMeter meter;
    meter.setSegments(10);
    meter.setRange(0, 10);
    meter.setZoneColours(Qt::yellow, Qt::yellow, Qt::yellow);
    meter.setSeparatorColour(Qt::black);
    meter.setPosition(3);
    meter.resize(104, 16);  // 100 inner pixels: ten segments of 10, last pixel a separator
    // grab() paints the widget into a pixmap without it being shown.
    const QImage image = meter.grab().toImage();
    const int y = 8;
    // The 2 skips the left bevel. Segment 1 fills inner pixels 0 to 8 and its separator is pixel
    // 9.
    QCOMPARE(image.pixelColor(2 + 4, y), QColor(Qt::yellow));   // segment 1
    QCOMPARE(image.pixelColor(2 + 9, y), QColor(Qt::black));    // separator after it
    QCOMPARE(image.pixelColor(2 + 25, y), QColor(Qt::yellow));  // segment 3
    QCOMPARE(image.pixelColor(2 + 35, y), QColor(Qt::yellow).darker(300));  // segment 4, unlit
    // The last segment starts at inner pixel 90 and has no separator after it.
    QCOMPARE(image.pixelColor(2 + 95, y), QColor(Qt::yellow).darker(300));  // segment 10
  }
};

}  // namespace common

// Supplies a main() with the QApplication that widgets need.
QTEST_MAIN(common::LedMeterTest)
#include "led_meter_test.moc"
