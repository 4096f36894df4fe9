/*
 * Feeds small settings texts through a real file, IniDocument and CheckSettings, then compares the
 * warnings and the notes on refused values. The key table pairs two keys with check functions and
 * leaves one unchecked, so both ways through the value check are covered. The section looked for
 * is "gpsd" throughout.
 */
#include "common/core/settings_check.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/core/number_text.h"
#include "common/core/testing/temp_folder.h"

namespace common {
namespace {

// The key table stores pointers to these specs, so they live at namespace scope for the whole run.
constexpr SettingSpec kPort{"ipport", "2947", ""};
constexpr SettingSpec kDevice{"device", "", ""};
constexpr SettingSpec kPosition{"simposition", "E9 N53", ""};

// ParseInt32 turns away "31113x" and the empty text, the range test a number such as 65536. The
// returned words continue a warning after the quoted value, hence no capital or full stop.
std::string PortProblem(std::string_view value) {
  const std::optional<int32_t> port = ParseInt32(value);
  return port && *port >= 0 && *port <= 65535 ? "" : "is no port (0 to 65535)";
}
std::string PositionProblem(std::string_view value) {
  return value.starts_with('E') ? "" : "is no position";
}

// The device entry leaves `problem` null, so its values are accepted whatever they are, even
// empty.
const CheckedKey kKeys[] = {{&kPort, PortProblem}, {&kDevice}, {&kPosition, PositionProblem}};

SettingsCheck CheckText(const std::string& text) {
  testing::TempFolder folder;
  testing::WriteBytes(folder.File("monitor.ini"), text);
  IniDocument ini;
  // EXPECT rather than ASSERT, because a fatal assertion needs a function returning void; after a
  // failed load the check still runs.
  EXPECT_TRUE(ini.Load(folder.File("monitor.ini")).ok());
  // The result owns its strings, so it stays valid once `ini` is gone.
  return CheckSettings(ini, "gpsd", kKeys);
}

TEST(SettingsCheckTest, EachUnusedLineGetsOneWarningWithItsNumberAndWhy) {
  struct Case {
    const char* name;
    std::string text;
    std::vector<std::string> warnings;
  };
  const Case cases[] = {
      {"every line used", "; notes\r\n[gpsd]\r\nipport=0\r\nDevice = /dev/ttyUSB0\r\n\r\n", {}},
      {"another program's section beside ours", "[monitor]\r\nusegps_port=1\r\n[gpsd]\r\n", {}},
      {"a mistyped section and none of ours",
       "[gspd]\r\ndevice=/dev/ttyUSB0\r\n[monitor]\r\nx=1\r\n",
       {"line 1: section [gspd] is not read: there is no [gpsd]; did you mean [gpsd]?",
        "line 3: section [monitor] is not read: there is no [gpsd]"}},
      {"a mistyped key", "[gpsd]\r\nipprot=2947\r\n",
       {"line 2: ipprot: no such key in [gpsd]; did you mean ipport?"}},
      {"a key far from all", "[gpsd]\r\nbaudrate=115200\r\n",
       {"line 2: baudrate: no such key in [gpsd]"}},
      {"a mistyped key after a comment and a blank line", "[gpsd]\n; x\n\ndevcie=/dev/ttyUSB0\n",
       {"line 4: devcie: no such key in [gpsd]; did you mean device?"}},
      {"lines counted across a lone CR", "[gpsd]\rdevice=a\rdevise=b\r",
       {"line 3: devise: no such key in [gpsd]; did you mean device?"}},
      {"a line without =", "[gpsd]\r\n4800baud\r\n", {"line 2: \"4800baud\" is no key=value line"}},
      {"a value refused, the default used", "[gpsd]\r\nipport=31113x\r\n",
       {"line 2: ipport \"31113x\" is no port (0 to 65535); using 2947"}},
      {"an empty value refused", "[gpsd]\r\nipport=\r\n",
       {"line 2: ipport \"\" is no port (0 to 65535); using 2947"}},
      {"a default with a blank is quoted", "[gpsd]\r\nsimposition=N53\r\n",
       {"line 2: simposition \"N53\" is no position; using \"E9 N53\""}},
      {"a key given twice: the last counts", "[gpsd]\r\nipport=x\r\nIPPORT=2948\r\n",
       {"line 2: ipport is given again on line 3, which is used instead"}},
      {"the section given twice: the last counts",
       "[gpsd]\r\nipport=x\r\n[GPSD]\r\nipport=2948\r\n",
       {"line 1: section [gpsd] is given again on line 3, which is read instead"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Compares whole lists, so an extra warning, a missing one or a changed order fails too.
    EXPECT_EQ(CheckText(c.text).warnings, c.warnings);
  }
}

TEST(SettingsCheckTest, RefusedValuesAreNotedForTheSettingsInUse) {
  const SettingsCheck check = CheckText("[gpsd]\r\nipport=31113x\r\ndevice=/dev/x\r\n");
  // The note is looked up by the key as the table spells it, and quotes the refused value with the
  // reason from PortProblem.
  EXPECT_EQ(RefusedNote(check.refused, "ipport", "monitor.ini"),
            " (the default; \"31113x\" in monitor.ini is no port (0 to 65535))");
  EXPECT_EQ(RefusedNote(check.refused, "device", "monitor.ini"), "");
  // A missing section is not a warning in itself: only headers of other sections are reported, and
  // an empty document has none.
  EXPECT_TRUE(CheckSettings(IniDocument(), "gpsd", kKeys).warnings.empty());
}

}  // namespace
}  // namespace common
