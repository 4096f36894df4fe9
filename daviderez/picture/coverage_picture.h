#pragma once
// The coverage picture of a track run: every dot written, in its colour, on
// a plain background with a light longitude/latitude grid labelled in
// degrees, a scale bar, a north arrow, a legend of the seven classes with
// their values and the dots in each, and a footer naming the log, the
// overlay files and the settings.
//
// Drawn with QtGui into a QImage; no display is needed. Drawing needs a
// QGuiApplication (or QApplication) for its fonts: WriteCoveragePicture makes
// an offscreen one for the time it draws when the process has no
// application object. Cost: linear in the number of dots, which are read
// back in chunks (coverage_points.h); about 4 bytes of memory per pixel.

#include <QGuiApplication>
#include <QImage>

#include <memory>
#include <string>

#include "common/core/status.h"
#include "daviderez/core/coverage_layout.h"
#include "daviderez/core/coverage_points.h"
#include "daviderez/core/coverage_summary.h"

namespace daviderez {

// Whether the picture has its footer (log, overlay files, settings). A
// picture shown in a page that says the same in its own text, at a size a
// reader can read, leaves it out, and the map takes its room.
enum class PictureFooter { kDrawn, kLeftOut };

// Draws the picture, or returns the error met reading the dots back.
// REQUIRES: a QGuiApplication exists.
common::StatusOr<QImage> DrawCoveragePicture(const CoveragePoints& points,
                                             const TrackRunSummary& summary, PictureSize size,
                                             PictureFooter footer = PictureFooter::kDrawn);

// Saves `image` at `path` in the format its name asks for (PictureFormatOf:
// PNG or JPEG), replacing the file whole (atomic_file.h); on failure, an
// unknown ending included, the file stays as it was and the error names it.
common::Status SaveCoveragePicture(const QImage& image, const std::string& path);

// Draws and saves; usable from a program without an application object.
common::Status WriteCoveragePicture(const CoveragePoints& points, const TrackRunSummary& summary,
                                    PictureSize size, const std::string& path);

// Where the picture of `points` at `size` places positions: the map's
// pixels. REQUIRES: a QGuiApplication exists (the layout follows the fonts).
MapView CoverageMapView(const CoveragePoints& points, PictureSize size,
                        PictureFooter footer = PictureFooter::kDrawn);

// A QGuiApplication on the offscreen platform for as long as the object
// lives, when the process has none yet (drawing text needs one); its
// start-up notes are kept off the terminal. Nothing when one exists.
class PictureApplication {
 public:
  PictureApplication();
  ~PictureApplication();
  PictureApplication(const PictureApplication&) = delete;
  PictureApplication& operator=(const PictureApplication&) = delete;

 private:
  // The application keeps its arguments and may change them.
  int argc_ = 3;
  char program_[10] = "daviderez", option_[10] = "-platform", platform_[10] = "offscreen";
  char* argv_[4] = {program_, option_, platform_, nullptr};
  QtMessageHandler previous_handler_ = nullptr;
  std::unique_ptr<QGuiApplication> application_;
};

}  // namespace daviderez
