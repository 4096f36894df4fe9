#pragma once
// The converter's second page, "GPS -> Overlay": the track conversion's
// settings and its "convert..." button.

#include <QWidget>

#include "daviderez/core/overlay_writer.h"
#include "daviderez/gui/conversion_lock.h"

namespace daviderez {

class GpsOverlayPage : public QWidget {
  Q_OBJECT

 public:
  // `writer` and `lock` are shared with the first page and must outlive the page.
  GpsOverlayPage(OverlayWriter& writer, ConversionLock& lock, QWidget* parent = nullptr);

 private:
  OverlayWriter& writer_;
  ConversionLock& lock_;
};

}  // namespace daviderez
