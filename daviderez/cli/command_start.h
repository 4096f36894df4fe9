#pragma once
// How every batch command of the converter starts, and how it tells a file
// error: the command's options are parsed from its table and read into its
// settings in one call, and each error or warning line is
// "daviderez COMMAND: ...".

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "common/core/command_line.h"
#include "common/core/status.h"

namespace daviderez::cli {

// The command-line names every command file uses.
using common::CommandSpec;
using common::kExitFileError;
using common::kExitOk;
using common::OptionSpec;
using common::ParsedOptions;
using common::Status;
using common::StatusOr;

// A command's options and the settings its reader made of them; when
// `ended` is set the command is over and returns that exit code.
template <typename Settings>
struct StartedCommand {
  std::optional<int> ended;
  common::ParsedOptions options;
  Settings settings;
};

namespace internal {
template <typename T>
struct StatusOrValue;
template <typename T>
struct StatusOrValue<common::StatusOr<T>> {
  using type = T;
};
}  // namespace internal

// Parses `args` for `spec`, then makes the command's settings with `read`,
// a callable StatusOr<Settings>(const common::ParsedOptions&) whose
// InvalidArgument is a usage error. "--help" prints the usage and ends the
// command with kExitOk; a usage error is told (common::ReportUsageError)
// and ends it with kExitUsage; `read` is not called for either.
template <typename Read,
          typename Settings = typename internal::StatusOrValue<
              std::invoke_result_t<const Read&, const common::ParsedOptions&>>::type>
StartedCommand<Settings> StartCommand(const common::CommandSpec& spec,
                                      std::span<const std::string> args, const Read& read) {
  StartedCommand<Settings> started;
  std::optional<common::StatusOr<Settings>> settings;
  started.ended = common::StartCommand(spec, args, started.options, [&] {
    settings.emplace(read(std::as_const(started.options)));
    return settings->status();
  });
  if (!started.ended) started.settings = std::move(**settings);
  return started;
}

// Writes "daviderez COMMAND: MESSAGE" to standard error and returns
// common::kExitFileError, the exit code of a run that could not use a file.
int ReportFileError(std::string_view command, std::string_view message);

// The same line, without changing the exit code: a warning.
void ReportWarning(std::string_view command, std::string_view message);

}  // namespace daviderez::cli
