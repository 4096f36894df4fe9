#pragma once
// The text of a path label: a path of at most 30 characters whole; a longer
// one as the first (31 - length of the file name) characters of its folder
// part (which keeps its trailing "/"), then ".../", then the file name; just
// ".../" and the file name when that count is 0 or less. The folder part is
// everything up to the last "/"; a path without one is all file name.
//   "/home/anna/surveys/2024/trace_dozo221.log" -> "/home/anna/sur.../trace_dozo221.log"

#include <QString>

namespace daviderez {

QString ShortenPath(const QString& path);

}  // namespace daviderez
