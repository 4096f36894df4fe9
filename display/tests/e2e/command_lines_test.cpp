// The command lines of fixrelay, fixview and gps_probe that a user gets
// wrong, run through the real programs: settings files that cannot be used,
// stray words, numbers out of range, and the print mode naming why it could
// not connect. Every case says its exit code and a piece of its message;
// none may create or change a file.

#include <signal.h>

#include <gtest/gtest.h>

#include <QProcess>
#include <QTest>
#include <filesystem>
#include <map>
#include <string>

#include "common/core/testing/closed_port.h"
#include "common/core/testing/temp_folder.h"
#include "common/qt/testing/pinned_locale.h"

namespace {

using common::testing::ClosedPort;
using common::testing::ReadBytes;
using common::testing::TempFolder;
using common::testing::WriteBytes;

constexpr int kWait_ms = 10000;  // only reached when a test fails

// Every file below `folder` with its bytes; folders as "name/".
std::map<std::string, std::string> Snapshot(const std::filesystem::path& folder) {
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    const std::string name = entry.path().lexically_relative(folder).string();
    if (entry.is_directory()) {
      files[name + "/"] = "";
    } else {
      files[name] = ReadBytes(entry.path().string());
    }
  }
  return files;
}

std::string Replaced(std::string text, const std::string& folder) {
  for (size_t at = text.find('@'); at != std::string::npos; at = text.find('@', at + folder.size())) {
    text.replace(at, 1, folder);
  }
  return text;
}

class CommandLinesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(common::testing::ExpectPinnedLocale());
    std::filesystem::create_directory(folder_.File("folder.ini"));
    WriteBytes(folder_.File("binary.ini"), std::string("[gpsd]\r\n\0\x01\x02", 11));
    WriteBytes(folder_.File("notes.txt"), "comport=3\r\nthis is no INI file\r\n");
    WriteBytes(folder_.File("plain"), "[gpsd]\r\n");  // plain/x.ini runs through a file
    ASSERT_NE(closed_.port(), 0) << closed_.error();
    WriteBytes(folder_.File("refused.ini"),
               "[monitor]\r\nusegps_port=" + std::to_string(closed_.port()) +
                   "\r\nusegps_addr=127.0.0.1\r\n");
    // ".invalid" is never resolved (RFC 6761); the case runs in a network
    // of its own, where no name server can be asked.
    WriteBytes(folder_.File("nohost.ini"),
               "[monitor]\r\nusegps_port=2947\r\nusegps_addr=relay.invalid\r\n");
    WriteBytes(folder_.File("noport.ini"), "[monitor]\r\nusegps_port=99999\r\n");
    WriteBytes(folder_.File("noaddress.ini"), "[monitor]\r\nusegps_addr=gps laptop\r\n");
  }

  TempFolder folder_;
  ClosedPort closed_;  // bound and not listening while the cases run
};

struct CommandCase {
  const char* name;
  const char* program;
  QStringList args;  // "@" stands for the test's folder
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
  routes.start(IN_PRIVATE_NETWORK, {"ip", "-o", "route", "show", "table", "all"});
  ASSERT_TRUE(routes.waitForFinished(kWait_ms));
  ASSERT_EQ(routes.exitCode(), 0) << routes.readAllStandardError().toStdString();
  const QList<QByteArray> lines = routes.readAllStandardOutput().trimmed().split('\n');
  ASSERT_FALSE(lines.isEmpty());
  for (const QByteArray& line : lines) {
    EXPECT_TRUE(line.contains(" dev lo ")) << line.toStdString();
  }
}

TEST_F(CommandLinesTest, EachMistakeEndsWithItsCodeAndCauseAndTouchesNoFile) {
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
    const std::string message = Replaced(c.message, folder);
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
      environment.remove(name);
    }
    program.setProcessEnvironment(environment);
    program.setWorkingDirectory(QString::fromStdString(folder));
    if (c.private_network) {
      args.prepend(c.program);
      program.start(IN_PRIVATE_NETWORK, args);
    } else {
      program.start(c.program, args);
    }
    ASSERT_TRUE(program.waitForStarted(kWait_ms));
    QByteArray output;
    if (c.until_printed) {
      // A bounded wait: a name lookup that hangs fails the case.
      EXPECT_TRUE(QTest::qWaitFor(
          [&] {
            output += program.readAllStandardOutput();
            return output.contains(message.c_str());
          },
          kWait_ms))
          << output.toStdString();
      EXPECT_FALSE(output.contains("connection closed")) << output.toStdString();
      ::kill(static_cast<pid_t>(program.processId()), SIGTERM);
    }
    ASSERT_TRUE(program.waitForFinished(kWait_ms));
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), c.exit_code);
    const QByteArray errors = program.readAllStandardError();
    if (!c.until_printed) {
      // The cause comes in one line, before anything else (a usage text).
      EXPECT_TRUE(errors.split('\n').first().contains(message.c_str())) << errors.toStdString();
      EXPECT_EQ(program.readAllStandardOutput().toStdString(), "");
    }
    EXPECT_EQ(Snapshot(folder_.path()), before) << "a file was created or changed";
  }
}

}  // namespace
