#include "daviderez/gui/shorten_path.h"

namespace daviderez {

QString ShortenPath(const QString& path) {
  constexpr int kWhole = 30;
  if (path.size() <= kWhole) return path;
  const int slash = path.lastIndexOf('/');
  const QString folder = path.left(slash + 1);  // empty when there is no "/"
  const QString name = path.mid(slash + 1);
  const int keep = kWhole + 1 - name.size();
  if (keep <= 0) return ".../" + name;
  // A 31-character path keeps its whole folder part, so the label grows.
  return folder.left(keep) + ".../" + name;
}

}  // namespace daviderez
