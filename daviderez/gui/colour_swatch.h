#pragma once
// A class swatch: a small label whose tag is an overlay colour code and
// whose background shows that code's screen colour. A right click asks for
// the colour menu.

#include <QLabel>

namespace daviderez {

class ColourSwatch : public QLabel {
  Q_OBJECT

 public:
  explicit ColourSwatch(QWidget* parent = nullptr);

  int code() const { return code_; }
  // Shows `colour_code`; codeChanged follows when it differs from the last.
  void SetCode(int colour_code);

 signals:
  void codeChanged(int colour_code);
  void colourMenuRequested(ColourSwatch* swatch, const QPoint& global_position);

 protected:
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  int code_ = 0;
};

}  // namespace daviderez
