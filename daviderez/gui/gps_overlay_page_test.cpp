// The "GPS -> Overlay" page on the offscreen platform: its start-up state,
// the border order rule, schemes and data sources, the colour menu, and runs
// from the button, which go on while the page's event loop turns.

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QTimer>
#include <QtTest>

#include <filesystem>
#include <memory>

#include "common/core/testing/temp_folder.h"
#include "daviderez/gui/colour_popup.h"
#include "daviderez/gui/colour_swatch.h"
#include "daviderez/gui/coverage_window.h"
#include "daviderez/gui/gps_overlay_page.h"
#include "daviderez/gui/testing/message_boxes.h"
#include "daviderez/gui/testing/run_to_end.h"
#include "daviderez/gui/testing/sparse_track_log.h"

using daviderez::ColourSwatch;
using daviderez::ConversionLock;
using daviderez::GpsOverlayPage;
using daviderez::testing::MessageBoxes;
using daviderez::testing::RunToEnd;

namespace {

// The six sliders are found by object name, tb1 first, so the page's object names are part of what
// these tests depend on. The values are positive magnitudes: an RxLev border of -80 reads as 80.
QList<int> Borders(GpsOverlayPage& page) {
  QList<int> values;
  for (int k = 1; k <= 6; ++k) values << page.findChild<QSlider*>(QString("tb%1").arg(k))->value();
  return values;
}

// Reads the texts as displayed, sign included, so that a bar moved without its label being updated
// shows up as a difference between the two lists.
QStringList BorderLabels(GpsOverlayPage& page) {
  QStringList texts;
  for (int k = 1; k <= 6; ++k) texts << page.findChild<QLabel*>(QString("lb_tb%1").arg(k))->text();
  return texts;
}

// There are seven swatches for six borders because the borders cut the value range into seven
// classes: lb_cl1 colours values beyond tb1, and lb_cl7 those below tb6.
QList<int> SwatchCodes(GpsOverlayPage& page) {
  QList<int> codes;
  for (int k = 1; k <= 7; ++k) codes << page.findChild<ColourSwatch*>(QString("lb_cl%1").arg(k))->code();
  return codes;
}

// A red (RxLev 45) dot and a blue one (70) 100 m east of it.
constexpr char kTwoDots[] =
    "P1 0 x E10,1000 N53,5 x x 26202 45 3\r\n"
    "P1 0 x E10,1015 N53,5 x x 26202 70 3\r\n";

// Each record lies 0.000001 degrees east of the one before, so every dot has its own position.
// With the default rest, RxLev 75 falls between the start-up borders 80 and 74, the second class,
// whose colour code is 6.
std::string LogOf(int records, const char* rest = "x x 26202 75 3") {
  std::string log;
  for (int i = 0; i < records; ++i)
    log += "P1 0 x E10," + std::to_string(100000 + i) + " N53,5 " + rest + "\r\n";
  return log;
}

}  // namespace

// Qt Test calls init and cleanup around every test function and every data row, so no row sees the
// controls or files of another. Only lock_ is carried over between them.
class GpsOverlayPageTest : public QObject {
  Q_OBJECT

 private slots:
  // The order matters: the folder must exist before it becomes the working folder. Runs look for
  // ./trace_covsm.log and write their files relative to it.
  void init() {
    folder_ = std::make_unique<common::testing::TempFolder>();
    working_ = std::make_unique<common::testing::ScopedWorkingFolder>(folder_->path());
    page_ = std::make_unique<GpsOverlayPage>(lock_);
  }
  // Undone in reverse: the page goes first, while its working folder still stands, and the folder
  // goes only after the working folder has been left. This also runs after a test that failed
  // halfway.
  void cleanup() {
    page_.reset();
    working_.reset();
    folder_.reset();
  }

  // The labels are read once before the page is shown, because their "..." is replaced as soon as
  // the start-up sequence applies a scheme.
  void startUpState() {
    GpsOverlayPage& page = *page_;
    QCOMPARE(BorderLabels(page), QStringList({"...", "...", "...", "...", "...", "..."}));
    page.show();  // runs the start-up sequence
    QCOMPARE(Borders(page), QList<int>({80, 74, 68, 62, 56, 50}));
    QCOMPARE(BorderLabels(page), QStringList({"-80", "-74", "-68", "-62", "-56", "-50"}));
    QCOMPARE(SwatchCodes(page), QList<int>({5, 6, 3, 9, 2, 4, 1}));
    QCOMPARE(page.findChild<ColourSwatch*>("lb_cl1")->palette().color(QPalette::Window), QColor(Qt::black));
    QCOMPARE(page.findChild<ColourSwatch*>("lb_cl7")->palette().color(QPalette::Window), QColor(Qt::red));
    auto* schemes = page.findChild<QComboBox*>("cb_colsetselect");
    QCOMPARE(schemes->count(), 4);
    QCOMPARE(schemes->currentText(), QString("Kolm, 6dB, 80..50"));
    QCOMPARE(schemes->itemText(3), QString("only values < -80"));
    QVERIFY(!schemes->isEditable());
    auto* tb1 = page.findChild<QSlider*>("tb1");
    QCOMPARE(tb1->minimum(), 40);
    QCOMPARE(tb1->maximum(), 110);
    // Inverted, the bar has its larger magnitudes, the weaker levels, at the end where a slider
    // normally has its minimum.
    QVERIFY(tb1->invertedAppearance());
    QVERIFY(page.findChild<QRadioButton*>("rb_userxl")->isChecked());
    QVERIFY(!page.findChild<QRadioButton*>("rb_useta")->isEnabled());
    QCOMPARE(page.findChild<QRadioButton*>("rb_useta")->text(), QString("TAdv"));

    // The two inputs expected to be disabled are those behind an "activate" box that starts
    // unchecked; symbol size and symbol limit have no such box and can be used at once.
    struct Spin {
      const char* name;
      int minimum, maximum, value;
      bool enabled;
    } spins[] = {{"se_hysteresis", 0, 10, 3, false},  {"se_filter", 0, 50, 18, false},
                 {"se_dotsize", 1, 40, 16, true},     {"se_maxpointsinovl", 0, 9999, 500, true}};
    for (const Spin& spin : spins) {
      auto* box = page.findChild<QSpinBox*>(spin.name);
      QVERIFY2(box != nullptr, spin.name);
      QCOMPARE(box->minimum(), spin.minimum);
      QCOMPARE(box->maximum(), spin.maximum);
      QCOMPARE(box->value(), spin.value);
      QCOMPARE(box->isEnabled(), spin.enabled);
    }
    auto* networks = page.findChild<QComboBox*>("cb_netfilter");
    // Being editable, the list also takes a network code that is not among its four entries.
    QVERIFY(networks->isEditable());
    QVERIFY(!networks->isEnabled());
    QCOMPARE(networks->count(), 4);
    QCOMPARE(networks->itemText(0), QString("26201"));
    QCOMPARE(networks->currentText(), QString());
    for (const char* box : {"cb_hysteresis", "cb_posfilter", "cb_mncfilter"}) {
      QCOMPARE(page.findChild<QCheckBox*>(box)->text(), QString("activate"));
      QVERIFY(!page.findChild<QCheckBox*>(box)->isChecked());
    }
    // This placeholder stands until a run reports symbols / files. The tests of running
    // conversions take any other text as a sign that progress has been shown.
    QCOMPARE(page.findChild<QLabel*>("lb_numobjs")->text(), QString("xxxx / x"));
    QCOMPARE(page.findChild<QPushButton*>("bt_startgps2ovl")->text(), QString("convert..."));
    QVERIFY(page.findChild<QPushButton*>("bt_startgps2ovl")->isEnabled());
  }

  void activateBoxesEnableTheirInputs() {
    page_->ApplyStartupState();
    struct Pair {
      const char* box;
      const char* input;
    } pairs[] = {{"cb_hysteresis", "se_hysteresis"}, {"cb_posfilter", "se_filter"},
                 {"cb_mncfilter", "cb_netfilter"}};
    for (const Pair& pair : pairs) {
      auto* box = page_->findChild<QCheckBox*>(pair.box);
      auto* input = page_->findChild<QWidget*>(pair.input);
      // The first click checks the box and the second unchecks it, so both directions are tested
      // and each pair ends as it started.
      box->click();
      QVERIFY2(input->isEnabled(), pair.input);
      box->click();
      QVERIFY2(!input->isEnabled(), pair.input);
    }
  }

  // The rows pin down one invariant: borders never rise from tb1 to tb6. A bar raised past
  // lower-numbered ones pulls them up with it, while a bar lowered past its next neighbour stops
  // at that neighbour's value instead of pushing it down.
  void borderOrderRule_data() {
    QTest::addColumn<int>("bar");
    QTest::addColumn<int>("value");
    QTest::addColumn<QList<int>>("borders");
    QTest::newRow("tb3 above tb2 takes tb2 along") << 3 << 77 << QList<int>({80, 77, 77, 62, 56, 50});
    QTest::newRow("tb3 above tb1 takes both") << 3 << 90 << QList<int>({90, 90, 90, 62, 56, 50});
    QTest::newRow("tb3 below tb4 goes back to tb4") << 3 << 60 << QList<int>({80, 74, 62, 62, 56, 50});
    QTest::newRow("tb6 to the top of the range") << 6 << 110 << QList<int>({110, 110, 110, 110, 110, 110});
    QTest::newRow("tb1 below tb2") << 1 << 40 << QList<int>({74, 74, 68, 62, 56, 50});
    // Two rules act in turn: the slider cuts 500 to its maximum of 110, and tb1, at 80, is then
    // pulled up to 110 as well.
    QTest::newRow("clamped into the range") << 2 << 500 << QList<int>({110, 110, 68, 62, 56, 50});
    QTest::newRow("a bar moved within its room") << 4 << 65 << QList<int>({80, 74, 68, 65, 56, 50});
  }
  void borderOrderRule() {
    QFETCH(int, bar);
    QFETCH(int, value);
    QFETCH(QList<int>, borders);
    page_->ApplyStartupState();
    // The borders are compared straight after this call, with no turn of the event loop, so the
    // page has to correct them while the value change is being signalled.
    page_->findChild<QSlider*>(QString("tb%1").arg(bar))->setValue(value);
    QCOMPARE(Borders(*page_), borders);
    // Checked for all six bars, since the labels of bars that were pulled along must change too,
    // not just that of the bar moved.
    QStringList labels;
    for (int border : borders) labels << QString("-%1").arg(border);
    QCOMPARE(BorderLabels(*page_), labels);
  }

  // RxQual borders are 6 down to 1 in both RxQual rows and carry no minus sign, while the colours
  // still come from the scheme. The scheme therefore sets the borders only for RxLev.
  void schemesAndDataSources_data() {
    QTest::addColumn<int>("scheme");
    QTest::addColumn<bool>("rxqual");
    QTest::addColumn<QList<int>>("borders");
    QTest::addColumn<QStringList>("labels");
    QTest::addColumn<QList<int>>("codes");
    QTest::newRow("second scheme, RxLev") << 1 << false << QList<int>({86, 80, 74, 68, 62, 56})
                                          << QStringList({"-86", "-80", "-74", "-68", "-62", "-56"})
                                          << QList<int>({5, 9, 3, 8, 1, 4, 2});
    QTest::newRow("third scheme, RxLev") << 2 << false << QList<int>({100, 90, 80, 70, 60, 50})
                                         << QStringList({"-100", "-90", "-80", "-70", "-60", "-50"})
                                         << QList<int>({5, 9, 3, 8, 1, 4, 2});
    QTest::newRow("first scheme, RxQual") << 0 << true << QList<int>({6, 5, 4, 3, 2, 1})
                                          << QStringList({"6", "5", "4", "3", "2", "1"})
                                          << QList<int>({5, 6, 3, 9, 2, 4, 1});
    QTest::newRow("below -80 only, RxQual") << 3 << true << QList<int>({6, 5, 4, 3, 2, 1})
                                            << QStringList({"6", "5", "4", "3", "2", "1"})
                                            << QList<int>({1, 8, 3, 0, 0, 0, 0});
  }
  void schemesAndDataSources() {
    QFETCH(int, scheme);
    QFETCH(bool, rxqual);
    QFETCH(QList<int>, borders);
    QFETCH(QStringList, labels);
    QFETCH(QList<int>, codes);
    page_->ApplyStartupState();
    // Hand-made borders and colours are replaced by the scheme's.
    page_->findChild<QSlider*>("tb6")->setValue(70);
    page_->findChild<ColourSwatch*>("lb_cl1")->SetCode(8);
    // The source is switched before the scheme is chosen. In the row "first scheme, RxQual" the
    // index is already 0, so choosing it signals no change, and the click on the source must
    // itself replace the hand-made borders and colours.
    if (rxqual) page_->findChild<QRadioButton*>("rb_userxq")->click();
    page_->findChild<QComboBox*>("cb_colsetselect")->setCurrentIndex(scheme);
    QCOMPARE(Borders(*page_), borders);
    QCOMPARE(BorderLabels(*page_), labels);
    QCOMPARE(SwatchCodes(*page_), codes);
    auto* tb1 = page_->findChild<QSlider*>("tb1");
    QCOMPARE(tb1->maximum(), rxqual ? 7 : 110);
    // Switching the source back re-applies the chosen scheme to the new range.
    page_->findChild<QRadioButton*>(rxqual ? "rb_userxl" : "rb_userxq")->click();
    // After the switch the range is that of the other source: 40 to 110 for RxLev, 0 to 7 for
    // RxQual.
    QCOMPARE(tb1->minimum(), rxqual ? 40 : 0);
    // The first border after the switch: a row that began with RxQual now shows the scheme's RxLev
    // border, 80 for index 0 and 100 for index 3, and a row that began with RxLev shows 6.
    QCOMPARE(Borders(*page_).first(), rxqual ? (scheme == 0 ? 80 : scheme == 1 ? 86 : 100) : 6);
    QCOMPARE(SwatchCodes(*page_), codes);
  }

  void swatchRecolouredFromTheMenu() {
    page_->ApplyStartupState();
    page_->show();
    auto* menu = page_->findChild<daviderez::ColourPopup*>("pm_colors");
    QVERIFY(menu != nullptr);
    QStringList names;
    QList<int> codes;
    for (QAction* action : menu->actions()) {
      names << action->objectName();
      codes << action->data().toInt();
    }
    QCOMPARE(names, QStringList({"mi1", "mi2", "mi3", "mi4", "mi5", "mi6", "mi7", "mi8", "mi9"}));
    // The entry number is not the colour code: 7 is left out, so mi7 carries 8, mi8 carries 9 and
    // mi9 carries 0. The code has to be read from the action's data.
    QCOMPARE(codes, QList<int>({1, 2, 3, 4, 5, 6, 8, 9, 0}));
    // The text is blank because the entry is recognised by its painted bar, which the image check
    // below looks at.
    QCOMPARE(menu->actions().first()->text(), QString("       "));

    // The second pick, code 0, has no colour of its own: the swatch takes the window colour of
    // menus and so looks unfilled.
    auto* swatch = page_->findChild<ColourSwatch*>("lb_cl3");
    struct Pick {
      const char* entry;
      int code;
      QColor colour;
    } picks[] = {{"mi7", 8, QColor(Qt::magenta)},
                 {"mi9", 0, QApplication::palette("QMenu").color(QPalette::Window)}};
    for (const Pick& pick : picks) {
      // The context menu event is sent to the swatch directly, so the test doesn't depend on how
      // the platform turns a right click into one.
      QContextMenuEvent right_click(QContextMenuEvent::Mouse, QPoint(2, 2), swatch->mapToGlobal(QPoint(2, 2)));
      QApplication::sendEvent(swatch, &right_click);
      QTRY_VERIFY(menu->isVisible());
      // The entries are drawn as colour bars.
      QImage image = menu->grab().toImage();
      QRect first = menu->actionGeometry(menu->actions().first());
      QCOMPARE(image.pixelColor(first.center()), QColor(Qt::red));
      // Red in the middle and black beside the left edge: the bar is drawn with a dark edge around
      // its colour.
      QCOMPARE(image.pixelColor(first.left() + 1, first.center().y()), QColor(Qt::black));
      menu->findChild<QAction*>(pick.entry)->trigger();
      // Triggering an action from code does not close its menu. Left open, it would satisfy the
      // visibility check of the next pass without the right click having worked.
      menu->hide();
      QCOMPARE(swatch->code(), pick.code);
      QCOMPARE(swatch->palette().color(QPalette::Window), pick.colour);
    }
    // Only the third swatch differs from the start-up scheme, which shows that the menu recoloured
    // the swatch it was opened on and no other.
    QCOMPARE(SwatchCodes(*page_), QList<int>({5, 6, 0, 9, 2, 4, 1}));
  }

  void runFromTheButton() {
    common::testing::WriteBytes("trace_covsm.log", LogOf(5, "x x 26202 75 3 note"));
    page_->ApplyStartupState();
    // Each record with a note gives two symbols, a dot and a text, so five records make 10. At
    // four per file they fill files of 4, 4 and 2, hence "10 / 3" below.
    page_->findChild<QSpinBox*>("se_maxpointsinovl")->setValue(4);
    page_->findChild<QSpinBox*>("se_dotsize")->setValue(9);
    QVERIFY(RunToEnd(*page_, [&] { page_->findChild<QPushButton*>("bt_startgps2ovl")->click(); }));
    QCOMPARE(page_->findChild<QLabel*>("lb_numobjs")->text(), QString("10 / 3"));
    QVERIFY(page_->findChild<QPushButton*>("bt_startgps2ovl")->isEnabled());
    QVERIFY(!lock_.busy());
    for (const char* name : {"P1 - 26202 - 01.ovl", "P1 - 26202 - 02.ovl", "P1 - 26202 - 03.ovl"})
      QVERIFY2(std::filesystem::exists(name), name);
    std::string first = common::testing::ReadBytes("P1 - 26202 - 01.ovl");
    QVERIFY(first.find("Width=9\r\nHeight=9\r\nCol=6\r\n") != std::string::npos);
    // The text symbol stands beside its dot, not on it: the first record lies at 10.100000, 53.5,
    // and its note is placed 0.001 degrees east and 0.0005 north.
    QVERIFY(first.find("XKoord=10.101000\r\nYKoord=53.500500\r\nText=note") != std::string::npos);
  }

  // A control the run reads per record, changed once the run shows
  // progress: the file has the old value's text before the new one's.
  void controlsChangedDuringARunApplyFromTheNextRecord_data() {
    QTest::addColumn<QString>("control");
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("after");
    QTest::newRow("swatch recoloured") << "lb_cl2" << 9 << "Col=6\r\n" << "Col=9\r\n";
    QTest::newRow("symbol size") << "se_dotsize" << 5 << "Width=16\r\n" << "Width=5\r\n";
  }
  void controlsChangedDuringARunApplyFromTheNextRecord() {
    QFETCH(QString, control);
    QFETCH(int, value);
    QFETCH(QString, before);
    QFETCH(QString, after);
    // The log is long so that the run is still going when the timer below changes the control.
    common::testing::WriteBytes("trace_covsm.log", LogOf(300000));
    page_->ApplyStartupState();
    // With a limit of 0 the symbols are not split over several files, so the old and the new value
    // end up in the same file and their order can be compared.
    page_->findChild<QSpinBox*>("se_maxpointsinovl")->setValue(0);
    auto* status = page_->findChild<QLabel*>("lb_numobjs");
    QString status_seen;
    bool button_enabled = true;
    // At the first turn of the event loop after the run has shown progress.
    QTimer watch;
    // A timer with interval 0 fires each time the event loop has dealt with its waiting events, so
    // the change comes soon after the first progress is shown.
    watch.setInterval(0);
    connect(&watch, &QTimer::timeout, [&] {
      if (!page_->running() || status->text() == "xxxx / x") return;
      // Stopped before the change, so that the control is changed once and the status recorded is
      // the one from that moment.
      watch.stop();
      status_seen = status->text();
      button_enabled = page_->findChild<QPushButton*>("bt_startgps2ovl")->isEnabled();
      // The control's type picks the branch: a spin box name finds no ColourSwatch, the pointer is
      // null and the value goes to the spin box instead.
      if (auto* swatch = page_->findChild<ColourSwatch*>(control)) {
        swatch->SetCode(value);
      } else {
        page_->findChild<QSpinBox*>(control)->setValue(value);
      }
    });
    watch.start();
    QVERIFY(RunToEnd(*page_, [&] { page_->findChild<QPushButton*>("bt_startgps2ovl")->click(); }));
    QVERIFY2(status_seen.endsWith(" / 1"), qPrintable(status_seen));
    // Any count but the final one shows that the change was made while records were still to come.
    QVERIFY(status_seen != "300000 / 1");
    QVERIFY(!button_enabled);
    const std::string text = common::testing::ReadBytes("P1 - 26202 - 01.ovl");
    const size_t old_at = text.find(before.toStdString());
    const size_t new_at = text.find(after.toStdString());
    // Both searches must be checked before they are compared: npos is the largest size_t, so a
    // missing new value would otherwise pass as coming after the old one.
    QVERIFY(old_at != std::string::npos);
    QVERIFY(new_at != std::string::npos);
    QVERIFY(old_at < new_at);
    QCOMPARE(status->text(), QString("300000 / 1"));
  }

  // The page's event loop turns while a run of a million records goes on:
  // a timer fires, and the run is seen under way with its progress shown.
  void eventLoopTurnsDuringAMillionRecordRun() {
    // Of the million records only 1000 become symbols, so the run is long to read while the
    // overlay stays small enough to check.
    common::testing::WriteBytes("trace_covsm.log", daviderez::testing::SparseTrackLog(1000000, 1000));
    page_->ApplyStartupState();
    page_->findChild<QSpinBox*>("se_maxpointsinovl")->setValue(0);
    auto* status = page_->findChild<QLabel*>("lb_numobjs");
    auto* button = page_->findChild<QPushButton*>("bt_startgps2ovl");
    int ticks = 0;
    int ticks_during_run = 0;
    QStringList progress_seen;
    QTimer timer;
    timer.setInterval(1);
    connect(&timer, &QTimer::timeout, [&] {
      ++ticks;
      if (!page_->running()) return;
      ++ticks_during_run;
      // A failure here leaves only the lambda, not the test function, but Qt Test still counts the
      // test as failed.
      QVERIFY(!button->isEnabled());
      if (status->text() != "xxxx / x" && !progress_seen.contains(status->text()))
        progress_seen << status->text();
    });
    timer.start();
    QVERIFY(RunToEnd(*page_, [&] { button->click(); }));
    timer.stop();
    QVERIFY2(ticks_during_run > 0, qPrintable(QString("%1 ticks, none during the run").arg(ticks)));
    // Progress shown during the run, before its end.
    QVERIFY2(!progress_seen.isEmpty(), "no progress shown during the run");
    // The first progress text must differ from the final one; otherwise the status might have been
    // filled in only as the run ended.
    QVERIFY2(progress_seen.first() != "1000 / 1", qPrintable(progress_seen.join(", ")));
    QCOMPARE(status->text(), QString("1000 / 1"));
    QVERIFY(button->isEnabled());
    QVERIFY(!lock_.busy());
    const std::string text = common::testing::ReadBytes("P1 - 26202 - 01.ovl");
    QVERIFY(text.find("XKoord=10.100000\r\n") != std::string::npos);
    QVERIFY(text.find("XKoord=10.100999\r\n") != std::string::npos);
    // Symbols are numbered from 1, so the last of 1000 is number 1000 and there must be no 1001.
    // The count in the [Overlay] section has to agree.
    QVERIFY(text.find("[Symbol 1000]") != std::string::npos);
    QVERIFY(text.find("[Symbol 1001]") == std::string::npos);
    QVERIFY(text.find("[Overlay]\r\nSymbols=1000\r\n") != std::string::npos);
  }

  // Each works on the last run that converted: disabled before one, and
  // again after a run that found no log.
  void afterRunButtonsWaitForARunThatConverted_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("text");
    QTest::newRow("show picture") << "bt_showpicture" << "show picture";
    QTest::newRow("report") << "bt_report" << "report";
    QTest::newRow("export") << "bt_export" << "export...";
  }
  void afterRunButtonsWaitForARunThatConverted() {
    QFETCH(QString, button);
    QFETCH(QString, text);
    auto* after_run = page_->findChild<QPushButton*>(button);
    QVERIFY(after_run != nullptr);
    QCOMPARE(after_run->text(), text);
    QVERIFY(!after_run->isEnabled());
    QVERIFY(Convert(kTwoDots));
    QVERIFY(after_run->isEnabled());

    // Without its log the second run converts nothing, and the result of the first must then no
    // longer be offered.
    std::filesystem::remove("trace_covsm.log");
    // Set up before the run starts, since the message box appears as part of showing the run's
    // result.
    MessageBoxes boxes;
    QVERIFY(RunToEnd(*page_, [&] { page_->findChild<QPushButton*>("bt_startgps2ovl")->click(); }));
    QCOMPARE(boxes.count(), 1);
    QVERIFY(!after_run->isEnabled());
  }

  void showPictureAfterARunThatConverted() {
    // A red (RxLev 45) dot with a note, a blue one (70) 100 m east, and a
    // cyan one (65) whose position is no number.
    QVERIFY(Convert("P1 0 x E10,1000 N53,5 x x 26202 45 3 n\r\n"
                    "P1 0 x E10,1015 N53,5 x x 26202 70 3\r\n"
                    "P1 0 x E10,1x N53,5 x x 26202 65 3\r\n"));
    page_->findChild<QPushButton*>("bt_showpicture")->click();
    daviderez::CoverageWindow* window = page_->coverage_window();
    QVERIFY(window != nullptr);
    QVERIFY(window->isVisible());
    // In this format every pixel reads as opaque, so pixel() can be compared with colours written
    // as 0xFF followed by red, green and blue.
    const QImage picture = window->picture().convertToFormat(QImage::Format_RGB32);
    QCOMPARE(picture.size(), QSize(1600, 1200));
    // The map shows red and blue dots, and no cyan one: that record has no
    // position (the legend's swatch is cyan, so only the map is searched).
    auto count = [&](QRgb colour) {
      int pixels = 0;
      for (int y = 100; y < 1000; y += 1)
        for (int x = 200; x < 1150; x += 1) pixels += picture.pixel(x, y) == colour;
      return pixels;
    };
    // With the start-up borders, 45 is below 50 and takes the seventh colour, red; 70 lies between
    // 74 and 68 and takes the third, blue; 65 lies between 68 and 62 and would be cyan, the
    // fourth.
    QVERIFY(count(0xFFFF0000) > 0);
    QVERIFY(count(0xFF0000FF) > 0);
    QCOMPARE(count(0xFF00FFFF), 0);
  }

  void reportAfterARunThatConverted() {
    QVERIFY(Convert(kTwoDots));
    auto* report = page_->findChild<QPushButton*>("bt_report");
    // The report is written on the same worker as a conversion, so the test waits for it in the
    // same way.
    QVERIFY(RunToEnd(*page_, [&] { report->click(); }));
    QVERIFY(report->isEnabled());
    // The page stands beside the log, named after it.
    const std::string page = common::testing::ReadBytes("trace_covsm - report.html");
    QVERIFY(page.starts_with("<!DOCTYPE html>"));
    // The picture is embedded in the page as base64 data, so the report needs no image file beside
    // it.
    QVERIFY(page.find("data:image/png;base64,") != std::string::npos);
    QCOMPARE(page_->findChild<QLabel*>("lb_numobjs")->text(),
             QStringLiteral("report: trace_covsm - report.html"));
  }

  // The GeoPackage of the run just made, beside its log, with the points
  // that run drew and its default style; a second click replaces it.
  void exportAfterARunThatConverted() {
    QVERIFY(Convert("P1 0 x E10,1000 N53,5 x x 26202 45 3\r\n"
                    "P1 0 x E10,1015 N53,5 x x 26202 70 3 note\r\n"));
    auto* button = page_->findChild<QPushButton*>("bt_export");
    for (int click = 0; click < 2; ++click) {
      QVERIFY(RunToEnd(*page_, [&] { button->click(); }));
      QVERIFY(button->isEnabled());
      QCOMPARE(page_->findChild<QLabel*>("lb_numobjs")->text(), QStringLiteral("export: trace_covsm.gpkg"));
      // An SQLite file with both points and the style row.
      const std::string file = common::testing::ReadBytes("trace_covsm.gpkg");
      // The length is given because the SQLite header's 16th byte is a zero: built from the
      // literal alone, the string would end before it and that byte would go unchecked.
      QVERIFY(file.starts_with(std::string("SQLite format 3\0", 16)));
      // SQLite keeps text uncompressed in its pages, so the style, the overlay file name and the
      // note can be found by searching the raw bytes.
      QVERIFY(file.find("categorizedSymbol") != std::string::npos);
      QVERIFY(file.find("P1 - 26202 - 01.ovl") != std::string::npos);
      QVERIFY(file.find("note") != std::string::npos);
    }
  }

  void missingLogShowsTheMessage() {
    page_->ApplyStartupState();
    MessageBoxes boxes;
    QVERIFY(RunToEnd(*page_, [&] { page_->findChild<QPushButton*>("bt_startgps2ovl")->click(); }));
    QCOMPARE(boxes.count(), 1);
    QCOMPARE(boxes.last().text, QString("Nothing to do. No input file found."));
    QCOMPARE(boxes.last().informative_text, QString("Looked for: ./trace_covsm.log"));
    QCOMPARE(boxes.last().caption, QString("ERROR: No input data"));
    QCOMPARE(boxes.last().icon, QMessageBox::Critical);
    QVERIFY(boxes.last().on_top);
    QCOMPARE(page_->findChild<QLabel*>("lb_numobjs")->text(), QString("xxxx / x"));
    QVERIFY(page_->findChild<QPushButton*>("bt_startgps2ovl")->isEnabled());
    // A run without input must leave nothing behind, not even an empty overlay file.
    QVERIFY(std::filesystem::is_empty("."));
  }

  // Numbered files of the same name above those written are named after
  // the run; nothing is deleted.
  void warnsOfFilesAnEarlierRunLeft() {
    common::testing::WriteBytes("trace_covsm.log", LogOf(2));
    // Two records fit into file 01, so 02 and 03 of the same name are left over and get reported.
    // The P2 file has a higher number too but belongs to another name, so it must not appear in
    // the warning.
    for (const char* name : {"P1 - 26202 - 02.ovl", "P1 - 26202 - 03.ovl", "P2 - 26202 - 04.ovl"})
      common::testing::WriteBytes(name, "old\r\n");
    page_->ApplyStartupState();
    MessageBoxes boxes;
    QVERIFY(RunToEnd(*page_, [&] { page_->findChild<QPushButton*>("bt_startgps2ovl")->click(); }));
    QCOMPARE(boxes.count(), 1);
    QCOMPARE(boxes.last().icon, QMessageBox::Warning);
    QCOMPARE(boxes.last().text, QString("Left by an earlier run, not written now:\n"
                                 "P1 - 26202 - 02.ovl\nP1 - 26202 - 03.ovl"));
    QCOMPARE(common::testing::ReadBytes("P1 - 26202 - 03.ovl"), std::string("old\r\n"));
  }

  void otherConversionRunningBlocksTheButton() {
    common::testing::WriteBytes("trace_covsm.log", LogOf(1));
    page_->ApplyStartupState();
    auto* button = page_->findChild<QPushButton*>("bt_startgps2ovl");
    // The test itself takes the lock here and so plays the part of another conversion. The button
    // must follow the lock at once, without a turn of the event loop.
    QVERIFY(lock_.TryAcquire());
    QVERIFY(!button->isEnabled());
    // Called directly because a disabled button ignores clicks; the handler has to refuse by
    // itself while the lock is held.
    page_->onStartGpsToOverlayClicked();
    QVERIFY(!page_->running());
    QVERIFY(!std::filesystem::exists("P1 - 26202 - 01.ovl"));
    lock_.Release();
    QVERIFY(button->isEnabled());
  }

 private:
  // Writes `log` as the measurement log and has the page, in its start-up
  // state, convert it; false when the run did not end.
  bool Convert(const std::string& log) {
    common::testing::WriteBytes("trace_covsm.log", log);
    page_->ApplyStartupState();
    return RunToEnd(*page_, [&] { page_->findChild<QPushButton*>("bt_startgps2ovl")->click(); });
  }

  // Declared before the page so that it outlives it, as the page keeps a reference. The same lock
  // serves every test, so each must leave it released: while it is held, the next page's button
  // stays disabled.
  ConversionLock lock_;
  std::unique_ptr<common::testing::TempFolder> folder_;
  std::unique_ptr<common::testing::ScopedWorkingFolder> working_;
  std::unique_ptr<GpsOverlayPage> page_;
};

// Supplies a main that creates the QApplication the widgets need. The .moc file is included below
// because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_MAIN(GpsOverlayPageTest)
#include "gps_overlay_page_test.moc"
