#pragma once
// The check of a file that an option names for a command's output
// (--output, --picture), made before anything is written: a slip of the
// keyboard must not turn a log, an overlay or a list into a page or a
// picture.

#include <span>
#include <string>
#include <string_view>

#include "common/core/status.h"

namespace daviderez::cli {

// Ok when nothing stands at `path`, or a file whose name ends in one of
// `endings` (".html", any letter case) that is none of `read_files`. Else an
// InvalidArgument that names the file:
//   "option '--output' would replace trace_covsm.log, which this run reads"
//   "option '--output' would replace m2.ovl, which does not end in .html or .htm"
common::Status CheckOutputFile(std::string_view option, const std::string& path,
                               std::span<const std::string_view> endings,
                               std::span<const std::string> read_files);

}  // namespace daviderez::cli
