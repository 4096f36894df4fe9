#include "display/gui/fixview_window.h"

#include <gtest/gtest.h>

#include <QFontInfo>
#include <QLabel>
#include <QScreen>
#include <QTest>
#include <memory>
#include <string>

#include "common/core/decimal_separator.h"
#include "common/core/testing/closed_port.h"
#include "common/qt/led_meter.h"
#include "display/client/position_client.h"
#include "display/gui/fixed_width_font.h"
#include "common/qt/testing/pinned_locale.h"

// Readable QStrings in failure messages.
inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

namespace display {
namespace {

constexpr char kWorkedLine[] = "200 123456 E8.12345 N50.12345 12 7";
const QColor kRed(Qt::red), kYellow(Qt::yellow), kLimeGreen(0x32, 0xCD, 0x32);

// The window over a client whose relay is not there; lines are fed to the
// client directly.
class FixviewWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(common::testing::ExpectPinnedLocale());
    ASSERT_NE(closed_port_.port(), 0) << closed_port_.error();
    PositionClient::Options options;
    options.decimal_separator = common::SystemDecimalSeparator();
    client_ = std::make_unique<PositionClient>(
        ViewerSettings{std::to_string(closed_port_.port()), "127.0.0.1"}, options);
    window_ = std::make_unique<FixviewWindow>(client_.get());
  }

  QLabel* Label(const char* name) {
    auto* label = window_->findChild<QLabel*>(name);
    if (label == nullptr) ADD_FAILURE() << "no label " << name;
    return label;
  }
  QString Text(const char* name) { return Label(name)->text(); }
  common::LedMeter* Meter() { return window_->findChild<common::LedMeter*>("lmNumSats"); }
  QLabel* Caption(const QString& text) {
    for (QLabel* label : window_->findChildren<QLabel*>()) {
      if (label->text() == text) return label;
    }
    ADD_FAILURE() << "no caption " << text.toStdString();
    return nullptr;
  }

  // Nothing listens there: the window's client tries it in vain.
  common::testing::ClosedPort closed_port_;
  std::unique_ptr<PositionClient> client_;
  std::unique_ptr<FixviewWindow> window_;
};

TEST_F(FixviewWindowTest, StartsWithItsCaptionsAndInitialTexts) {
  EXPECT_EQ(window_->windowTitle(), "Fixview");
  EXPECT_FALSE(window_->windowIcon().availableSizes().isEmpty()) << "the program icon is compiled in";
  EXPECT_TRUE(window_->windowFlags() & Qt::WindowStaysOnTopHint);
  EXPECT_FALSE(window_->windowFlags() & Qt::WindowMaximizeButtonHint);
  EXPECT_EQ(window_->minimumSize(), window_->maximumSize());
  EXPECT_GE(window_->width(), 151);
  EXPECT_GE(window_->height(), 147);

  const std::pair<const char*, const char*> initial[] = {
      {"lbPosE", "- --.--"}, {"lbPosN", "- --.--"}, {"lbSpeed", "0"},
      {"lbUtc", "000000"},   {"lbGpsState", "..."},
  };
  for (const auto& [name, text] : initial) {
    SCOPED_TRACE(name);
    EXPECT_EQ(Text(name), text);
  }
  EXPECT_EQ(Meter()->litSegments(), 0);
  for (const char* caption : {"SOG:", "UTC:", "State:"}) EXPECT_NE(Caption(caption), nullptr);
}

TEST_F(FixviewWindowTest, ValuesInABoldFixedWidthFontCaptionsNotBold) {
  for (const char* name : {"lbPosE", "lbPosN", "lbSpeed", "lbUtc"}) {
    SCOPED_TRACE(name);
    const QFont font = Label(name)->font();
    EXPECT_TRUE(font.bold());
    EXPECT_EQ(font.pixelSize(), 21);
    // Every character one width; QFontInfo::fixedPitch() is not asked, as it
    // denies that of some fixed-width families (Noto Sans Mono).
    EXPECT_TRUE(HasFixedAdvances(font)) << QFontInfo(font).family().toStdString();
    const QFontMetrics metrics(font);
    for (const QChar c : QString("W0.:'")) {
      EXPECT_EQ(metrics.horizontalAdvance(c), metrics.horizontalAdvance(QChar('i')))
          << QString(c).toStdString() << " in " << QFontInfo(font).family().toStdString();
    }
  }
  for (const char* caption : {"SOG:", "UTC:"}) {
    SCOPED_TRACE(caption);
    EXPECT_FALSE(Caption(caption)->font().bold());
    EXPECT_EQ(Caption(caption)->font().pixelSize(), 21);
  }
  EXPECT_FALSE(Label("lbGpsState")->font().bold());
}

TEST_F(FixviewWindowTest, PositionLineFillsLabelsAndSatelliteBar) {
  client_->ParseLine(kWorkedLine);
  EXPECT_EQ(Text("lbPosE"), QString::fromUtf8("E 08°07'24\""));
  EXPECT_EQ(Text("lbPosN"), QString::fromUtf8("N 50°07'24\""));
  EXPECT_EQ(Text("lbSpeed"), "12");
  EXPECT_EQ(Text("lbUtc"), "123456");
  // Seven segments: two red, two yellow, three lime green.
  ASSERT_EQ(Meter()->litSegments(), 7);
  const QColor lit[] = {kRed, kRed, kYellow, kYellow, kLimeGreen, kLimeGreen, kLimeGreen};
  for (int i = 0; i < 7; ++i) EXPECT_EQ(Meter()->segmentColour(i), lit[i]) << i;
  EXPECT_NE(Meter()->segmentColour(7), kLimeGreen);

  const std::pair<const char*, int> counts[] = {{"12", 10}, {"0", 0}, {"x", 0}, {"10", 10}};
  for (const auto& [count, segments] : counts) {
    SCOPED_TRACE(count);
    client_->ParseLine(std::string("200 123456 E8.12345 N50.12345 12 ") + count);
    EXPECT_EQ(Meter()->litSegments(), segments);
  }

  client_->ParseLine("101 Fixrelay 0.72 ready.");
  EXPECT_EQ(Text("lbPosE"), "- --.-----");
  EXPECT_EQ(Text("lbPosN"), "- --.-----");
  EXPECT_EQ(Text("lbSpeed"), "0");
  EXPECT_EQ(Text("lbUtc"), "000000");
  client_->ParseLine("250 123456 E8.12345 N50.12345 12 7");
  EXPECT_EQ(Text("lbPosE"), "Timeout");
  EXPECT_EQ(Text("lbUtc"), "");
}

// The longest position texts, a time without fraction and a four-digit speed
// fit their labels; a line from the wire is never taken for markup.
TEST_F(FixviewWindowTest, TextsAreNotClippedNorReadAsMarkup) {
  for (bool decimal : {false, true}) {
    if (client_->decimal_degrees() != decimal) client_->ToggleDecimalDegreesMode();
    client_->ParseLine("200 235959 W179.99999 S89.99999 1234 12");
    for (const char* name : {"lbPosE", "lbPosN", "lbSpeed", "lbUtc"}) {
      SCOPED_TRACE(std::string(name) + (decimal ? " decimal" : ""));
      QLabel* label = Label(name);
      EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()), label->width());
    }
  }
  QLabel* state = Label("lbGpsState");
  for (const char* text : kStateTexts) {
    SCOPED_TRACE(text);
    EXPECT_LE(state->fontMetrics().horizontalAdvance(QString::fromLatin1(text)), state->width());
  }
  client_->ParseLine("200 <b>1</b> E1 N1 <img&nbsp;src=x> 3");
  EXPECT_EQ(Label("lbUtc")->textFormat(), Qt::PlainText);
  EXPECT_EQ(Text("lbUtc"), "<b>1</b>");
}

// A receiver's time comes with up to three decimals; the label shows each
// form whole, in whatever digits, and the window keeps its fixed size.
TEST_F(FixviewWindowTest, ReceiverTimeWithDecimalsIsShownWhole) {
  window_->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
  const QSize size = window_->size();
  const char* const times[] = {
      "102131",     "102131.0",   "102131.00",  "102131.000",
      "235959.999", "888888.888", "000000.000", "111111.111",
  };
  QLabel* utc = Label("lbUtc");
  for (const char* time : times) {
    SCOPED_TRACE(time);
    client_->ParseLine(std::string("200 ") + time + " E8.12345 N50.12345 12 7");
    EXPECT_EQ(utc->text(), time);
    const int text_width = QFontMetrics(utc->font()).horizontalAdvance(utc->text());
    EXPECT_LE(text_width, utc->contentsRect().width())
        << "font " << QFontInfo(utc->font()).family().toStdString();
    EXPECT_EQ(window_->size(), size);
  }
}

// A double click on the background or a position label switches the format
// for the next position line; elsewhere it does nothing.
TEST_F(FixviewWindowTest, DoubleClickSwitchesTheFormatFromTheNextLineOn) {
  window_->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
  const QString point(QChar(common::testing::expected_decimal_separator));
  const QString dms = QString::fromUtf8("E 08°07'24\"");
  const QString decimal = "E  8" + point + QString::fromUtf8("12345°");

  struct ClickCase {
    const char* name;
    QWidget* target;
    QPoint at;  // inside the target; null: its middle
    bool switches;
  };
  const QPoint corner(window_->width() - 2, window_->height() - 2);
  ASSERT_EQ(window_->childAt(corner), nullptr) << "the corner is not background";
  const ClickCase cases[] = {
      {"background", window_.get(), corner, true},
      {"longitude", Label("lbPosE"), {}, true},
      {"latitude", Label("lbPosN"), {}, true},
      {"speed caption", Caption("SOG:"), {}, false},
      {"time", Label("lbUtc"), {}, false},
      {"satellite bar", Meter(), {}, false},
  };
  for (const ClickCase& c : cases) {
    SCOPED_TRACE(c.name);
    if (client_->decimal_degrees()) client_->ToggleDecimalDegreesMode();
    client_->ParseLine(kWorkedLine);
    const QPoint at = c.at.isNull() ? c.target->rect().center() : c.at;
    QTest::mouseDClick(c.target, Qt::LeftButton, {}, at);
    EXPECT_EQ(Text("lbPosE"), dms);  // unchanged until the next line
    client_->ParseLine(kWorkedLine);
    EXPECT_EQ(Text("lbPosE"), c.switches ? decimal : dms);
    if (c.switches) {
      EXPECT_EQ(Text("lbPosN"), "N 50" + point + QString::fromUtf8("12345°"));
      QTest::mouseDClick(c.target, Qt::LeftButton, {}, at);
      client_->ParseLine(kWorkedLine);
      EXPECT_EQ(Text("lbPosE"), dms);
    }
  }
}

// Showing the window starts the client; the state label follows it, and
// keeps its own text where the print mode would name the cause.
TEST_F(FixviewWindowTest, ShowingTheWindowStartsTheConnection) {
  EXPECT_EQ(client_->state_text(), "...");
  window_->show();
  EXPECT_TRUE(QTest::qWaitFor([&] { return Text("lbGpsState") == "connection closed"; }, 5000));
  EXPECT_EQ(client_->failure_text(), "connection refused");
  EXPECT_EQ(Text("lbGpsState"), "connection closed");
}

// At left 356, top 120 where the screen allows it, inside the screen where not.
TEST_F(FixviewWindowTest, OpensAtItsPlaceAndWithinTheScreen) {
  EXPECT_EQ(window_->pos(), QPoint(356, 120));
  const QRect available = window_->screen()->availableGeometry();
  window_->move(available.right() - 20, available.bottom() - 10);
  window_->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
  EXPECT_TRUE(available.contains(window_->frameGeometry()))
      << window_->frameGeometry().x() << "," << window_->frameGeometry().y();
}

// The value font is chosen by the widths of its characters. DejaVu's two
// families (fonts-dejavu-core, which scripts/install-deps installs) stand
// for a proportional system font and the fallback.
TEST(FixedWidthFontTest, FirstCandidateWhoseCharactersAreOneWidth) {
  QFont proportional(QStringLiteral("DejaVu Sans"));
  QFont mono(QStringLiteral("DejaVu Sans Mono"));
  for (QFont* font : {&proportional, &mono}) font->setPixelSize(21);
  ASSERT_EQ(QFontInfo(proportional).family(), "DejaVu Sans") << "fonts-dejavu-core is missing";
  ASSERT_EQ(QFontInfo(mono).family(), "DejaVu Sans Mono") << "fonts-dejavu-core is missing";
  EXPECT_FALSE(HasFixedAdvances(proportional));
  EXPECT_TRUE(HasFixedAdvances(mono));

  struct FontCase {
    const char* name;
    QList<QFont> candidates;
    QString family;
  };
  const FontCase cases[] = {
      {"a proportional system font falls back", {proportional, mono}, "DejaVu Sans Mono"},
      {"a fixed-width system font is kept", {mono, proportional}, "DejaVu Sans Mono"},
      {"with no fixed-width font, the first", {proportional}, "DejaVu Sans"},
  };
  for (const FontCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(QFontInfo(FirstFixedWidthFont(c.candidates)).family(), c.family);
  }

  // Whatever the machine's fixed font is, the value font has fixed advances,
  // in the size and weight asked for.
  for (bool bold : {false, true}) {
    const QFont font = FixedWidthFont(21, bold);
    EXPECT_TRUE(HasFixedAdvances(font)) << QFontInfo(font).family().toStdString();
    EXPECT_EQ(font.pixelSize(), 21);
    EXPECT_EQ(font.bold(), bold);
  }
}

}  // namespace
}  // namespace display
