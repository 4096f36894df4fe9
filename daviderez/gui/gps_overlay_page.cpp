#include "daviderez/gui/gps_overlay_page.h"

namespace daviderez {

GpsOverlayPage::GpsOverlayPage(OverlayWriter& writer, ConversionLock& lock, QWidget* parent)
    : QWidget(parent), writer_(writer), lock_(lock) {}

}  // namespace daviderez
