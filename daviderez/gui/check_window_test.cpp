#include "daviderez/gui/check_window.h"

#include <sys/stat.h>

#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>

#include <memory>

#include "common/core/testing/temp_folder.h"
#include "common/qt/led_meter.h"
#include "daviderez/gui/duplicate_choice_dialog.h"
#include "daviderez/gui/testing/answer_modal.h"
#include "daviderez/gui/testing/find_child.h"
#include "daviderez/gui/testing/run_to_end.h"

namespace daviderez {
namespace {

using common::testing::ReadBytes;
using common::testing::WriteBytes;
using testing::Child;
using testing::ModalAnswerer;
using testing::RunToEnd;

constexpr char kPair[] =
    "[A1]\r\nCellA=35700005940000\r\n\r\n[B2]\r\nCellA=35700005940000\r\n\r\n";

// A site whose three cells stand at one position and a site that stands
// twice: every conflict is a site paired with itself.
constexpr char kSelfPairs[] =
    "[CGN0133002]\r\nCellA=25691005646200\r\nCellB=25691005646200\r\nCellC=25691005646200\r\n\r\n"
    "[HAM0112302]\r\nCellA=35690505932000\r\nCellB=35694005932100\r\n\r\n"
    "[FRA0155120]\r\nCellA=34770005553000\r\n\r\n"
    "; the same site again, with corrected positions\r\n"
    "[HAM0112302]\r\nCellA=35690005932000\r\nCellB=35693005932200\r\nCellC=35691005931700\r\n";

// What the dialog showed for one conflict.
struct Question {
  QString message;
  QStringList options;
  int checked = 0;  // the radio button selected when it opened, 0 for none
};

// Answers each choice dialog with the next of `script`: a radio button to
// select (1 to 4, or 0 to leave the selection as it is) and how to close:
// "ok", "cancel" or "close" (the close box).
struct ScriptedAnswers {
  struct Step {
    int select;
    const char* close;
  };
  std::vector<Step> script;
  std::vector<Question> asked;

  void operator()(QWidget* modal) {
    auto* dialog = qobject_cast<DuplicateChoiceDialog*>(modal);
    QVERIFY(dialog != nullptr);
    Question question;
    question.message = Child<QLabel>(*dialog, "lb_message")->text();
    for (int i = 1; i <= 4; ++i) {
      auto* rb = Child<QRadioButton>(*dialog, qPrintable(QString("rb%1").arg(i)));
      question.options << rb->text();
      if (rb->isChecked()) question.checked = i;
    }
    asked.push_back(question);
    QVERIFY(asked.size() <= script.size());
    const Step step = script[asked.size() - 1];
    if (step.select > 0)
      Child<QRadioButton>(*dialog, qPrintable(QString("rb%1").arg(step.select)))->click();
    if (QString(step.close) == "ok") {
      Child<QPushButton>(*dialog, "Button1")->click();
    } else if (QString(step.close) == "cancel") {
      Child<QPushButton>(*dialog, "Button2")->click();
    } else {
      dialog->close();
    }
  }
};

}  // namespace

// Every case has a fresh folder for its list, a choice dialog and a check
// window asking it about the list that path_ names; the window is not shown.
class CheckWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void init() {
    folder_ = std::make_unique<common::testing::TempFolder>();
    dialog_ = std::make_unique<DuplicateChoiceDialog>();
    check_ = std::make_unique<CheckWindow>([this] { return path_; }, dialog_.get());
    path_.clear();
  }
  void cleanup() {
    check_.reset();
    dialog_.reset();
    folder_.reset();
  }

  // A site with three cells at one position and a site that stands twice:
  // each pair is told, with nothing to choose, and the list stays as it is
  // whatever was selected before.
  void TellsOfSitesInConflictWithThemselvesAndKeepsThem() {
    const std::string original = kSelfPairs;
    const QString path = UseList("trace_dozo221.log");
    WriteBytes(path.toStdString(), original);
    CheckWindow& check = *check_;
    DuplicateChoiceDialog& dialog = *dialog_;
    check.show();
    Child<QRadioButton>(dialog, "rb1")->setChecked(true);  // an earlier run's choice
    struct Shown {
      QString message;
      bool options_visible;
      bool cancel_visible;
      QString button;
    };
    std::vector<Shown> shown;
    ModalAnswerer answer([&](QWidget* modal) {
      auto* asked = qobject_cast<DuplicateChoiceDialog*>(modal);
      QVERIFY(asked != nullptr);
      bool options_visible = false;
      for (int i = 1; i <= 4; ++i)
        options_visible = options_visible ||
                          Child<QRadioButton>(*asked, qPrintable(QString("rb%1").arg(i)))->isVisible();
      shown.push_back({Child<QLabel>(*asked, "lb_message")->text(), options_visible,
                       Child<QPushButton>(*asked, "Button2")->isVisible(),
                       Child<QPushButton>(*asked, "Button1")->text()});
      Child<QPushButton>(*asked, "Button1")->click();
    });
    QVERIFY(RunToEnd(check, [&] { QTest::mouseClick(Child<QPushButton>(check, "bt_start"), Qt::LeftButton); }));

    const QString cells = "site CGN0133002: two cells share one position";
    const QString twice = "site HAM0112302 stands twice in the list";
    const QStringList expected{cells, cells, twice, twice, twice};
    QCOMPARE(static_cast<int>(shown.size()), expected.size());
    for (size_t i = 0; i < shown.size(); ++i) {
      QCOMPARE(shown[i].message, expected[static_cast<int>(i)]);
      QVERIFY(!shown[i].options_visible);
      QVERIFY(!shown[i].cancel_visible);
      QCOMPARE(shown[i].button, QString("go on"));
    }
    QCOMPARE(ReadBytes(path.toStdString()), original);
    // The run ends with the command line's summary.
    QCOMPARE(Child<QLabel>(check, "lb_action")->text(), "5 conflicts found; " + path + " unchanged.");

    // A pair of two sites afterwards offers the four options again, with the
    // earlier selection.
    dialog.SetQuestion({"A1", "B2"});
    QCOMPARE(Child<QPushButton>(dialog, "Button1")->text(), QString("OK"));
    QVERIFY(Child<QRadioButton>(dialog, "rb1")->isChecked());
    QCOMPARE(Child<QRadioButton>(dialog, "rb1")->text(), QString("keep A1, delete B2"));
  }

  void WaitsForTheUserWhenShown() {
    path_ = "./trace_dozo221.log";
    CheckWindow& check = *check_;
    DuplicateChoiceDialog& dialog = *dialog_;
    check.show();
    QCOMPARE(check.windowTitle(), QString("check data integrity"));
    QCOMPARE(Child<QLabel>(check, "lb_action")->text(), QString("waiting for user action"));
    QVERIFY(Child<QPushButton>(check, "bt_start")->isEnabled());
    QVERIFY(!Child<QPushButton>(check, "bt_continue")->isEnabled());
    QVERIFY(!Child<QPushButton>(check, "bt_cancel")->isEnabled());
    QCOMPARE(Child<QLabel>(check, "lb_file")->text(), QString("file: ./trace_dozo221.log"));
    auto* meter = Child<common::LedMeter>(check, "lm_progress");
    QCOMPARE(meter->segments(), 50);
    QCOMPARE(meter->maximum(), 100);
    QCOMPARE(meter->position(), 0);
    for (int zone = 1; zone <= 3; ++zone) QCOMPARE(meter->zoneColour(zone), QColor(Qt::yellow));
    QCOMPARE(dialog.windowTitle(), QString());
    QCOMPARE(Child<QPushButton>(dialog, "Button1")->text(), QString("OK"));
    QCOMPARE(Child<QPushButton>(dialog, "Button2")->text(), QString("Cancel"));
  }

  // X, Y and Z share one position: X with Y, then Y with Z, although Y was
  // deleted in the first answer; moving Z into Y then makes a new Y.
  void DrivesTheDialogThroughAConflictChain() {
    const QString path = UseList("trace_dozo221.log");
    WriteBytes(path.toStdString(),
               "[Z300]\r\nCellA=35700005940000\r\nCellB=35701005940100\r\n"
               "[X100]\r\nCellA=35700005940000\r\n"
               "[Y200]\r\nCellB=35700005940000\r\nCellC=35702005940200\r\n");
    CheckWindow& check = *check_;
    check.show();
    ScriptedAnswers script{{{1, "ok"}, {4, "ok"}}, {}};
    ModalAnswerer answer([&](QWidget* modal) { script(modal); });
    QVERIFY(RunToEnd(check, [&] { QTest::mouseClick(Child<QPushButton>(check, "bt_start"), Qt::LeftButton); }));

    QCOMPARE(static_cast<int>(script.asked.size()), 2);
    QCOMPARE(script.asked[0].message,
             QString("same coords found for different cells.\ncells are X100 and Y200"));
    QCOMPARE(script.asked[0].options,
             (QStringList{"keep X100, delete Y200", "keep Y200, delete X100",
                          "move data from X100 => Y200", "move data from Y200 => X100"}));
    QCOMPARE(script.asked[0].checked, 0);
    QCOMPARE(script.asked[1].message,
             QString("same coords found for different cells.\ncells are Y200 and Z300"));
    QCOMPARE(script.asked[1].options[3], QString("move data from Z300 => Y200"));
    QCOMPARE(script.asked[1].checked, 1);  // the selection persists

    // X100 as it stood; the new Y200 at the end, without an empty CellC.
    QCOMPARE(ReadBytes(path.toStdString()),
             "[X100]\r\nCellA=35700005940000\r\n"
             "[Y200]\r\nCellA=35700005940000\r\nCellB=35701005940100\r\n\r\n");
    QCOMPARE(Child<QLabel>(check, "lb_action")->text(), "2 conflicts found; " + path + " saved.");
    QVERIFY(!Child<QPushButton>(check, "bt_start")->isEnabled());
    auto* meter = Child<common::LedMeter>(check, "lm_progress");
    QCOMPARE(meter->maximum(), 4);  // five keys
    QCOMPARE(meter->litSegments(), 50);

    // Shown again, the window waits for the next start.
    check.hide();
    check.show();
    QVERIFY(Child<QPushButton>(check, "bt_start")->isEnabled());
    QCOMPARE(Child<QLabel>(check, "lb_action")->text(), QString("waiting for user action"));
  }

  // "Cancel", the close box, and "OK" with nothing selected give no choice;
  // the selection of an earlier run is still there in the next.
  void GivesNoChoiceUnlessAnOptionIsConfirmed_data() {
    QTest::addColumn<int>("select");
    QTest::addColumn<QString>("close");
    QTest::addColumn<QString>("saved");
    const QString both = kPair;
    QTest::newRow("OK with nothing selected") << 0 << "ok" << both;
    QTest::newRow("Cancel with an option selected") << 2 << "cancel" << both;
    QTest::newRow("close box with an option selected") << 2 << "close" << both;
    QTest::newRow("OK with option 2") << 2 << "ok"
                                      << QString("[B2]\r\nCellA=35700005940000\r\n\r\n");
  }
  void GivesNoChoiceUnlessAnOptionIsConfirmed() {
    QFETCH(int, select);
    QFETCH(QString, close);
    QFETCH(QString, saved);
    const QString path = UseList("sites.log");
    WriteBytes(path.toStdString(), kPair);
    CheckWindow& check = *check_;
    check.show();
    const QByteArray close_how = close.toLatin1();
    ScriptedAnswers script{{{select, close_how.constData()}}, {}};
    ModalAnswerer answer([&](QWidget* modal) { script(modal); });
    QVERIFY(RunToEnd(check, [&] { check.onStartClicked(); }));
    QCOMPARE(static_cast<int>(script.asked.size()), 1);
    QCOMPARE(QString::fromStdString(ReadBytes(path.toStdString())), saved);
  }

  void KeepsTheSelectionAcrossRuns() {
    const QString path = UseList("sites.log");
    CheckWindow& check = *check_;
    ScriptedAnswers script{{{1, "cancel"}, {0, "ok"}}, {}};
    ModalAnswerer answer([&](QWidget* modal) { script(modal); });
    for (int run = 0; run < 2; ++run) {
      WriteBytes(path.toStdString(), kPair);
      check.hide();
      check.show();
      QVERIFY(RunToEnd(check, [&] { check.onStartClicked(); }));
    }
    QCOMPARE(static_cast<int>(script.asked.size()), 2);
    QCOMPARE(script.asked[0].checked, 0);
    QCOMPARE(script.asked[1].checked, 1);
    QCOMPARE(ReadBytes(path.toStdString()), "[A1]\r\nCellA=35700005940000\r\n\r\n");
  }

  // The path is the one given when "start" is pressed, and it is shown.
  void ChecksThePathOfTheMomentStartIsPressed() {
    WriteBytes(folder_->File("first.log"), kPair);
    WriteBytes(folder_->File("Second.LOG"), kPair);
    UseList("first.log");
    CheckWindow& check = *check_;
    ScriptedAnswers script{{{1, "ok"}}, {}};
    ModalAnswerer answer([&](QWidget* modal) { script(modal); });
    check.show();
    const QString path = UseList("Second.LOG");
    QVERIFY(RunToEnd(check, [&] { check.onStartClicked(); }));
    QCOMPARE(ReadBytes(folder_->File("Second.LOG")), "[A1]\r\nCellA=35700005940000\r\n\r\n");
    QCOMPARE(ReadBytes(folder_->File("first.log")), kPair);
    QCOMPARE(Child<QLabel>(check, "lb_file")->toolTip(), path);
  }

  // A save that fails: the box names the file, the list is untouched, the
  // window stays at "saving data" with "start" disabled.
  void ReportsAFailedSaveAndKeepsTheList() {
    const QString path = UseList("trace_dozo221.log");
    const std::string original = "; my list\r\n" + std::string(kPair);
    WriteBytes(path.toStdString(), original);
    ::chmod(path.toLocal8Bit().constData(), 0444);
    CheckWindow& check = *check_;
    check.show();
    QString error;
    ScriptedAnswers script{{{1, "ok"}}, {}};
    ModalAnswerer answer([&](QWidget* modal) {
      if (auto* box = qobject_cast<QMessageBox*>(modal)) {
        error = box->text();
        box->accept();
      } else {
        script(modal);
      }
    });
    QVERIFY(RunToEnd(check, [&] { check.onStartClicked(); }));
    QCOMPARE(answer.count(), 2);
    QVERIFY2(error.contains(path), qPrintable(error));
    QCOMPARE(ReadBytes(path.toStdString()), original);
    QCOMPARE(Child<QLabel>(check, "lb_action")->text(), QString("saving data"));
    QVERIFY(!Child<QPushButton>(check, "bt_start")->isEnabled());
  }

 private:
  // Has the check window check `name` in the case's folder; its path.
  QString UseList(const char* name) {
    path_ = QString::fromStdString(folder_->File(name));
    return path_;
  }

  std::unique_ptr<common::testing::TempFolder> folder_;
  QString path_;
  std::unique_ptr<DuplicateChoiceDialog> dialog_;
  std::unique_ptr<CheckWindow> check_;
};

}  // namespace daviderez

QTEST_MAIN(daviderez::CheckWindowTest)
#include "check_window_test.moc"
