// The command lines of fixrelay, fixview, gps_probe and daviderez that a
// user gets wrong, run through the real programs: settings files that cannot
// be used, stray words, numbers out of range, usage errors, a window without
// a display, and the print mode naming why it could not connect. Every case
// says its exit code and a piece of its message; none may create or change
// a file.

#include <signal.h>

#include <gtest/gtest.h>

#include <QProcess>
#include <QTest>
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "common/core/testing/closed_port.h"
#include "common/core/testing/temp_folder.h"
#include "common/qt/testing/pinned_locale.h"

namespace {

using common::testing::ClosedPort;
using common::testing::ReadBytes;
using common::testing::TempFolder;
using common::testing::WriteBytes;

// Limits each single wait, not a whole case: a run that waits for its start, its message and its
// end can take three times this before it has failed.
constexpr int kWaitMs = 10000;  // only reached when a test fails

// Every file below `folder` with its bytes; folders as "name/".
std::map<std::string, std::string> Snapshot(const std::filesystem::path& folder) {
  // Keyed by name and sorted, so two snapshots compare equal whatever order the file system lists
  // its entries in. Only names and bytes count: a file written again with the same bytes is no
  // change here.
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    // Relative to `folder`, with the names of subfolders kept: plain stays "plain", and a file x
    // in folder.ini would be "folder.ini/x".
    const std::string name = entry.path().lexically_relative(folder).string();
    if (entry.is_directory()) {
      // The slash keeps a folder apart from an empty file of the same name, which would also have
      // "" as its value. Recording folders at all lets a newly made empty one show up as a
      // difference.
      files[name + "/"] = "";
    } else {
      files[name] = ReadBytes(entry.path().string());
    }
  }
  return files;
}

// Puts `folder` in place of each "@" in a copy of `text`. Arguments and expected messages go
// through it, since the temporary path is known only at run time. A caller may pass any path: the
// --help cases pass that of a file.
std::string Replaced(std::string text, const std::string& folder) {
  // The search goes on behind the inserted path, so an "@" within the path itself is left alone;
  // starting over at `at` could replace it without end. With "/t" as the folder, "@/a @" becomes
  // "/t/a @", the next search starts at 2 and finds the "@" at 5, and the result is "/t/a /t".
  for (size_t at = text.find('@'); at != std::string::npos; at = text.find('@', at + folder.size())) {
    text.replace(at, 1, folder);
  }
  return text;
}

// GoogleTest makes a new fixture for each TEST_F, so every test starts with its own folder and
// these files. The cases within one test share them, so a case that left something behind would
// change the start of the next one.
class CommandLinesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure in a called function only leaves that function. The macro makes it leave
    // SetUp as well, and GoogleTest then skips the test body.
    ASSERT_NO_FATAL_FAILURE(common::testing::ExpectPinnedLocale());
    // The name ends like that of a settings file, so only its being a folder can make the programs
    // refuse it.
    std::filesystem::create_directory(folder_.File("folder.ini"));
    // The length has to be given: built from the literal alone, the string would end before the
    // NUL, after the 8 bytes of "[gpsd]\r\n". The NUL and the two bytes behind it make 11.
    WriteBytes(folder_.File("binary.ini"), std::string("[gpsd]\r\n\0\x01\x02", 11));
    // Its first line looks like a setting, but no section stands above it; the message expected
    // for this file names just that.
    WriteBytes(folder_.File("notes.txt"), "comport=3\r\nthis is no INI file\r\n");
    // The file itself can be used as settings: the window case gives it to the relay and expects
    // to get as far as the missing display.
    WriteBytes(folder_.File("plain"), "[gpsd]\r\n");  // plain/x.ini runs through a file
    // Has to come before the port is written into refused.ini. Without a port the refused
    // connection cannot be staged, so the test ends here with the helper's own reason.
    ASSERT_NE(closed_.port(), 0) << closed_.error();
    // Port and address are both valid, so the viewer gets past its settings and fails only at
    // connecting. The case "nothing listens" relies on that, and so does the viewer's window case.
    WriteBytes(folder_.File("refused.ini"),
               "[monitor]\r\nusegps_port=" + std::to_string(closed_.port()) +
                   "\r\nusegps_addr=127.0.0.1\r\n");
    // ".invalid" is never resolved (RFC 6761); the case runs in a network
    // of its own, where no name server can be asked.
    WriteBytes(folder_.File("nohost.ini"),
               "[monitor]\r\nusegps_port=2947\r\nusegps_addr=relay.invalid\r\n");
    // A whole number, but past 65535, the largest TCP port.
    WriteBytes(folder_.File("noport.ini"), "[monitor]\r\nusegps_port=99999\r\n");
    // The blank makes this neither a host name nor an address, and the port is left out so that
    // the address is the only mistake.
    WriteBytes(folder_.File("noaddress.ini"), "[monitor]\r\nusegps_addr=gps laptop\r\n");
  }

  // The ground on which a case is played: its path takes the place of "@", the programs run with
  // it as working folder, and Snapshot compares its content before and after.
  TempFolder folder_;
  // Has to live as long as the programs run: its port stays taken, and a connection to a port that
  // is bound but not listening is refused at once.
  ClosedPort closed_;  // bound and not listening while the cases run
};

// Filled by position. The two flags come last and are false unless given, so most cases stop at
// the message; "nothing listens" adds one true and "no such host" adds two.
struct CommandCase {
  const char* name;
  const char* program;
  QStringList args;  // "@" stands for the test's folder
  // For a case with `until_printed` this is the code after SIGTERM. It is 0 there, so the program
  // has to catch the signal and end by itself instead of being killed by it.
  int exit_code;
  const char* message;  // in standard error; with `until_printed` in standard output
  // The program runs on until stopped: it is ended by SIGTERM once the
  // message is printed.
  bool until_printed = false;
  // Runs in a network namespace with nothing but an empty loopback.
  bool private_network = false;
};

// The private network holds no route past the loopback: a name lookup
// there cannot reach a name server, and fails at once.
TEST(PrivateNetworkTest, HasNoRouteButTheLoopback) {
  QProcess routes;
  // The first argument is the command to run inside the namespace. "table all" lists the routes of
  // every table and not just the main one, and "-o" keeps each route on one line, which the split
  // below needs.
  routes.start(IN_PRIVATE_NETWORK, {"ip", "-o", "route", "show", "table", "all"});
  ASSERT_TRUE(routes.waitForFinished(kWaitMs));
  ASSERT_EQ(routes.exitCode(), 0) << routes.readAllStandardError().toStdString();
  // Without trimmed() the newline at the end would give an empty last entry, which names no device
  // and would fail the check below.
  const QList<QByteArray> lines = routes.readAllStandardOutput().trimmed().split('\n');
  ASSERT_FALSE(lines.isEmpty());
  for (const QByteArray& line : lines) {
    // The blanks around the name matter: without the last one, a device such as lowpan0 would pass
    // for lo.
    EXPECT_TRUE(line.contains(" dev lo ")) << line.toStdString();
  }
}

// Runs `program` with `args` in `folder` without a display; gives its exit
// code, standard output and standard error.
struct Finished {
  // Stays -1 when the program did not start, did not end in time or was ended by a signal. No case
  // expects -1, so each of these fails the comparison of the exit code.
  int exit_code = -1;
  std::string output;
  std::string errors;
};
// For programs that end by themselves: it blocks until the end and reads both outputs afterwards.
// The print mode runs on until stopped, so the last test drives its own QProcess.
Finished RunWithoutDisplay(const char* program, const QStringList& args,
                           const std::string& folder) {
  QProcess process;
  // setProcessEnvironment replaces the whole environment, so it begins as a copy of the test's own
  // and loses only the display variables.
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  // QT_QPA_PLATFORM goes too: a value such as "offscreen" would let Qt open a window without any
  // display, and the missing display would go unnoticed.
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) environment.remove(name);
  process.setProcessEnvironment(environment);
  // A file written under a relative name then lands in the folder that Snapshot looks at.
  process.setWorkingDirectory(QString::fromStdString(folder));
  process.start(program, args);
  Finished finished;
  // A wait that runs out is reported with ADD_FAILURE, because the ASSERT macros cannot be used in
  // a function that returns a value. The caller goes on with -1 and empty texts, and the
  // destructor of QProcess kills a program that is still running.
  if (!process.waitForStarted(kWaitMs) || !process.waitForFinished(kWaitMs)) {
    ADD_FAILURE() << program << " did not start or end";
    return finished;
  }
  // exitCode() means something only after a normal exit, so a crash is turned into -1.
  finished.exit_code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
  finished.output = process.readAllStandardOutput().toStdString();
  finished.errors = process.readAllStandardError().toStdString();
  return finished;
}

// Standard error is compared whole, so nothing may come before, between or after the two lines.
// For "--prnt" it has to be "fixview: unknown option --prnt; did you mean --print?", then "Try
// 'fixview --help'.", each ended by a newline, and standard output stays empty.
TEST_F(CommandLinesTest, AUsageErrorIsOneLineAndTheWayToTheHelp) {
  struct UsageCase {
    const char* name;
    const char* program;
    QStringList args;
    // Compared as it stands: unlike the arguments, it does not go through Replaced, so a message
    // that names the test's folder cannot be checked here.
    const char* error;  // the first line of standard error, whole
    const char* help;   // what the second line says to run
  };
  // A suggestion is expected just where a known word is near: "reprot" brings up report, while
  // "convert", "--speed" and "GSV" get none. The probe's cases name a device that does not exist,
  // @/none, so exit 2 also shows that the command line is judged before the device is opened.
  const UsageCase cases[] = {
      // An unknown command or option, with the known one it is close to.
      {"converter: a mistyped command", DAVIDEREZ_PROGRAM, {"reprot"},
       "daviderez: unknown command 'reprot'; did you mean report?", "daviderez --help"},
      {"converter: a command in capitals", DAVIDEREZ_PROGRAM, {"TRAK"},
       "daviderez: unknown command 'TRAK'; did you mean track?", "daviderez --help"},
      {"converter: an unknown command", DAVIDEREZ_PROGRAM, {"convert"},
       "daviderez: unknown command 'convert'", "daviderez --help"},
      {"converter: a mistyped option", DAVIDEREZ_PROGRAM, {"sites", "--sorce", "x.log"},
       "daviderez sites: unknown option '--sorce'; did you mean --source?",
       "daviderez sites --help"},
      {"converter: an unknown option", DAVIDEREZ_PROGRAM, {"track", "--speed", "3"},
       "daviderez track: unknown option '--speed'", "daviderez track --help"},
      {"relay: a mistyped option", FIXRELAY_PROGRAM, {"--hedless"},
       "fixrelay: unknown option --hedless; did you mean --headless?", "fixrelay --help"},
      {"viewer: a mistyped option", FIXVIEW_PROGRAM, {"--prnt"},
       "fixview: unknown option --prnt; did you mean --print?", "fixview --help"},
      {"probe: a mistyped option", GPS_PROBE_PROGRAM, {"--port-name", "@/none", "--secnds", "3"},
       "gps_probe: unknown option --secnds; did you mean --seconds?", "gps_probe --help"},
      // A word value that is none of the words, in any case.
      {"converter: no data source", DAVIDEREZ_PROGRAM, {"track", "--data-source", "RxLevel"},
       "daviderez track: option '--data-source' takes rxlev or rxqual, not \"RxLevel\"; "
       "did you mean rxlev?",
       "daviderez track --help"},
      {"probe: no sentence", GPS_PROBE_PROGRAM, {"--port-name", "@/none", "--sentences", "GSV"},
       "gps_probe: option --sentences takes gga, rmc or both, not \"GSV\"", "gps_probe --help"},
      // A leading "+" is refused by every number option.
      {"converter: + before a mode", DAVIDEREZ_PROGRAM, {"sites", "--mode", "+2"},
       "daviderez sites: option '--mode' takes a whole number from 0 to 3",
       "daviderez sites --help"},
      {"converter: + before a picture width", DAVIDEREZ_PROGRAM,
       {"track", "--picture-size", "+400x300"},
       "daviderez track: option '--picture-size' takes WIDTHxHEIGHT in pixels, from 400x300 to "
       "8000x8000",
       "daviderez track --help"},
      {"converter: + before a border", DAVIDEREZ_PROGRAM,
       {"track", "--borders", "+80,74,68,62,56,50"},
       "daviderez track: option '--borders' takes six RxLev borders from 110 to 40, separated by "
       "commas, largest first (e.g. 80,74,68,62,56,50), or the same in dBm "
       "(-80,-74,-68,-62,-56,-50)",
       "daviderez track --help"},
      {"converter: + before the hole size", DAVIDEREZ_PROGRAM, {"report", "--hole-metres", "+5"},
       "daviderez report: option '--hole-metres' takes a whole number from 0 to 100000",
       "daviderez report --help"},
      {"probe: + before seconds", GPS_PROBE_PROGRAM, {"--port-name", "@/none", "--seconds", "+3"},
       "gps_probe: --seconds takes a whole number from 1 to 2147483, not \"+3\"",
       "gps_probe --help"},
      // A value or a word missing or left over.
      {"converter: a file option without its file", DAVIDEREZ_PROGRAM, {"check", "--source"},
       "daviderez check: option '--source' needs a value", "daviderez check --help"},
      {"relay: a stray word", FIXRELAY_PROGRAM, {"--headless", "x"},
       "fixrelay: unexpected argument x (only -d and -s, as the first or second plain parameter)",
       "fixrelay --help"},
      {"viewer: --config without a file", FIXVIEW_PROGRAM, {"--config"},
       "fixview: option --config needs a file name", "fixview --help"},
      {"probe: no device", GPS_PROBE_PROGRAM, {"--raw"}, "gps_probe: --port-name is required",
       "gps_probe --help"},
  };
  const std::string folder = folder_.path().string();
  for (const UsageCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Taken anew for each case, so a change is laid to the case that made it and not to those
    // after it.
    const std::map<std::string, std::string> before = Snapshot(folder_.path());
    QStringList args;
    for (const QString& arg : c.args) args << QString::fromStdString(Replaced(arg.toStdString(), folder));
    const Finished run = RunWithoutDisplay(c.program, args, folder);
    // 2 stands for a mistake in the command line itself. An input or a settings file that is named
    // properly but cannot be used gives 1 in the other tests.
    EXPECT_EQ(run.exit_code, 2);
    EXPECT_EQ(run.errors, std::string(c.error) + "\nTry '" + c.help + "'.\n");
    EXPECT_EQ(run.output, "");
    EXPECT_EQ(Snapshot(folder_.path()), before) << "a file was created or changed";
  }
}

// That a word was taken is seen indirectly. A refused one would end with exit 2 and a message
// about the option; exit 1 together with the path of the missing input shows that the run got past
// its options.
TEST_F(CommandLinesTest, WordValuesAreTakenInAnyCase) {
  // Past the command line each run stops at its missing input: exit 1.
  struct Case {
    const char* name;
    const char* program;
    QStringList args;
  };
  // The value is given both as a word of its own and behind "=", so both ways of writing it are
  // covered along with the mixed case.
  const Case cases[] = {
      {"converter: RxQual", DAVIDEREZ_PROGRAM, {"track", "--data-source", "RxQual", "--source", "@/none.log"}},
      {"converter: RXLEV", DAVIDEREZ_PROGRAM, {"report", "--data-source=RXLEV", "--source", "@/none.log"}},
      {"probe: RMC", GPS_PROBE_PROGRAM, {"--port-name", "@/none", "--sentences", "RMC"}},
      {"probe: Both", GPS_PROBE_PROGRAM, {"--port-name", "@/none", "--sentences=Both"}},
  };
  const std::string folder = folder_.path().string();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QStringList args;
    for (const QString& arg : c.args) args << QString::fromStdString(Replaced(arg.toStdString(), folder));
    const Finished run = RunWithoutDisplay(c.program, args, folder);
    EXPECT_EQ(run.exit_code, 1) << run.errors;
    // "/none" fits the converter's none.log as well as the probe's device none.
    EXPECT_NE(run.errors.find(folder + "/none"), std::string::npos) << run.errors;
  }
}

TEST_F(CommandLinesTest, AWindowWithoutADisplayIsAUsageError) {
  struct Case {
    const char* name;
    const char* program;
    QStringList args;
    const char* error;
  };
  // The settings files given here can be used, which matters: noport.ini ends the viewer with exit
  // 1 even when a window was asked for, and the missing display would never be named.
  const Case cases[] = {
      {"converter", DAVIDEREZ_PROGRAM, {},
       "daviderez: no display to open the window on; run a command instead (daviderez --help "
       "lists them)\n"},
      {"relay", FIXRELAY_PROGRAM, {"--config", "@/plain"},
       "fixrelay: no display to open the window on; use --headless\n"},
      {"viewer", FIXVIEW_PROGRAM, {"--config", "@/refused.ini"},
       "fixview: no display to open the window on; use --print in a terminal\n"},
  };
  const std::string folder = folder_.path().string();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QStringList args;
    for (const QString& arg : c.args) args << QString::fromStdString(Replaced(arg.toStdString(), folder));
    const Finished run = RunWithoutDisplay(c.program, args, folder);
    EXPECT_EQ(run.exit_code, 2);
    // Only the last line: the relay may warn about its settings first.
    const size_t length = std::min(run.errors.size(), std::strlen(c.error));
    // `length` is at most the size of the text, so the start cannot fall below zero. If the
    // program wrote 5 characters and 60 are expected, `length` is 5, all 5 are compared, and the
    // case fails with the text shown.
    EXPECT_EQ(run.errors.substr(run.errors.size() - length), c.error) << run.errors;
  }
}

// Settings files with the mistakes people make: --help warns of each line
// not used on standard error, and shows in "In use now" the value used.
TEST_F(CommandLinesTest, HelpWarnsOfEachLineNotUsedAndShowsTheValuesUsed) {
  // `errors` has to match in full, so a warning too many fails as much as one too few. The strings
  // in `shown` are looked for one by one in the help, in any order.
  struct Case {
    const char* name;
    const char* program;
    std::string file;    // written to @/case.ini, given with --config
    std::string errors;  // all of standard error, "@" for the file's path
    std::vector<std::string> shown;  // lines of "In use now"
  };
  const Case cases[] = {
      {"relay: every line used", FIXRELAY_PROGRAM,
       "[gpsd]\r\nipport=3000\r\njsonport=0\r\nrawmode=yes\r\n", "",
       {"  TCP port: 3000 on every address\n", "  Sent there: raw NMEA\n", "  JSON port (gpsd protocol): none\n"}},
      {"relay: typos of keys and values", FIXRELAY_PROGRAM,
       "[gpsd]\r\ndevcie=/dev/ttyUSB0\r\nipport=31113x\r\nrawmode=Yes\r\nbaudrate=115200\r\n",
       "fixrelay: @: line 2: devcie: no such key in [gpsd]; did you mean device?\n"
       "fixrelay: @: line 3: ipport \"31113x\" is no port (0 to 65535); using 2947\n"
       "fixrelay: @: line 4: rawmode \"Yes\" is neither \"yes\" nor \"no\" (in lower case); using "
       "no\n"
       "fixrelay: @: line 5: baudrate \"115200\" is not 1200, 2400, 4800 or 9600; using 4800\n",
       {"  Receiver: /dev/ttyS0, 4800 bit/s (the default; \"115200\" in case.ini is not 1200, "
        "2400, 4800 or 9600)\n",
        "  TCP port: 2947 on every address (the default; \"31113x\" in case.ini is no port (0 to 65535))\n",
        "  Sent there: records (the default; \"Yes\" in case.ini is neither \"yes\" nor \"no\" "
        "(in lower case))\n",
        "  Not used in case.ini:\n    line 2: devcie: no such key in [gpsd]; did you mean "
        "device?\n"}},
      {"relay: a port past 65535 and a JSON port of 00", FIXRELAY_PROGRAM,
       "[gpsd]\r\nipport=70000\r\njsonport=00\r\n",
       "fixrelay: @: line 2: ipport \"70000\" is no port (0 to 65535); using 2947\n",
       {"  TCP port: 2947 on every address (the default; \"70000\" in case.ini is no port (0 to 65535))\n",
        "  JSON port (gpsd protocol): none\n"}},
      {"relay: a JSON port that is text", FIXRELAY_PROGRAM, "[gpsd]\r\njsonport=garbage!! 26315\r\n",
       "fixrelay: @: line 2: jsonport \"garbage!! 26315\" is no port (0 to 65535); using 2948\n",
       {"  JSON port (gpsd protocol): 2948 on 127.0.0.1 and ::1 (the default; \"garbage!! 26315\" in "
        "case.ini is no port (0 to 65535))\n"}},
      {"relay: a mistyped section", FIXRELAY_PROGRAM, "[gspd]\r\ndevice=/dev/ttyUSB0\r\n",
       "fixrelay: @: line 1: section [gspd] is not read: there is no [gpsd]; did you mean "
       "[gpsd]?\n",
       {"  Receiver: /dev/ttyS0, 4800 bit/s\n"}},
      {"viewer: a mistyped key", FIXVIEW_PROGRAM, "[monitor]\r\nusegps_prot=3000\r\n",
       "fixview: @: line 2: usegps_prot: no such key in [monitor]; did you mean usegps_port?\n",
       {"  Server: 127.0.0.1 port 2947\n"}},
      {"viewer: the relay's section alone", FIXVIEW_PROGRAM, "[gpsd]\r\nipport=3000\r\n",
       "fixview: @: line 1: section [gpsd] is not read: there is no [monitor]\n",
       {"  Server: 127.0.0.1 port 2947\n"}},
      {"viewer: beside the relay's section", FIXVIEW_PROGRAM,
       "[gpsd]\r\nipport=3000\r\n[monitor]\r\nusegps_port=3000\r\n", "",
       {"  Server: 127.0.0.1 port 3000\n"}},
      {"viewer: a port it cannot use", FIXVIEW_PROGRAM, "[monitor]\r\nusegps_port=abc\r\n", "",
       {"  Server: 127.0.0.1 port abc (\"abc\" is no port number, 1 to 65535)\n"}},
  };
  const std::string folder = folder_.path().string();
  const std::string file = folder + "/case.ini";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case writes over the same file, so this test compares no snapshots.
    WriteBytes(file, c.file);
    const Finished run =
        RunWithoutDisplay(c.program, {"--help", "--config", QString::fromStdString(file)}, folder);
    // Mistakes in the settings do not make --help fail: they are told on standard error, and the
    // help is still printed.
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.errors, Replaced(c.errors, file));
    for (const std::string& line : c.shown)
      EXPECT_NE(run.output.find(line), std::string::npos) << line << run.output;
  }
}

// Cases come in two kinds. Most end by themselves and are judged by the first line of standard
// error; those with `until_printed` are watched on standard output, stopped with SIGTERM and then
// judged by how they end.
TEST_F(CommandLinesTest, EachMistakeEndsWithItsCodeAndCauseAndTouchesNoFile) {
  // The limit for --seconds is tried from both sides: 0 is just below 1, and 2147484 just above
  // 2147483. In milliseconds, 2147483 seconds make 2147483000, which a signed 32-bit number still
  // holds (up to 2147483647), while 2147484000 is past it. Of several stray words the first is
  // named: "-s x y" complains of x.
  const CommandCase cases[] = {
      // Settings files named with --config that cannot be used: exit 1.
      {"relay: a folder", FIXRELAY_PROGRAM, {"--headless", "--config", "@/folder.ini"}, 1,
       "fixrelay: settings file @/folder.ini: is a folder"},
      {"relay: binary", FIXRELAY_PROGRAM, {"--headless", "--config", "@/binary.ini"}, 1,
       "fixrelay: settings file @/binary.ini: not an INI text file (it holds a NUL byte)"},
      {"relay: text without section", FIXRELAY_PROGRAM, {"--headless", "--config", "@/notes.txt"},
       1, "fixrelay: settings file @/notes.txt: not an INI text file (it holds text but no section)"},
      {"relay: unreadable", FIXRELAY_PROGRAM, {"--headless", "--config", "@/plain/x.ini"}, 1,
       "fixrelay: settings file @/plain/x.ini: not a directory"},
      {"relay: missing", FIXRELAY_PROGRAM, {"--headless", "--config", "@/none.ini"}, 1,
       "fixrelay: settings file @/none.ini: no such file"},
      {"relay: a device", FIXRELAY_PROGRAM, {"--headless", "--config", "/dev/null"}, 1,
       "fixrelay: settings file /dev/null: is not a regular file"},
      {"viewer: a folder", FIXVIEW_PROGRAM, {"--print", "--config", "@/folder.ini"}, 1,
       "fixview: settings file @/folder.ini: is a folder"},
      {"viewer: binary", FIXVIEW_PROGRAM, {"--print", "--config=@/binary.ini"}, 1,
       "fixview: settings file @/binary.ini: not an INI text file (it holds a NUL byte)"},
      {"viewer: text without section", FIXVIEW_PROGRAM, {"--print", "--config", "@/notes.txt"}, 1,
       "fixview: settings file @/notes.txt: not an INI text file (it holds text but no section)"},
      {"viewer: unreadable", FIXVIEW_PROGRAM, {"--print", "--config", "@/plain/x.ini"}, 1,
       "fixview: settings file @/plain/x.ini: not a directory"},
      {"viewer: missing", FIXVIEW_PROGRAM, {"--print", "--config", "@/none.ini"}, 1,
       "fixview: settings file @/none.ini: no such file"},
      {"viewer: a device", FIXVIEW_PROGRAM, {"--print", "--config", "/dev/null"}, 1,
       "fixview: settings file /dev/null: is not a regular file"},
      // Settings with which no connection can ever be made: exit 1, for the
      // window as for the print mode.
      {"viewer: no port", FIXVIEW_PROGRAM, {"--print", "--config", "@/noport.ini"}, 1,
       "fixview: usegps_port \"99999\" in @/noport.ini is no port number (1 to 65535); no "
       "connection can be made"},
      {"viewer window: no port", FIXVIEW_PROGRAM, {"--config", "@/noport.ini"}, 1,
       "fixview: usegps_port \"99999\" in @/noport.ini is no port number"},
      {"viewer: no address", FIXVIEW_PROGRAM, {"--print", "--config", "@/noaddress.ini"}, 1,
       "fixview: usegps_addr \"gps laptop\" in @/noaddress.ini is no host name or address; no "
       "connection can be made"},
      // Words no rule takes: exit 2, naming the word.
      {"relay: stray words after -s", FIXRELAY_PROGRAM, {"--headless", "-s", "x", "y"}, 2,
       "fixrelay: unexpected argument x"},
      {"relay: a third plain parameter", FIXRELAY_PROGRAM, {"--headless", "-d", "-s", "-d"}, 2,
       "fixrelay: unexpected argument -d"},
      {"relay: a word before the long options", FIXRELAY_PROGRAM, {"now", "--headless"}, 2,
       "fixrelay: unexpected argument now"},
      {"viewer: a stray word", FIXVIEW_PROGRAM, {"--print", "extra"}, 2,
       "fixview: unexpected argument extra"},
      {"probe: a stray word", GPS_PROBE_PROGRAM, {"--port-name", "@/none", "extra"}, 2,
       "gps_probe: unexpected argument extra"},
      // Numbers out of range or no numbers: exit 2, stating the range.
      {"probe: seconds 0", GPS_PROBE_PROGRAM, {"--port-name", "@/none", "--seconds", "0"}, 2,
       "--seconds takes a whole number from 1 to 2147483, not \"0\""},
      {"probe: seconds negative", GPS_PROBE_PROGRAM, {"--port-name", "@/none", "--seconds", "-5"},
       2, "--seconds takes a whole number from 1 to 2147483, not \"-5\""},
      {"probe: seconds with a unit", GPS_PROBE_PROGRAM, {"--port-name", "@/none", "--seconds", "5s"},
       2, "--seconds takes a whole number from 1 to 2147483, not \"5s\""},
      {"probe: seconds past the timer", GPS_PROBE_PROGRAM,
       {"--port-name", "@/none", "--seconds", "2147484"}, 2,
       "--seconds takes a whole number from 1 to 2147483, not \"2147484\""},
      {"probe: seconds past 32 bits", GPS_PROBE_PROGRAM,
       {"--port-name", "@/none", "--seconds", "99999999999"}, 2,
       "--seconds takes a whole number from 1 to 2147483"},
      {"probe: a baud rate it does not have", GPS_PROBE_PROGRAM,
       {"--port-name", "@/none", "--baud", "4801"}, 2,
       "--baud takes 1200, 2400, 4800 or 9600, not \"4801\""},
      // The print mode says why it could not connect, and runs on.
      {"viewer: nothing listens", FIXVIEW_PROGRAM, {"--print", "--config", "@/refused.ini"}, 0,
       "sats 0  connection refused", true},
      {"viewer: no such host", FIXVIEW_PROGRAM, {"--print", "--config", "@/nohost.ini"}, 0,
       "sats 0  host not found", true, true},
  };
  const std::string folder = folder_.path().string();
  for (const CommandCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::map<std::string, std::string> before = Snapshot(folder_.path());
    QStringList args;
    for (const QString& arg : c.args) {
      args << QString::fromStdString(Replaced(arg.toStdString(), folder));
    }
    // Messages about settings files hold the file's full path, so "@" is filled in here as in the
    // arguments.
    const std::string message = Replaced(c.message, folder);
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
      environment.remove(name);
    }
    program.setProcessEnvironment(environment);
    program.setWorkingDirectory(QString::fromStdString(folder));
    if (c.private_network) {
      // The wrapper takes the program as its first argument and the program's own arguments after
      // it. The SIGTERM further down goes to the process started here, so the wrapper has to
      // become the program or pass on both the signal and the exit code.
      args.prepend(c.program);
      program.start(IN_PRIVATE_NETWORK, args);
    } else {
      program.start(c.program, args);
    }
    ASSERT_TRUE(program.waitForStarted(kWaitMs));
    // Collects all that was printed so far. One read may bring only part of the message, so the
    // search has to run over the sum of the reads.
    QByteArray output;
    if (c.until_printed) {
      // A bounded wait: a name lookup that hangs fails the case.
      EXPECT_TRUE(QTest::qWaitFor(
          [&] {
            // Takes what has arrived since the last call. qWaitFor handles events between its
            // calls, and that is what lets QProcess fetch new output.
            output += program.readAllStandardOutput();
            return output.contains(message.c_str());
          },
          kWaitMs))
          << output.toStdString();
      // A connection that was refused, or whose host was not found, was never open, so the viewer
      // must not speak of one that closed.
      EXPECT_FALSE(output.contains("connection closed")) << output.toStdString();
      ::kill(static_cast<pid_t>(program.processId()), SIGTERM);
    }
    ASSERT_TRUE(program.waitForFinished(kWaitMs));
    // A program killed by a signal counts as CrashExit, so a viewer that leaves SIGTERM to its
    // default action fails here.
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), c.exit_code);
    const QByteArray errors = program.readAllStandardError();
    if (!c.until_printed) {
      // The cause comes in one line, before anything else (a usage text).
      EXPECT_TRUE(errors.split('\n').first().contains(message.c_str())) << errors.toStdString();
      // Scripts that read standard output must not find an error text there.
      EXPECT_EQ(program.readAllStandardOutput().toStdString(), "");
    }
    // Compared only after the program has ended, so that files written while it shuts down count
    // too.
    EXPECT_EQ(Snapshot(folder_.path()), before) << "a file was created or changed";
  }
}

}  // namespace
