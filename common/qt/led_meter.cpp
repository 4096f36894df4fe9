/*
 * Keeps a range, a position and zone limits, and derives the lit count and segment colours from
 * them on demand, so nothing derived can go stale. Setters change the fields and schedule a
 * repaint; paintEvent then asks segmentColour for each segment, which combines ZoneOf with
 * litSegments.
 */
#include "common/qt/led_meter.h"

#include <QPainter>
#include <algorithm>
#include <cstdint>

namespace common {
namespace {

constexpr int kBevel = 2;

}  // namespace

LedMeter::LedMeter(QWidget* parent) : QWidget(parent) {
  // Qt no longer clears the background, so paintEvent must cover every pixel: the separator fill
  // does the inside, the bevel lines the border.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void LedMeter::setSegments(int segments) {
  segments_ = std::max(1, segments);
  update();
}

void LedMeter::setRange(int minimum, int maximum) {
  minimum_ = minimum;
  maximum_ = maximum;
  // std::clamp needs ordered bounds; an empty range leaves the position as it was.
  if (maximum_ > minimum_) position_ = std::clamp(position_, minimum_, maximum_);
  update();
}

void LedMeter::setPosition(int position) {
  if (maximum_ > minimum_) position = std::clamp(position, minimum_, maximum_);
  if (position == position_) return;
  // Must be counted before position_ changes, as litSegments reads it.
  const int lit_before = litSegments();
  position_ = position;
  if (litSegments() != lit_before) update();
}

void LedMeter::setZoneColours(const QColor& zone1, const QColor& zone2, const QColor& zone3) {
  zones_[0] = zone1;
  zones_[1] = zone2;
  zones_[2] = zone3;
  update();
}

void LedMeter::setZoneStarts(int zone2_start, int zone3_start) {
  zone2_start_ = zone2_start;
  zone3_start_ = zone3_start;
  update();
}

void LedMeter::setSeparatorColour(const QColor& colour) {
  separator_ = colour;
  update();
}

QColor LedMeter::zoneColour(int zone) const { return zones_[std::clamp(zone, 1, 3) - 1]; }

int LedMeter::litSegments() const {
  const int64_t span = int64_t{maximum_} - minimum_;
  if (span <= 0) return 0;
  // With 50 segments, span 4 and 1 above the minimum: (100 + 4) / 8 = 13, from 12.5. The 64-bit
  // operands matter for large ranges, where the product exceeds an int.
  const int64_t above = std::clamp<int64_t>(int64_t{position_} - minimum_, 0, span);
  // Nearest whole number, halves up, in integers: (2·n·p + s) div (2·s).
  return static_cast<int>((2 * int64_t{segments_} * above + span) / (2 * span));
}

int LedMeter::ZoneOf(int index) const {
  // The segment's lower edge in range values, compared without rounding:
  // minimum + index·span/segments >= start  <=>  index·span >= (start - minimum)·segments.
  const int64_t span = int64_t{maximum_} - minimum_;
  const int64_t edge = int64_t{index} * span;
  // Zone 3 is tested first, so it wins where both limits are met. For 10 segments over 0 to 10 and
  // a start of 4, index 4 gives 40 >= 40 and is in zone 3.
  if (edge >= (int64_t{zone3_start_} - minimum_) * segments_) return 3;
  if (edge >= (int64_t{zone2_start_} - minimum_) * segments_) return 2;
  return 1;
}

QColor LedMeter::segmentColour(int index) const {
  const QColor zone = zoneColour(ZoneOf(index));
  return index < litSegments() ? zone : zone.darker(300);
}

QSize LedMeter::sizeHint() const { return QSize(std::max(60, segments_ * 5), 16); }

void LedMeter::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QRect inner = rect().adjusted(kBevel, kBevel, -kBevel, -kBevel);
  painter.fillRect(inner, separator_);
  // Segment i spans the pixels [x_i, x_{i+1}) of the inner area, less one
  // separator pixel on its right; the last one keeps its right pixel.
  for (int i = 0; i < segments_; ++i) {
    // Each edge is computed from the full width, so rounding does not add up and neighbours share
    // an edge: 3 segments in 7 pixels start at 0, 2 and 4 and end at 7.
    const int left = inner.left() + inner.width() * i / segments_;
    const int right = inner.left() + inner.width() * (i + 1) / segments_;
    const int width = right - left - (i + 1 < segments_ ? 1 : 0);
    // Happens when the meter has too few pixels for its segments.
    if (width <= 0) continue;
    painter.fillRect(QRect(left, inner.top(), width, inner.height()), segmentColour(i));
  }
  // Lowered bevel: dark edges above and left, light ones below and right.
  const QPalette& pal = palette();
  const QRect r = rect();
  // Two rings of one pixel each fill the kBevel border. The light lines come later and so take the
  // shared corners.
  painter.setPen(pal.color(QPalette::Dark));
  painter.drawLine(r.topLeft(), r.topRight());
  painter.drawLine(r.topLeft(), r.bottomLeft());
  painter.setPen(pal.color(QPalette::Shadow));
  painter.drawLine(r.left() + 1, r.top() + 1, r.right() - 1, r.top() + 1);
  painter.drawLine(r.left() + 1, r.top() + 1, r.left() + 1, r.bottom() - 1);
  painter.setPen(pal.color(QPalette::Light));
  painter.drawLine(r.bottomLeft(), r.bottomRight());
  painter.drawLine(r.topRight(), r.bottomRight());
  painter.setPen(pal.color(QPalette::Midlight));
  painter.drawLine(r.left() + 1, r.bottom() - 1, r.right() - 1, r.bottom() - 1);
  painter.drawLine(r.right() - 1, r.top() + 1, r.right() - 1, r.bottom() - 1);
}

}  // namespace common
