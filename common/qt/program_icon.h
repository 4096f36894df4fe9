#pragma once
// The icon of one of the suite's programs, from the PNG sizes compiled into
// the program with suite_program_icon() (CMakeLists.txt). The same pictures
// are installed into the desktop's icon theme.

#include <QIcon>
#include <QString>

namespace common {

// `name` is "karvex", "fixrelay" or "fixview". An icon without pictures when
// the program was built without them.
QIcon ProgramIcon(const QString& name);

}  // namespace common
