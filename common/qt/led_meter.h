#pragma once
// A segmented LED bar meter: a row of equal segments over a range, lit from
// the left up to the position, with three colour zones, separators between
// the segments and a lowered bevel round them.
//
// Lit segments: round(segments * (position - minimum) / (maximum - minimum)),
// halves rounded up; none when maximum <= minimum. The position is clamped
// to a non-empty range when it is set and when the range changes. A segment
// belongs to the zone in which its lower edge lies: zone 2 from
// `zone2_start` on, zone 3 from `zone3_start` on (values of the range).
// Unlit segments are drawn in a darker shade of their zone colour.
//
// Setting the position schedules a repaint only when the number of lit
// segments changes, so a caller may set it for every item of a long run.

#include <QColor>
#include <QWidget>

namespace common {

class LedMeter : public QWidget {
  Q_OBJECT

 public:
  explicit LedMeter(QWidget* parent = nullptr);

  void setSegments(int segments);  // at least 1
  int segments() const { return segments_; }
  void setRange(int minimum, int maximum);
  void setMaximum(int maximum) { setRange(minimum_, maximum); }
  int minimum() const { return minimum_; }
  int maximum() const { return maximum_; }
  void setPosition(int position);
  int position() const { return position_; }

  void setZoneColours(const QColor& zone1, const QColor& zone2, const QColor& zone3);
  void setZoneStarts(int zone2_start, int zone3_start);
  void setSeparatorColour(const QColor& colour);
  QColor zoneColour(int zone) const;  // zone 1 to 3

  // The number of segments lit at the current position.
  int litSegments() const;
  // The colour segment `index` (0 = leftmost) is drawn in now.
  QColor segmentColour(int index) const;

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  int ZoneOf(int index) const;

  int segments_ = 10;
  int minimum_ = 0;
  int maximum_ = 100;
  int position_ = 0;
  QColor zones_[3] = {Qt::green, Qt::yellow, Qt::red};
  int zone2_start_ = 60;
  int zone3_start_ = 80;
  QColor separator_ = Qt::black;
};

}  // namespace common
