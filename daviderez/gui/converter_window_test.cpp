#include "daviderez/gui/converter_window.h"

#include <sys/stat.h>

#include <filesystem>
#include <memory>

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QtTest>

#include "common/core/testing/temp_folder.h"
#include "daviderez/gui/check_window.h"
#include "daviderez/gui/duplicate_choice_dialog.h"
#include "daviderez/gui/shorten_path.h"
#include "daviderez/gui/testing/answer_modal.h"
#include "daviderez/gui/testing/find_child.h"
#include "daviderez/gui/testing/message_boxes.h"
#include "daviderez/gui/testing/run_to_end.h"
#include "daviderez/gui/testing/sparse_track_log.h"

namespace daviderez {
namespace {

using common::testing::ReadBytes;
using common::testing::WriteBytes;
using testing::Child;
using testing::MessageBoxes;
using testing::ModalAnswerer;
using testing::RunToEnd;

// Three sites of one, two and three cells: six symbols in single-file mode.
constexpr char kThreeSites[] =
    "[HAM0112301]\r\nCellA=35661005935200\r\nCellB=35665005934800\r\nCellC=35663005935500\r\n"
    "[HAM0112302]\r\nCellA=35690505932000\r\nCellB=35694005932100\r\n"
    "[BER0145501]\r\nCellC=45950005821000\r\n";

}  // namespace

// Every case starts in a fresh working folder with a converter window,
// shown as at start-up; the check window is added where a case needs it.
class ConverterWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void init() {
    folder_ = std::make_unique<common::testing::TempFolder>();
    working_ = std::make_unique<common::testing::ScopedWorkingFolder>(folder_->path());
    window_ = std::make_unique<ConverterWindow>();
    window_->show();
  }
  void cleanup() {
    window_.reset();
    check_.reset();
    dialog_.reset();
    working_.reset();
    folder_.reset();
  }

  void ShowsTheDefaults() {
    ConverterWindow& window = *window_;
    QCOMPARE(window.windowTitle(), QString("Karvex"));
    auto* pages = window.findChild<QTabWidget*>();
    QVERIFY(pages != nullptr);
    QCOMPARE(pages->count(), 2);
    QCOMPARE(pages->tabText(0), QString("DOZO Vureruzu"));
    QCOMPARE(pages->tabText(1), QString("GPS -> Overlay"));
    QCOMPARE(pages->currentIndex(), 0);

    QStringList groups;
    for (QGroupBox* box : pages->widget(0)->findChildren<QGroupBox*>()) groups << box->title();
    QCOMPARE(groups, (QStringList{" files ", " options ", " color of mapmarkers ", " status "}));

    QCOMPARE(window.source_path(), QString("./trace_dozo221.log"));
    QCOMPARE(window.target_path(), QString("./viagovl.ovl"));
    QCOMPARE(Child<QLabel>(window, "lb_sourcefile")->text(), QString("./trace_dozo221.log"));
    QCOMPARE(Child<QLabel>(window, "lb_destfile")->text(), QString("./viagovl.ovl"));
    QCOMPARE(Child<QPushButton>(window, "bt_selectsource")->text(), QString("..."));
    QCOMPARE(Child<QPushButton>(window, "bt_selecttarget")->text(), QString("..."));

    auto* options = Child<QComboBox>(window, "ConvertOptions");
    QVERIFY(options->isEditable());
    QStringList modes;
    for (int i = 0; i < options->count(); ++i) modes << options->itemText(i);
    QCOMPARE(modes, (QStringList{"normal overlay, single file",
                                 "normal overlay, one file per Region",
                                 "detailed overlay, single file",
                                 "detailed overlay, one file per Region"}));
    QCOMPARE(options->currentIndex(), 0);
    QCOMPARE(options->currentText(), QString("normal overlay, single file"));
    auto* with_id = Child<QCheckBox>(window, "cbWithId");
    QCOMPARE(with_id->text(), QString("with ID"));
    QVERIFY(!with_id->isChecked());
    QCOMPARE(Child<QComboBox>(window, "colorselect")->currentIndex(), 0);
    QCOMPARE(Child<QLabel>(window, "lb_counter")->text(), QString("-"));
    auto* make = Child<QPushButton>(window, "bt_makeoverlay");
    QCOMPARE(make->text(), QString("make overlay file"));
    QVERIFY(make->isEnabled());
    QCOMPARE(Child<QPushButton>(window, "bt_integritycheck")->text(), QString("check source file"));
  }

  // The button's run on a small list: status text, overlay file, button back.
  void RunsTheConversionFromTheButton() {
    WriteBytes("trace_dozo221.log", kThreeSites);
    ConverterWindow& window = *window_;
    auto* make = Child<QPushButton>(window, "bt_makeoverlay");
    auto* counter = Child<QLabel>(window, "lb_counter");

    QSignalSpy finished(&window, &ConverterWindow::runFinished);
    QTest::mouseClick(make, Qt::LeftButton);
    // The click returns with the run under way.
    QVERIFY(!make->isEnabled());
    QVERIFY(window.conversion_lock().busy());
    QVERIFY(finished.wait(testing::kRunWaitMs));
    QCOMPARE(counter->text(), QString("3 objects converted."));
    QVERIFY(make->isEnabled());
    QVERIFY(!window.conversion_lock().busy());
    const std::string overlay = ReadBytes("viagovl.ovl");
    QVERIFY2(overlay.find("[Overlay]\r\nSymbols=6\r\n") != std::string::npos, overlay.c_str());
  }

  // A click during a run, on the disabled button or through the handler,
  // starts nothing: the target gets the symbols of one run only.
  void RefusesASecondRunWhileOneRuns() {
    WriteBytes("trace_dozo221.log", kThreeSites);
    ConverterWindow& window = *window_;
    auto* make = Child<QPushButton>(window, "bt_makeoverlay");
    QVERIFY(RunToEnd(window, [&] {
      window.onMakeOverlayClicked();
      QVERIFY(window.conversion_lock().busy());
      QTest::mouseClick(make, Qt::LeftButton);
      window.onMakeOverlayClicked();
    }));
    QVERIFY(ReadBytes("viagovl.ovl").find("Symbols=6\r\n") != std::string::npos);
    QVERIFY(ReadBytes("viagovl.ovl").find("[Symbol 7]") == std::string::npos);
  }

  // While the other page's conversion holds the lock, this page's button is
  // disabled and its handler does nothing; afterwards it works again.
  void WaitsForTheOtherPagesConversion() {
    WriteBytes("trace_dozo221.log", kThreeSites);
    ConverterWindow& window = *window_;
    auto* make = Child<QPushButton>(window, "bt_makeoverlay");
    QVERIFY(window.conversion_lock().TryAcquire());
    QVERIFY(!make->isEnabled());
    window.onMakeOverlayClicked();
    QVERIFY(!window.running());
    QVERIFY(!std::filesystem::exists("viagovl.ovl"));
    QCOMPARE(Child<QLabel>(window, "lb_counter")->text(), QString("-"));
    window.conversion_lock().Release();
    QVERIFY(make->isEnabled());
    QVERIFY(RunToEnd(window, [&] { window.onMakeOverlayClicked(); }));
    QVERIFY(std::filesystem::exists("viagovl.ovl"));
  }

  // A read-only target: the error box names the file and the reason, the
  // file stays as it was and the button is enabled again.
  void ShowsTheErrorOnAnUnwritableTarget() {
    WriteBytes("trace_dozo221.log", kThreeSites);
    const std::string old_overlay = "; hand-made\r\n[Symbol 1]\r\nTyp=6\r\n[Overlay]\r\nSymbols=1\r\n";
    WriteBytes("viagovl.ovl", old_overlay);
    ::chmod("viagovl.ovl", 0444);
    ConverterWindow& window = *window_;
    bool enabled_while_shown = true;
    auto* make = Child<QPushButton>(window, "bt_makeoverlay");
    MessageBoxes boxes([&] { enabled_while_shown = make->isEnabled(); });
    QVERIFY(RunToEnd(window, [&] { QTest::mouseClick(make, Qt::LeftButton); }));
    QCOMPARE(boxes.count(), 1);
    QCOMPARE(boxes.last().icon, QMessageBox::Critical);
    const QString text = boxes.last().text;
    QVERIFY2(text.contains("./viagovl.ovl") && text.contains("read-only"), qPrintable(text));
    QVERIFY(!enabled_while_shown);
    QVERIFY(make->isEnabled());
    QCOMPARE(ReadBytes("viagovl.ovl"), old_overlay);
  }

  // A file of the folder that is no INI text is left as it is, and a
  // warning box names it after the run.
  void WarnsOfFilesTheRecountLeftAsTheyAre() {
    WriteBytes("trace_dozo221.log", kThreeSites);
    const std::string binary("OVL2\0\1[Symbol 1]\r\n", 18);
    WriteBytes("from-viewer.ovl", binary);
    ConverterWindow& window = *window_;
    MessageBoxes boxes;
    QVERIFY(RunToEnd(window, [&] { window.onMakeOverlayClicked(); }));
    QCOMPARE(boxes.count(), 1);
    QCOMPARE(boxes.last().icon, QMessageBox::Warning);
    const QString text = boxes.last().text;
    QVERIFY2(text.contains("./from-viewer.ovl") && text.contains("NUL"), qPrintable(text));
    QCOMPARE(ReadBytes("from-viewer.ovl"), binary);
    QCOMPARE(Child<QLabel>(window, "lb_counter")->text(), QString("3 objects converted."));
  }

  // A list that is not there is named in the status line, without a box,
  // and nothing is written; a list that is no text gets the error box.
  void NamesAMissingListAndWritesNothing() {
    ConverterWindow& window = *window_;
    {
      MessageBoxes boxes;
      QVERIFY(RunToEnd(window, [&] { window.onMakeOverlayClicked(); }));
      QCOMPARE(boxes.count(), 0);
    }
    auto* counter = Child<QLabel>(window, "lb_counter");
    QCOMPARE(counter->text(), QString("list not found:\ntrace_dozo221.log"));
    QCOMPARE(counter->toolTip(), QString("./trace_dozo221.log"));
    QVERIFY(std::filesystem::is_empty(folder_->path()));

    const std::string program("\x7f" "ELF\2\1\1\0[A]\r\n", 12);
    WriteBytes("trace_dozo221.log", program);
    MessageBoxes boxes;
    QVERIFY(RunToEnd(window, [&] { window.onMakeOverlayClicked(); }));
    QCOMPARE(boxes.count(), 1);
    QVERIFY2(boxes.last().text.contains("not an INI text file"), qPrintable(boxes.last().text));
    QCOMPARE(ReadBytes("trace_dozo221.log"), program);
    QVERIFY(!std::filesystem::exists("viagovl.ovl"));
  }

  // Cell values that are not two 7-digit numbers are counted in the status
  // line and listed in its tool tip; the conversion is as always.
  void CountsUnclearCellValues() {
    WriteBytes("trace_dozo221.log",
               "[BER0145502]\r\nCellA=4597300 5822800\r\nCellB=4597700 5822600\r\n");
    ConverterWindow& window = *window_;
    QVERIFY(RunToEnd(window, [&] { window.onMakeOverlayClicked(); }));
    auto* counter = Child<QLabel>(window, "lb_counter");
    QCOMPARE(counter->text(),
             QString("1 objects converted.\n2 cell values unclear (see warnings)."));
    QVERIFY2(counter->toolTip().startsWith("site BER0145502, CellA=4597300 5822800: not two "
                                           "7-digit numbers"),
             qPrintable(counter->toolTip()));
    QVERIFY(ReadBytes("viagovl.ovl").find("[Overlay]\r\nSymbols=2\r\n") != std::string::npos);
  }

  // The dialog's path is kept as chosen, capitals included; cancelling
  // changes nothing.
  void KeepsTheChosenPathAsItIs() {
    const QString chosen = QString::fromStdString(folder_->File("Sites_HAM_2024.LOG"));
    WriteBytes(chosen.toStdString(), kThreeSites);
    ConverterWindow& window = *window_;
    bool accept = true;
    ModalAnswerer answer([&](QWidget* modal) {
      auto* dialog = qobject_cast<QFileDialog*>(modal);
      QVERIFY(dialog != nullptr);
      if (accept) {
        // Typed into the name field, which has the focus as it does once the
        // dialog is active (selectFile() leaves a focused field alone, and
        // a loaded machine activated the dialog before this ran).
        auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
        if (name == nullptr) {
          dialog->reject();
          QFAIL("the file dialog has no name field");
        }
        dialog->activateWindow();
        name->setFocus();
        QApplication::processEvents();
        if (!name->hasFocus()) {
          dialog->reject();
          QFAIL("the file dialog's name field did not take the focus");
        }
        name->setText(chosen);
        static_cast<QDialog*>(dialog)->accept();
      } else {
        dialog->reject();
      }
    });
    window.onSelectSourceClicked();
    QCOMPARE(window.source_path(), chosen);
    QCOMPARE(Child<QLabel>(window, "lb_sourcefile")->text(), ShortenPath(chosen));
    QCOMPARE(window.target_path(), QString("./viagovl.ovl"));

    accept = false;
    window.onSelectTargetClicked();
    window.onSelectSourceClicked();
    QCOMPARE(answer.count(), 3);
    QCOMPARE(window.source_path(), chosen);
    QCOMPARE(window.target_path(), QString("./viagovl.ovl"));
    QCOMPARE(Child<QLabel>(window, "lb_destfile")->text(), QString("./viagovl.ovl"));
  }

  // The check rewrites the list that a cell-site run reads, and neither
  // blocks the event loop: the two must never overlap, either way round.
  void CheckAndConversionNeverRunTogether() {
    const std::string pair =
        "[A1]\r\nCellA=35700005940000\r\n\r\n[B2]\r\nCellA=35700005940000\r\n\r\n";
    WriteBytes("trace_dozo221.log", pair);
    ConverterWindow& window = *window_;
    CheckWindow& check = AddCheckWindow();
    check.show();
    auto* start = Child<QPushButton>(check, "bt_start");
    auto* make = Child<QPushButton>(window, "bt_makeoverlay");
    bool make_enabled_during_check = true;
    ModalAnswerer answer([&](QWidget* modal) {
      auto* choice = qobject_cast<DuplicateChoiceDialog*>(modal);
      QVERIFY(choice != nullptr);
      make_enabled_during_check = make->isEnabled();
      window.onMakeOverlayClicked();  // refused: the check holds the lock
      Child<QRadioButton>(*choice, "rb1")->click();
      Child<QPushButton>(*choice, "Button1")->click();
    });

    // A conversion runs: "start" is disabled and a start is refused.
    QVERIFY(window.conversion_lock().TryAcquire());
    QVERIFY(!start->isEnabled());
    check.onStartClicked();
    QVERIFY(!check.running());
    QCOMPARE(answer.count(), 0);
    QCOMPARE(ReadBytes("trace_dozo221.log"), pair);
    window.conversion_lock().Release();
    QVERIFY(start->isEnabled());

    // The check runs: the conversion's button is disabled and a start refused.
    QVERIFY(RunToEnd(check, [&] { check.onStartClicked(); }));
    QCOMPARE(answer.count(), 1);
    QVERIFY(!make_enabled_during_check);
    QVERIFY(!std::filesystem::exists("viagovl.ovl"));
    QCOMPARE(ReadBytes("trace_dozo221.log"), std::string("[A1]\r\nCellA=35700005940000\r\n\r\n"));
    QVERIFY(!window.conversion_lock().busy());
    QVERIFY(make->isEnabled());
    QVERIFY(!start->isEnabled());  // until the window is shown again
  }

  // Closing the window during a run of either page stops the run at its
  // next record and closes the window once the run has ended. The files
  // stay as they were, with no temporary file left, and the status says so.
  void ClosingDuringARunStopsItFirst_data() {
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("stopped");
    QTest::addColumn<QString>("output");
    QTest::newRow("cell-site run") << 0 << "bt_makeoverlay" << "lb_counter"
                                   << "stopped:\nnothing written" << "viagovl.ovl";
    QTest::newRow("track run") << 1 << "bt_startgps2ovl" << "lb_numobjs"
                               << "stopped: 0 files complete" << "P1 - 26202 - 01.ovl";
  }
  void ClosingDuringARunStopsItFirst() {
    QFETCH(int, page);
    QFETCH(QString, start);
    QFETCH(QString, status);
    QFETCH(QString, stopped);
    QFETCH(QString, output);
    // Long runs, so that the close comes while they go on.
    std::string sites;
    for (int k = 0; k < 20000; ++k)
      sites += "[HAM" + std::to_string(1000000 + k) + "]\r\nCellA=35661005935200\r\n";
    WriteBytes("trace_dozo221.log", sites);
    WriteBytes("trace_covsm.log", testing::SparseTrackLog(1000000, 1000));
    const std::string old_overlay = "[Symbol 1]\r\nTyp=6\r\n\r\n[Overlay]\r\nSymbols=1\r\n\r\n";
    WriteBytes(output.toStdString(), old_overlay);
    ConverterWindow& window = *window_;
    window.findChild<QTabWidget*>()->setCurrentIndex(page);
    Child<QSpinBox>(window, "se_maxpointsinovl")->setValue(0);

    Child<QPushButton>(window, qPrintable(start))->click();
    QVERIFY(window.conversion_lock().busy());
    QVERIFY(!window.close());
    QVERIFY(window.isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(!window.isVisible(), testing::kRunWaitMs);
    QCOMPARE(Child<QLabel>(window, qPrintable(status))->text(), stopped);
    QVERIFY(!window.conversion_lock().busy());
    QCOMPARE(ReadBytes(output.toStdString()), old_overlay);
    int files = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder_->path())) ++files;
    QCOMPARE(files, 3);
  }

  // Three sites at one position: the first answer deletes one of them, and
  // at the second question a window is closed. The check stops, saves
  // nothing, and a closed main window closes once the check has ended.
  void ClosingDuringACheckStopsItAndSavesNothing_data() {
    QTest::addColumn<bool>("close_main");
    QTest::newRow("check window closed") << false;
    QTest::newRow("main window closed") << true;
  }
  void ClosingDuringACheckStopsItAndSavesNothing() {
    QFETCH(bool, close_main);
    const std::string three = "[A1]\r\nCellA=35700005940000\r\n\r\n[B2]\r\nCellA=35700005940000\r\n\r\n"
                              "[C3]\r\nCellA=35700005940000\r\n\r\n";
    WriteBytes("trace_dozo221.log", three);
    ConverterWindow& window = *window_;
    CheckWindow& check = AddCheckWindow();
    check.show();
    ModalAnswerer answer([&](QWidget* modal) {
      auto* choice = qobject_cast<DuplicateChoiceDialog*>(modal);
      QVERIFY(choice != nullptr);
      if (answer.count() == 2) {
        if (close_main) {
          QVERIFY(!window.close());  // waits for the check
        } else {
          QVERIFY(check.close());
        }
      }
      Child<QRadioButton>(*choice, "rb1")->click();
      Child<QPushButton>(*choice, "Button1")->click();
    });
    QVERIFY(RunToEnd(check, [&] { check.onStartClicked(); }));
    QCOMPARE(answer.count(), 2);
    QCOMPARE(ReadBytes("trace_dozo221.log"), three);
    QCOMPARE(Child<QLabel>(check, "lb_action")->text(), QString("stopped: list unchanged"));
    QVERIFY(!window.conversion_lock().busy());
    QCOMPARE(window.isVisible(), !close_main);
    QCOMPARE(check.isVisible(), close_main);
  }

  void ShowsTheCheckWindowBesideIt() {
    ConverterWindow& window = *window_;
    CheckWindow& check = AddCheckWindow();
    QVERIFY(!check.isVisible());
    QTest::mouseClick(Child<QPushButton>(window, "bt_integritycheck"), Qt::LeftButton);
    QVERIFY(check.isVisible());
    QCOMPARE(check.windowModality(), Qt::NonModal);
    QCOMPARE(QApplication::activeModalWidget(), nullptr);
    QCOMPARE(check.windowTitle(), QString("check data integrity"));
  }

 private:
  // The check window and its choice dialog, wired to the window as the
  // converter wires them; not shown.
  CheckWindow& AddCheckWindow() {
    dialog_ = std::make_unique<DuplicateChoiceDialog>();
    check_ = std::make_unique<CheckWindow>([this] { return window_->source_path(); }, dialog_.get());
    window_->SetCheckWindow(check_.get());
    return *check_;
  }

  std::unique_ptr<common::testing::TempFolder> folder_;
  std::unique_ptr<common::testing::ScopedWorkingFolder> working_;
  std::unique_ptr<DuplicateChoiceDialog> dialog_;
  std::unique_ptr<CheckWindow> check_;
  std::unique_ptr<ConverterWindow> window_;
};

}  // namespace daviderez

QTEST_MAIN(daviderez::ConverterWindowTest)
#include "converter_window_test.moc"
