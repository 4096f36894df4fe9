#pragma once
// The outcome of an operation that can fail on a file or on its input.
//
// A Status is either ok or carries a kind and a message meant for the user.
// File errors name the file and the reason, e.g.
//   "Cannot write file ./viagovl.ovl: Permission denied",
// and keep the reason apart too ("Permission denied"), for a program that
// words the error its own way.

#include <cassert>
#include <cstring>
#include <optional>
#include <string>
#include <utility>

namespace common {

class Status {
 public:
  enum class Kind { kOk, kIoError, kNotFound, kInvalidArgument };

  Status() = default;
  static Status Ok() { return Status(); }
  static Status IoError(std::string message) {
    return Status(Kind::kIoError, std::move(message));
  }
  // An input the user named is not there.
  static Status NotFound(std::string message) {
    return Status(Kind::kNotFound, std::move(message));
  }
  static Status InvalidArgument(std::string message) {
    return Status(Kind::kInvalidArgument, std::move(message));
  }
  // An I/O error on `path`: "<action> <path>: <reason>".
  static Status FileError(const std::string& action, const std::string& path,
                          const std::string& reason) {
    Status status = IoError(action + " " + path + ": " + reason);
    status.reason_ = reason;
    return status;
  }

  // A value the user gave is refused: "<value>: <reason>", with the reason
  // kept apart as for a FileError.
  static Status Refused(const std::string& value, const std::string& reason) {
    Status status = InvalidArgument(value + ": " + reason);
    status.reason_ = reason;
    return status;
  }

  bool ok() const { return kind_ == Kind::kOk; }
  Kind kind() const { return kind_; }
  const std::string& message() const { return message_; }
  // The reason a FileError or Refused was made with ("Permission
  // denied"); for any other Status its message.
  const std::string& reason() const { return reason_.empty() ? message_ : reason_; }

 private:
  Status(Kind kind, std::string message) : kind_(kind), message_(std::move(message)) {}

  Kind kind_ = Kind::kOk;
  std::string message_;
  std::string reason_;
};

// A value, or the Status that tells why there is none.
//   StatusOr<RelayOptions> options = ParseRelayArguments(args);
//   if (!options.ok()) return Report(options.status());
//   Use(*options);
template <typename T>
class StatusOr {
 public:
  StatusOr(T value) : value_(std::move(value)) {}  // NOLINT: a value converts
  // REQUIRES: `status` is not ok.
  StatusOr(Status status) : status_(std::move(status)) { assert(!status_.ok()); }  // NOLINT

  bool ok() const { return status_.ok(); }
  const Status& status() const { return status_; }
  // REQUIRES: ok().
  const T& operator*() const { return *value_; }
  T& operator*() { return *value_; }
  const T* operator->() const { return &*value_; }
  T* operator->() { return &*value_; }

 private:
  Status status_;
  std::optional<T> value_;
};

// The system's text for an errno value, for the reason of a FileError:
// "No such file or directory".
inline std::string ErrnoText(int error) { return std::strerror(error); }

}  // namespace common
