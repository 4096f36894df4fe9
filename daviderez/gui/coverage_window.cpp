/*
 * Shows one picture in a window of its own, keeping the full-size original so that each resize
 * scales from it and repeated resizing costs no sharpness.
 */
#include "daviderez/gui/coverage_window.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPixmap>
#include <QScreen>
#include <QVBoxLayout>

namespace daviderez {

CoverageWindow::CoverageWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
  setObjectName("fm_coverage");
  setWindowTitle(QStringLiteral("coverage picture"));
  view_ = new QLabel;
  view_->setAlignment(Qt::AlignCenter);
  // An explicit minimum replaces the label's own, which would follow the pixmap and keep the
  // window from shrinking.
  view_->setMinimumSize(200, 150);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(view_);
}

void CoverageWindow::ShowPicture(const QImage& picture) {
  picture_ = picture;
  // At most 90 % of the screen, keeping the picture's proportions.
  QSize size = picture_.size();
  if (const QScreen* screen = QGuiApplication::primaryScreen())
    size = size.boundedTo(screen->availableGeometry().size() * 0.9);
  // A 2000 x 1000 picture on a screen with 1000 x 1000 available is bounded to 900 x 900 and shown
  // at 900 x 450.
  resize(picture_.size().scaled(size, Qt::KeepAspectRatio));
  ShowScaled();
  show();
  raise();
  activateWindow();
}

void CoverageWindow::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  ShowScaled();
}

void CoverageWindow::ShowScaled() {
  // Resize events can arrive before the first picture is set.
  if (picture_.isNull()) return;
  view_->setPixmap(QPixmap::fromImage(
      picture_.scaled(view_->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
}

}  // namespace daviderez
