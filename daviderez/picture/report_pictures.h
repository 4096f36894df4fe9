#pragma once
// The pictures of a drive-test report (daviderez/core/drive_report.h), drawn
// with QtGui: the coverage picture as "daviderez track --picture" draws it,
// but without its footer (the page's own text names the log, the overlay
// files and the settings, in print a reader can read), and a copy on which
// every coverage hole is ringed and carries its number. Both come out as
// PNG bytes.
//
// Works in a program without an application object (one is made for the
// time it draws, coverage_picture.h). Cost: two pictures of the chosen size
// in memory, 3 bytes a pixel each, and one pass over the dots.

#include <QImage>

#include <vector>

#include "daviderez/core/drive_report.h"
#include "daviderez/picture/coverage_picture.h"

namespace daviderez {

class CoverageReportPainter : public ReportPainter {
 public:
  common::StatusOr<ReportPictures> Paint(const CoveragePoints& points, const TrackRunSummary& summary,
                                         const std::vector<CoverageHole>& holes,
                                         PictureSize size) override;
};

// The report's pictures leave the footer out.
inline constexpr PictureFooter kReportFooter = PictureFooter::kLeftOut;

// Rings and numbers `holes` (hole 1 first) on `picture`, a report's
// coverage picture of `points` at its own size. REQUIRES: a QGuiApplication exists.
void MarkCoverageHoles(const CoveragePoints& points, const std::vector<CoverageHole>& holes,
                       QImage& picture);

// `image` as PNG bytes, or an IoError when it cannot be encoded.
common::StatusOr<std::string> PngBytes(const QImage& image);

}  // namespace daviderez
