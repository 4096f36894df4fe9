/*
 * Draws a track run's dots as a map picture and saves it as an image file. MakeLayout derives
 * every rectangle and font from the picture's size, and a MapView built from the points' extent
 * and the map's whole pixels then places both grid and dots. Drawing goes in three passes over one
 * QImage: QPainter for background and grid, DrawDots straight into the pixel bytes, and QPainter
 * again for the frame, arrow, scale bar, legend and texts. Saving streams the encoder's bytes
 * through AtomicFileDevice into an atomic file, which takes its place only at Commit.
 * PictureApplication has to exist before the first font is measured when the process has no
 * application object.
 */
#include "daviderez/picture/coverage_picture.h"

#include <QIODevice>
#include <QImageWriter>
#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainter>
#include <QPolygonF>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include "common/core/atomic_file.h"
#include "daviderez/core/overlay_format.h"
#include "common/core/utf8_text.h"

namespace daviderez {
namespace {

using common::Status;

constexpr QRgb kPaper = 0xFFFFFFFF;
constexpr QRgb kMapBackground = 0xFF9C9C9C;  // mid grey: white and black dots both show
constexpr QRgb kGridLine = 0xFFC6C6C6;
constexpr QRgb kDotRim = 0xFF1E1E1E;
constexpr QRgb kInk = 0xFF000000;

// A code that FindColourCode does not know is drawn in black. The table's colour gets its alpha
// bits set here, since QRgb keeps alpha in the top byte.
QRgb ScreenColour(int colour_code) {
  const ColourCode* colour = FindColourCode(colour_code);
  return colour ? 0xFF000000 | colour->rgb : kInk;
}

QString Text(const std::string& utf8) { return QString::fromUtf8(utf8.data(), utf8.size()); }
QString FileText(const std::string& name) { return Text(common::FileNameAsUtf8(name)); }

// Sizes are in pixels rather than points, so the text does not depend on a screen's resolution.
// Rounding goes to a whole pixel and at least 1, because setPixelSize needs a positive integer.
QFont PixelFont(double pixels, bool bold = false) {
  QFont font(QStringLiteral("DejaVu Sans"));
  font.setPixelSize(std::max(1, static_cast<int>(std::lround(pixels))));
  font.setBold(bold);
  return font;
}

// A dot's pixels around its centre; the rim is drawn dark so that light
// colours stand out.
struct DotPixel {
  // Offsets from the pixel the dot's position rounds to.
  int dx, dy;
  bool rim;
};

// Keeps the pixels whose centres lie within the circle. Diameter 3 has radius 1.5, and its corners
// at squared distance 2 are still within 2.25, so it is a full 3 by 3 square. Diameter 4 loses its
// corners (4.5 against 4) and keeps 12 pixels, with offsets from -2 to 1.
std::vector<DotPixel> DotShape(int diameter) {
  std::vector<DotPixel> shape;
  const double radius = diameter / 2.0;
  const double inner = radius - 1.2;
  for (int y = 0; y < diameter; ++y)
    for (int x = 0; x < diameter; ++x) {
      double cx = x + 0.5 - radius;
      double cy = y + 0.5 - radius;
      double distance2 = cx * cx + cy * cy;
      if (distance2 > radius * radius) continue;
      // Below 6 pixels a rim would leave hardly any colour. At diameter 6 the inner radius is 1.8,
      // which gives 12 coloured pixels inside 20 dark ones.
      bool rim = diameter >= 6 && distance2 > inner * inner;
      shape.push_back({x - diameter / 2, y - diameter / 2, rim});
    }
  return shape;
}

// Dots shrink as they crowd: up to about two thirds of a letter for a short
// drive, 3 pixels for millions.
int DotDiameter(const QRectF& map, int64_t placed, double unit) {
  // The side of the square each dot would have if the dots were spread evenly over the map. A map
  // of 1000 by 800 pixels with 2,000 dots gives 20, hence a diameter of 7. The max avoids a
  // division by zero when nothing was placed.
  double room = std::sqrt(map.width() * map.height() / std::max<int64_t>(placed, 1));
  // Never below 4, so the clamp on the next line always has its lower bound, 3, under its upper
  // one.
  const int largest = std::clamp(static_cast<int>(std::lround(unit * 0.65)), 4, 11);
  return std::clamp(static_cast<int>(std::lround(room * 0.35)), 3, largest);
}

// Every point stamped straight into the pixels (3 bytes each, red first): a
// million dots take a few tens of milliseconds, where QPainter would take
// seconds.
Status DrawDots(const CoveragePoints& points, const MapView& view, const QRect& clip, double unit,
                QImage& image) {
  // The size depends on the number of dots alone, not on a single dot, so one shape serves the
  // whole picture.
  const std::vector<DotPixel> shape = DotShape(DotDiameter(clip, points.placed(), unit));
  uchar* const bits = image.bits();
  // QImage pads its lines to a multiple of 4 bytes: 801 pixels take 2403 bytes but a stride of
  // 2404. Stepping by width times 3 would slant the picture.
  const qsizetype stride = image.bytesPerLine();
  // QRect's right and bottom are the last pixels inside, so the test in the loop compares with >
  // and not >=.
  const int left = clip.left(), right = clip.right(), top = clip.top(), bottom = clip.bottom();
  return points.ForEachChunk([&](std::span<const CoveragePoint> chunk) {
    // Where dots overlap, the one read later covers the earlier one.
    for (const CoveragePoint& point : chunk) {
      const int x = static_cast<int>(std::lround(view.X(point.longitude)));
      const int y = static_cast<int>(std::lround(view.Y(point.latitude)));
      const QRgb colour = ScreenColour(point.colour_code);
      for (const DotPixel& pixel : shape) {
        const int px = x + pixel.dx;
        const int py = y + pixel.dy;
        // Dots on the extent's edge reach past the map. Cutting them pixel by pixel keeps them off
        // the frame and labels, and keeps the byte offset below inside the image as long as the
        // clip is.
        if (px < left || px > right || py < top || py > bottom) continue;
        const QRgb value = pixel.rim ? kDotRim : colour;
        uchar* at = bits + py * stride + px * 3;
        at[0] = static_cast<uchar>(qRed(value));
        at[1] = static_cast<uchar>(qGreen(value));
        at[2] = static_cast<uchar>(qBlue(value));
      }
    }
  });
}

// The sizes everything else follows, from the picture's size.
struct Layout {
  double unit;  // the normal font's pixel size
  QFont normal, small, heading;
  double margin;
  QRectF title, map, legend, footer;
};

// Title and footer take their strips at the top and bottom, the legend its column at the right,
// and the map gets what remains. The fonts come first because the strips and columns are measured
// with them.
Layout MakeLayout(PictureSize size, PictureFooter footer) {
  Layout layout;
  const double width = size.width, height = size.height;
  // A picture of 800 by 600 would give 8.6 and is raised to 10, so text stays readable; one of
  // 3000 by 2000 gives 28.6. From a shorter side of 4200 on, the unit stays at 60.
  layout.unit = std::clamp(std::min(width, height) / 70.0, 10.0, 60.0);
  layout.normal = PixelFont(layout.unit);
  layout.small = PixelFont(layout.unit * 0.8);
  layout.heading = PixelFont(layout.unit * 1.25, true);
  layout.margin = layout.unit;
  const QFontMetricsF normal(layout.normal), small(layout.small), heading(layout.heading);

  const double m = layout.margin;
  layout.title = QRectF(m, m * 0.6, width - 2 * m, heading.height());
  // Room for the three lines DrawFooter writes; a change in their number has to be made here too.
  // With no footer the height is 0 and the map's bottom edge moves down by itself.
  const double footer_height = footer == PictureFooter::kDrawn ? 3 * small.lineSpacing() : 0;
  layout.footer = QRectF(m, height - m * 0.6 - footer_height, width - 2 * m, footer_height);
  // Wide enough for a sample row with a seven-digit count, and at least 22% of the width, but
  // never over 40%, so that a narrow picture keeps a map. At a width of 800 that means between 176
  // and 320 pixels.
  const double legend_width = std::min(
      std::max(width * 0.22, normal.horizontalAdvance(QStringLiteral("7  -100 to -100 dBm  0000000")) +
                                 2 * layout.unit),
      width * 0.4);
  const double label_width = normal.horizontalAdvance(QStringLiteral("-180.0000\u00B0"));
  const double map_left = m + label_width + m * 0.5;
  const double map_top = layout.title.bottom() + m;
  const double map_right = width - m - legend_width - m;
  // Leaves one text line below the map for the longitude labels, which DrawGrid sets 0.3 margins
  // under it.
  const double map_bottom = layout.footer.top() - m * 0.8 - normal.height();
  layout.map = QRectF(QPointF(map_left, map_top), QPointF(map_right, map_bottom));
  layout.legend = QRectF(QPointF(map_right + m * 1.5, map_top), QPointF(width - m, map_bottom));
  return layout;
}

// The pixels inside the map's frame.
QRect MapArea(const Layout& layout) { return layout.map.toAlignedRect().adjusted(1, 1, -1, -1); }

void DrawGrid(QPainter& painter, const Layout& layout, const MapView& view) {
  const QRectF& map = layout.map;
  const QFontMetricsF metrics(layout.normal);
  const double west = view.Longitude(map.left()), east = view.Longitude(map.right());
  const double south = view.Latitude(map.bottom()), north = view.Latitude(map.top());
  const double label_width = metrics.horizontalAdvance(QStringLiteral("000.0000\u00B0"));
  // Asks for as many steps as labels fit at one and a half label widths each: 600 pixels with
  // labels of 80 ask for 5. At least 2 are asked for, however small the map.
  const double lon_step = GridStep(east - west, std::max(2, static_cast<int>(map.width() / (label_width * 1.5))));
  const double lat_step = GridStep(north - south, std::max(2, static_cast<int>(map.height() / (metrics.height() * 3))));

  painter.setFont(layout.normal);
  // Starts at the first multiple of the step inside the map, so that lines fall on round values: a
  // west edge of 9.93 with a step of 0.05 starts at 9.95. Rounding up works for negative degrees
  // as well, where -9.93 starts at -9.90.
  for (double lon = std::ceil(west / lon_step) * lon_step; lon <= east; lon += lon_step) {
    const double x = view.X(lon);
    painter.setPen(QPen(QColor(kGridLine), 1));
    painter.drawLine(QPointF(x, map.top()), QPointF(x, map.bottom()));
    const QString label = Text(DegreesText(lon, lon_step)) + QChar(0x00B0);
    const double half = metrics.horizontalAdvance(label) / 2;
    // The line is inside the map, so a label is left out only when it is wider than the sample, as
    // with a minus sign and three digits, and its line is close to an edge. The line itself stays.
    if (x - half < map.left() - label_width / 2 || x + half > map.right() + label_width / 2) continue;
    painter.setPen(QColor(kInk));
    painter.drawText(QRectF(x - half - 2, map.bottom() + layout.margin * 0.3, 2 * half + 4, metrics.height()),
                     Qt::AlignCenter, label);
  }
  for (double lat = std::ceil(south / lat_step) * lat_step; lat <= north; lat += lat_step) {
    const double y = view.Y(lat);
    painter.setPen(QPen(QColor(kGridLine), 1));
    painter.drawLine(QPointF(map.left(), y), QPointF(map.right(), y));
    painter.setPen(QColor(kInk));
    // The box runs from the picture's left edge to just short of the map and is centred on the
    // line, so labels of different lengths end in one column.
    painter.drawText(QRectF(0, y - metrics.height() / 2, map.left() - layout.margin * 0.4, metrics.height()),
                     Qt::AlignRight | Qt::AlignVCenter, Text(DegreesText(lat, lat_step)) + QChar(0x00B0));
  }
}

void DrawNorthArrow(QPainter& painter, const Layout& layout) {
  const double u = layout.unit;
  const QRectF box(layout.map.right() - u * 3.4, layout.map.top() + u * 0.8, u * 2.6, u * 3.8);
  painter.setPen(QPen(QColor(kInk), 1));
  // Slightly transparent, so dots under the box still show faintly.
  painter.setBrush(QColor(255, 255, 255, 220));
  painter.drawRect(box);
  const double cx = box.center().x();
  painter.setFont(PixelFont(u, true));
  painter.drawText(QRectF(box.left(), box.top() + u * 0.15, box.width(), u * 1.3), Qt::AlignCenter,
                   QStringLiteral("N"));
  const double tip = box.top() + u * 1.55, base = box.bottom() - u * 0.35;
  // The two halves share the edge from the tip to a notch half a unit above the base; one is
  // filled black, the other white.
  QPolygonF left_half({QPointF(cx, tip), QPointF(cx - u * 0.7, base), QPointF(cx, base - u * 0.5)});
  QPolygonF right_half({QPointF(cx, tip), QPointF(cx + u * 0.7, base), QPointF(cx, base - u * 0.5)});
  painter.setBrush(QColor(kInk));
  painter.drawPolygon(left_half);
  painter.setBrush(QColor(kPaper));
  painter.drawPolygon(right_half);
}

void DrawScaleBar(QPainter& painter, const Layout& layout, const MapView& view) {
  const double u = layout.unit;
  const ScaleBar bar = ChooseScaleBar(view.metres_per_pixel(), layout.map.width() * 0.25);
  const QFontMetricsF metrics(layout.small);
  const QString text = Text(bar.text);
  // The box fits the longer of bar and text, with 0.6 units to spare on either side.
  const double width = std::max(bar.pixels, metrics.horizontalAdvance(text)) + u * 1.2;
  const QRectF box(layout.map.left() + u * 0.8, layout.map.bottom() - u * 0.8 - u * 2.6, width, u * 2.6);
  painter.setPen(QPen(QColor(kInk), 1));
  painter.setBrush(QColor(255, 255, 255, 220));
  painter.drawRect(box);
  painter.setFont(layout.small);
  painter.drawText(QRectF(box.left() + u * 0.6, box.top() + u * 0.2, width, metrics.height()),
                   Qt::AlignLeft | Qt::AlignVCenter, text);
  const double left = box.left() + u * 0.6, top = box.bottom() - u * 0.9, height = u * 0.45;
  painter.setBrush(QColor(kInk));
  // The bar is half black and half white, so the change of colour marks half the distance.
  painter.drawRect(QRectF(left, top, bar.pixels / 2, height));
  painter.setBrush(QColor(kPaper));
  painter.drawRect(QRectF(left + bar.pixels / 2, top, bar.pixels / 2, height));
}

// Works downwards with y as the top of the next row. Colours and borders come from the summary but
// the counts from the points, so both have to belong to the same run.
void DrawLegend(QPainter& painter, const Layout& layout, const CoveragePoints& points,
                const TrackRunSummary& summary) {
  const QRectF& area = layout.legend;
  const double u = layout.unit;
  const QFontMetricsF metrics(layout.normal);
  const TrackRecordSettings& record = summary.record;
  const double row = metrics.lineSpacing() * 1.6;
  double y = area.top();

  painter.setPen(QColor(kInk));
  painter.setFont(layout.heading);
  const std::string_view name = DataSourceName(record.data_source);
  const QString source = QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size()));
  painter.drawText(QRectF(area.left(), y, area.width(), row), Qt::AlignLeft | Qt::AlignVCenter,
                   source + QStringLiteral(" classes"));
  y += row * 1.2;

  painter.setFont(layout.normal);
  const double number_width = metrics.horizontalAdvance(QStringLiteral("0"));
  for (int k = 0; k < 7; ++k) {
    const int code = record.class_colours[k];
    const QRectF swatch(area.left(), y + (row - u) / 2, u, u);
    painter.setPen(QPen(QColor(kInk), 1));
    // Colour code 0 means the class is not drawn. It gets a hatched swatch and a note beside its
    // values, because ScreenColour could give it a plain black one that looks like a real dot
    // colour.
    painter.setBrush(code == 0 ? QBrush(QColor(kInk), Qt::BDiagPattern) : QBrush(QColor(ScreenColour(code))));
    painter.drawRect(swatch);
    const double text_left = swatch.right() + u * 0.6;
    painter.drawText(QRectF(text_left, y, number_width * 2, row), Qt::AlignLeft | Qt::AlignVCenter,
                     QString::number(k + 1));
    QString values = Text(ClassValuesText(k + 1, record.borders, record.data_source));
    if (code == 0) values += QStringLiteral(", not drawn");
    painter.drawText(QRectF(text_left + number_width * 2, y, area.right() - text_left, row),
                     Qt::AlignLeft | Qt::AlignVCenter, values);
    // The count shares the row with the values, set against the right edge; the sample text in
    // MakeLayout reserves the width for both.
    painter.drawText(QRectF(area.left(), y, area.width(), row), Qt::AlignRight | Qt::AlignVCenter,
                     QString::number(points.class_counts()[k]));
    y += row;
  }
  painter.drawLine(QPointF(area.left(), y + u * 0.2), QPointF(area.right(), y + u * 0.2));
  y += u * 0.3;
  painter.drawText(QRectF(area.left(), y, area.width(), row), Qt::AlignLeft | Qt::AlignVCenter,
                   QStringLiteral("total"));
  painter.drawText(QRectF(area.left(), y, area.width(), row), Qt::AlignRight | Qt::AlignVCenter,
                   QString::number(points.total()));
  y += row;
  if (points.unplaced() > 0) {
    painter.setFont(layout.small);
    // This sentence may be wider than the column, so it wraps within the room left under the
    // total.
    painter.drawText(QRectF(area.left(), y, area.width(), area.bottom() - y), Qt::TextWordWrap,
                     QStringLiteral("%1 without a numeric position, not drawn").arg(points.unplaced()));
  }
}

void DrawFooter(QPainter& painter, const Layout& layout, const TrackRunSummary& summary) {
  const QFontMetricsF metrics(layout.small);
  painter.setFont(layout.small);
  painter.setPen(QColor(kInk));
  const QString lines[] = {
      QStringLiteral("log: ") + FileText(summary.log_path),
      QStringLiteral("overlays: ") + FileText(OverlayFilesText(summary)),
      QStringLiteral("settings: ") + Text(TrackSettingsText(summary)),
  };
  double y = layout.footer.top();
  for (const QString& line : lines) {
    // Drawing at a point places the baseline there, hence the ascent. Cutting out the middle of a
    // long line keeps its label at the start and the end of its path or settings.
    painter.drawText(QPointF(layout.footer.left(), y + metrics.ascent()),
                     metrics.elidedText(line, Qt::ElideMiddle, layout.footer.width()));
    y += metrics.lineSpacing();
  }
}

// Hands what the PNG writer writes straight to a file's safe save, so that
// the encoded picture is never held whole.
class AtomicFileDevice : public QIODevice {
 public:
  // Keeps only a reference, so the file has to outlive the device.
  explicit AtomicFileDevice(common::AtomicFileWriter& file) : file_(file) {}
  const Status& status() const { return status_; }

 protected:
  // QIODevice requires this method; the device is opened for writing only, so a read just fails.
  qint64 readData(char*, qint64) override { return -1; }
  // After the first failed append nothing more is written, and that first error is kept in
  // status_. The -1 tells Qt's encoder to stop, but cannot carry the reason.
  qint64 writeData(const char* data, qint64 size) override {
    if (status_.ok()) status_ = file_.Append(std::string_view(data, static_cast<size_t>(size)));
    return status_.ok() ? size : -1;
  }

 private:
  common::AtomicFileWriter& file_;
  Status status_;
};

}  // namespace

common::StatusOr<QImage> DrawCoveragePicture(const CoveragePoints& points,
                                             const TrackRunSummary& summary, PictureSize size,
                                             PictureFooter footer) {
  // Three bytes a pixel, and the PNG writer takes this form as it is: the
  // picture is the largest thing a track run holds.
  QImage picture(size.width, size.height, QImage::Format_RGB888);
  // A new QImage holds undefined pixels, so it is filled before anything else is drawn.
  picture.fill(QColor(kPaper));
  const Layout layout = MakeLayout(size, footer);
  const QRect map = MapArea(layout);
  // Built from the same whole-pixel rectangle that clips the dots, so that dots and grid lines
  // agree. CoverageMapView has to build its view in the same way.
  const MapView view(points.extent(), map.left(), map.top(), map.width(), map.height());
  {
    // Background and grid first; the dots go over them, everything else
    // over the dots.
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.fillRect(map, QColor(kMapBackground));
    if (points.placed() > 0) DrawGrid(painter, layout, view);
  }
  if (points.placed() > 0) {
    // The first painter has ended with its block, as it must: DrawDots writes into the image's
    // memory directly, which may not happen while a painter is active on it.
    Status drawn = DrawDots(points, view, map, layout.unit, picture);
    if (!drawn.ok()) return drawn;
  }
  {
    QPainter painter(&picture);
    // Smoothing of shapes is switched on only for this pass; the grid lines were drawn without it
    // and keep their exact colour.
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setPen(QPen(QColor(kInk), 1));
    painter.setBrush(Qt::NoBrush);
    // Half a pixel outwards puts the one-pixel pen on the centres of the pixels just outside the
    // map: a map starting at column 100 gets its frame in column 99, and no dot is covered.
    painter.drawRect(QRectF(map).adjusted(-0.5, -0.5, 0.5, 0.5));
    if (points.placed() > 0) {
      DrawNorthArrow(painter, layout);
      DrawScaleBar(painter, layout, view);
    } else {
      painter.setFont(layout.heading);
      painter.drawText(map, Qt::AlignCenter, QStringLiteral("No record was drawn."));
    }
    painter.setFont(layout.heading);
    painter.drawText(layout.title, Qt::AlignLeft | Qt::AlignVCenter,
                     QStringLiteral("Coverage of ") + FileText(summary.log_path));
    painter.setFont(layout.normal);
    painter.drawText(layout.title, Qt::AlignRight | Qt::AlignVCenter,
                     QStringLiteral("%1 records drawn").arg(points.placed()));
    DrawLegend(painter, layout, points, summary);
    if (footer == PictureFooter::kDrawn) DrawFooter(painter, layout, summary);
  }
  return picture;
}

Status SaveCoveragePicture(const QImage& image, const std::string& path) {
  const std::optional<std::string_view> format = PictureFormatOf(path);
  // Checked before the file is opened, so an unknown ending leaves the disk untouched.
  if (!format)
    return Status::FileError("Cannot write file", path, "a picture's name ends in .png, .jpg or .jpeg");
  common::AtomicFileWriter file;
  Status s = file.Open(path);
  if (!s.ok()) return s;
  AtomicFileDevice device(file);
  device.open(QIODevice::WriteOnly);
  // The format is given by name because a bare device has no file name for the writer to derive it
  // from.
  QImageWriter writer(&device, QByteArray(format->data(), static_cast<qsizetype>(format->size())));
  const bool encoded = writer.write(image);
  // Asked before the encoder's result: a failed append also makes the encoder fail, and only the
  // device knows the real cause, such as a full disk.
  if (!device.status().ok()) return device.status();  // the writer has given up already
  if (!encoded) {
    // The bytes went out but the encoding failed, so the partial output is dropped and never
    // replaces the old file.
    file.Abort();
    return Status::FileError("Cannot write file", path,
                             "the picture could not be encoded as " + std::string(*format) + ": " +
                                 writer.errorString().toStdString());
  }
  return file.Commit();
}

Status WriteCoveragePicture(const CoveragePoints& points, const TrackRunSummary& summary,
                            PictureSize size, const std::string& path) {
  // Declared first so that it is destroyed last, after the picture drawn with its fonts.
  PictureApplication application;
  const common::StatusOr<QImage> picture = DrawCoveragePicture(points, summary, size);
  if (!picture.ok()) return picture.status();
  return SaveCoveragePicture(*picture, path);
}

// Repeats the layout steps of DrawCoveragePicture, so positions match only for the same size and
// footer choice: leaving out the footer makes the map taller and moves its points.
MapView CoverageMapView(const CoveragePoints& points, PictureSize size, PictureFooter footer) {
  const QRect map = MapArea(MakeLayout(size, footer));
  return MapView(points.extent(), map.left(), map.top(), map.width(), map.height());
}

PictureApplication::PictureApplication() {
  // Fonts need a GUI application; a command-line run has none, so one is
  // made on the offscreen platform for as long as the picture is drawn.
  // Its start-up notes (no runtime folder, and the like) are no concern of
  // the command's user; what goes wrong shows in the result.
  if (QCoreApplication::instance() != nullptr) return;
  // Installed before the application is made, since its notes appear during construction. Until
  // the destructor runs, the whole process prints only critical and fatal Qt messages.
  previous_handler_ = qInstallMessageHandler(
      [](QtMsgType type, const QMessageLogContext&, const QString& message) {
        if (type == QtCriticalMsg || type == QtFatalMsg)
          std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
      });
  application_ = std::make_unique<QGuiApplication>(argc_, argv_);
}

PictureApplication::~PictureApplication() {
  // Without an application of its own the constructor changed nothing, so there is nothing to
  // undo.
  if (!application_) return;
  // The application goes first, while the filter still catches what it says on closing; then the
  // earlier handler is put back.
  application_.reset();
  qInstallMessageHandler(previous_handler_);
}

}  // namespace daviderez
