#pragma once
// For window tests: the child widget of a given type and object name,
//   auto* start = Child<QPushButton>(window, "bt_start");
// A missing child ends the test program with a message naming it, so a
// renamed control fails loudly instead of crashing on a null pointer.

#include <QWidget>

namespace daviderez::testing {

template <typename T>
T* Child(QWidget& window, const char* name) {
  T* child = window.findChild<T*>(name);
  if (child == nullptr) qFatal("no child %s", name);
  return child;
}

}  // namespace daviderez::testing
