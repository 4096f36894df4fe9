/*
 * Collects the existing square PNG resources from 16 to 256 pixels into one icon, skipping absent
 * sizes.
 */
#include "common/qt/program_icon.h"

#include <QFile>

namespace common {

QIcon ProgramIcon(const QString& name) {
  QIcon icon;
  for (int size : {16, 32, 48, 64, 128, 256}) {
    const QString path = QStringLiteral(":/icons/%1x%1/%2.png").arg(size).arg(name);
    if (QFile::exists(path)) icon.addFile(path, QSize(size, size));
  }
  return icon;
}

}  // namespace common
