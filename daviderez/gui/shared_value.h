#pragma once
// A value that one thread replaces while another takes copies of it: a
// window's setting that its run on a worker thread reads as it goes.
//
// Set and Get may be called from any thread; a Get sees the value of the
// last Set before it, or the initial value. Not copyable.

#include <mutex>
#include <utility>

namespace daviderez {

template <typename T>
class SharedValue {
 public:
  explicit SharedValue(T value = T()) : value_(std::move(value)) {}
  SharedValue(const SharedValue&) = delete;
  SharedValue& operator=(const SharedValue&) = delete;

  void Set(T value) {
    std::lock_guard lock(mutex_);
    value_ = std::move(value);
  }
  T Get() const {
    std::lock_guard lock(mutex_);
    return value_;
  }

 private:
  mutable std::mutex mutex_;
  T value_;
};

}  // namespace daviderez
