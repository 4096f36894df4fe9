#pragma once
// A window that shows a track run's coverage picture (coverage_picture.h),
// scaled down to fit the screen when it is larger, and scaled along when
// the window is resized.

#include <QImage>
#include <QWidget>

class QLabel;

namespace daviderez {

class CoverageWindow : public QWidget {
  Q_OBJECT

 public:
  explicit CoverageWindow(QWidget* parent = nullptr);

  // Shows `picture`, replacing the one shown, and raises the window.
  void ShowPicture(const QImage& picture);
  const QImage& picture() const { return picture_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void ShowScaled();

  QImage picture_;
  QLabel* view_ = nullptr;
};

}  // namespace daviderez
