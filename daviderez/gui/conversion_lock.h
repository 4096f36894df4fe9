#pragma once
// Keeps the converter's runs apart: the check rewrites the cell-site list
// that a conversion reads, and two runs could write the same overlay file,
// while every run goes on on a worker thread with the windows live. So one
// run at a time: each start in every window acquires the lock for its run
// and releases it once the run's result is shown; while it is held, every
// window disables its own start button (busyChanged tells them). Used on
// the windows' thread only.

#include <QObject>

namespace daviderez {

class ConversionLock : public QObject {
  Q_OBJECT

 public:
  explicit ConversionLock(QObject* parent = nullptr) : QObject(parent) {}

  // True and held when no run was going on; false otherwise.
  bool TryAcquire() {
    if (busy_) return false;
    busy_ = true;
    emit busyChanged(true);
    return true;
  }
  void Release() {
    if (!busy_) return;
    busy_ = false;
    emit busyChanged(false);
  }
  bool busy() const { return busy_; }

 signals:
  void busyChanged(bool busy);

 private:
  bool busy_ = false;
};

}  // namespace daviderez
