/*
 * Turns coverage points and their holes into one or two PNG byte strings. Paint draws the coverage
 * picture, encodes it, then has MarkCoverageHoles draw on that same image and encodes it again.
 * The marks land on the dots because drawing and marking use the same points, image size and
 * footer choice. A failed drawing or encoding ends Paint with that step's status, and no pictures
 * are returned.
 */
#include "daviderez/picture/report_pictures.h"

#include <QBuffer>
#include <QFont>
#include <QFontMetricsF>
#include <QImageWriter>
#include <QPainter>

#include <algorithm>
#include <cmath>

#include "daviderez/picture/coverage_picture.h"

namespace daviderez {
namespace {

using common::Status;

// A colour no class uses, with a dark edge, so a ring shows on every dot
// colour and on the grey map.
const QColor kRing(255, 140, 0);
const QColor kRingEdge(30, 30, 30);

QFont LabelFont(double pixels) {
  QFont font(QStringLiteral("DejaVu Sans"));
  // Rounds to whole pixels and never goes below 8; the one caller passes at least 10 * 0.9 = 9.
  font.setPixelSize(std::max(8, static_cast<int>(std::lround(pixels))));
  font.setBold(true);
  return font;
}

}  // namespace

void MarkCoverageHoles(const CoveragePoints& points, const std::vector<CoverageHole>& holes,
                       QImage& picture) {
  const PictureSize size{picture.width(), picture.height()};
  // The footer choice must match the one the picture was drawn with: it changes the map's height,
  // so another value would shift the rings off their dots.
  const MapView view = CoverageMapView(points, size, kReportFooter);
  // The picture's text size (coverage_picture.cpp) sets the marks' size.
  const double unit = std::clamp(std::min(size.width, size.height) / 70.0, 10.0, 60.0);
  QPainter painter(&picture);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::TextAntialiasing);
  const QFont font = LabelFont(unit * 0.9);
  const QFontMetricsF metrics(font);
  painter.setFont(font);
  // Hole 1 last, so that the longest stays on top.
  for (size_t i = holes.size(); i-- > 0;) {
    const GeoExtent& extent = holes[i].extent;
    const QPointF corner_a(view.X(extent.west), view.Y(extent.north));
    const QPointF corner_b(view.X(extent.east), view.Y(extent.south));
    const QPointF centre = (corner_a + corner_b) / 2;
    // Half the diagonal of the hole's box, so the ring encloses its corners. A hole of a single
    // place gives 0, and the radius then falls back to one unit.
    const double half = std::hypot(corner_b.x() - corner_a.x(), corner_b.y() - corner_a.y()) / 2;
    const double radius = std::max(half + unit * 0.6, unit);
    // The previous hole's label left an orange brush set, which would fill this ring and hide the
    // dots inside it.
    painter.setBrush(Qt::NoBrush);
    // The wider dark stroke goes first, so the orange one leaves 0.1 unit of it showing on either
    // side: 1 pixel on an 800x600 picture, where the unit is 10.
    painter.setPen(QPen(kRingEdge, unit * 0.45));
    painter.drawEllipse(centre, radius, radius);
    painter.setPen(QPen(kRing, unit * 0.25));
    painter.drawEllipse(centre, radius, radius);

    const QString number = QString::number(static_cast<qulonglong>(i + 1));
    const double width = metrics.horizontalAdvance(number) + unit * 0.6;
    const double height = metrics.height() + unit * 0.2;
    // 0.7 is close to the sine and cosine of 45 degrees, so the label's lower left corner sits on
    // the ring at its upper right.
    const QPointF at = centre + QPointF(radius * 0.7, -radius * 0.7);
    const QRectF label(at.x(), at.y() - height, width, height);
    painter.setPen(QPen(kRingEdge, 1));
    painter.setBrush(kRing);
    painter.drawRoundedRect(label, unit * 0.25, unit * 0.25);
    painter.setPen(kRingEdge);
    painter.drawText(label, Qt::AlignCenter, number);
  }
}

common::StatusOr<std::string> PngBytes(const QImage& image) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, "PNG");
  if (!writer.write(image)) return Status::IoError("the picture could not be encoded as PNG");
  // The length is passed explicitly because PNG data contains zero bytes.
  return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}

common::StatusOr<ReportPictures> CoverageReportPainter::Paint(const CoveragePoints& points,
                                                              const TrackRunSummary& summary,
                                                              const std::vector<CoverageHole>& holes,
                                                              PictureSize size) {
  // Declared first so that it outlives all the drawing below, including the text in
  // MarkCoverageHoles.
  PictureApplication application;
  common::StatusOr<QImage> picture = DrawCoveragePicture(points, summary, size, kReportFooter);
  if (!picture.ok()) return picture.status();
  // Must be encoded before the marking, which paints into this same image.
  common::StatusOr<std::string> coverage = PngBytes(*picture);
  if (!coverage.ok()) return coverage.status();
  ReportPictures pictures;
  pictures.coverage = std::move(*coverage);
  // Without holes the second picture stays an empty string, which is how a caller can tell there
  // is none.
  if (holes.empty()) return pictures;
  MarkCoverageHoles(points, holes, *picture);
  common::StatusOr<std::string> ringed = PngBytes(*picture);
  if (!ringed.ok()) return ringed.status();
  pictures.holes = std::move(*ringed);
  return pictures;
}

}  // namespace daviderez
