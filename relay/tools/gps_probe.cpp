// gps_probe: shows what the receiver component reads from a serial GPS
// receiver, without a window. Useful to check a receiver and its cable
// before a drive, and to replay captures through a pseudo-terminal.
//
//   gps_probe --port-name DEVICE [--baud 1200|2400|4800|9600]
//             [--sentences gga|rmc|both] [--raw] [--seconds N]
//
// Decoded mode prints one line whenever a value changed:
//   PTime=102128.000 PLat=51.48437 HLat=N PLon=6.53818 HLon=E PValid=1 Speed=0 NumSats=4
// Raw mode prints every sentence as received, its CR shown as "\r".
// It ends after N seconds (default: never), or when the device goes away.
// Exit codes: 0 done, 1 the port cannot be opened, 2 usage (an unknown
// option or plain word, a missing or out-of-range value).

#include <QCoreApplication>
#include <QTimer>
#include <cstdio>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "common/core/command_line.h"
#include "common/core/number_text.h"
#include "relay/core/receiver_settings.h"
#include "relay/io/gps_connector.h"

namespace {

using Kind = common::OptionSpec::Kind;

constexpr int kMaxSeconds = std::numeric_limits<int>::max() / 1000;

const common::CommandSpec kProbeCommand{
    .program = "gps_probe",
    .summary = "Shows what the receiver component reads from a serial GPS receiver, without\n"
               "a window: a line whenever a decoded value changed, or with --raw every\n"
               "sentence as received. The --port-name option is required.",
    .options =
        {
            {"port-name", Kind::kValue, "DEVICE",
             "the receiver, e.g. /dev/ttyUSB0 or /dev/ttyACM0"},
            {"baud", Kind::kValue, "N", "line speed: 1200, 2400, 4800 (the default) or 9600"},
            {"sentences", Kind::kValue, "WHICH", "sentences decoded: gga (the default), rmc or both",
             '\0', {"gga", "rmc", "both"}},
            {"raw", Kind::kFlag, "", "print every sentence as received instead"},
            {"seconds", Kind::kValue, "N",
             "end after N seconds, 1 to " + std::to_string(kMaxSeconds) +
                 " (default: when the\ndevice goes away)"},
        },
    .notes = "Exit status: 0 done; 1 the device cannot be opened; 2 a usage error.\n",
    .wording = common::CommandSpec::Wording::kPlain,
};

// What the options ask of the receiver, read and checked.
struct ProbeSettings {
  relay::BaudRate baud_rate = relay::BaudRate::k4800;
  relay::SentenceSelection sentences = relay::SentenceSelection::kGga;
  int seconds = 0;  // 0: until the device goes away
};

// The values of `options` in `settings`, or the usage error.
common::Status ReadProbeSettings(const common::ParsedOptions& options, ProbeSettings& settings) {
  if (options.Has("baud")) {
    const std::string text = options.Value("baud");
    const std::optional<int32_t> bits_per_second = common::ParseInt32(text);
    const std::optional<relay::BaudRate> rate =
        bits_per_second ? relay::BaudRateFromBitsPerSecond(*bits_per_second) : std::nullopt;
    // Written as the rate itself: no sign, no leading zeros.
    if (!rate || std::to_string(*bits_per_second) != text) {
      return common::Status::InvalidArgument("--baud takes 1200, 2400, 4800 or 9600, not \"" +
                                             text + "\"");
    }
    settings.baud_rate = *rate;
  }
  if (options.Has("sentences")) {
    // The parser took only these three words.
    const std::string text = options.Value("sentences");
    if (text == "gga") settings.sentences = relay::SentenceSelection::kGga;
    else if (text == "rmc") settings.sentences = relay::SentenceSelection::kRmc;
    else settings.sentences = relay::SentenceSelection::kBoth;
  }
  if (options.Has("seconds")) {
    // The timer counts milliseconds in an int; nothing is cut to fit.
    const std::string text = options.Value("seconds");
    const std::optional<int32_t> parsed = common::ParseWholeNumberWord(text);
    if (!parsed || *parsed < 1 || *parsed > kMaxSeconds) {
      return common::Status::InvalidArgument("--seconds takes a whole number from 1 to " +
                                             std::to_string(kMaxSeconds) + ", not \"" + text +
                                             "\"");
    }
    settings.seconds = *parsed;
  }
  if (!options.Has("port-name")) {
    return common::Status::InvalidArgument("--port-name is required");
  }
  return common::Status::Ok();
}

std::string ValuesLine(const relay::GpsConnector& gps) {
  return "PTime=" + gps.utc_time() + " PLat=" + gps.latitude() +
         " HLat=" + gps.latitude_hemisphere() + " PLon=" + gps.longitude() +
         " HLon=" + gps.longitude_hemisphere() + " PValid=" + (gps.fix_valid() ? "1" : "0") +
         " Speed=" + gps.speed_kmh() + " NumSats=" + std::to_string(gps.satellites());
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  common::ParsedOptions options;
  ProbeSettings settings;
  if (std::optional<int> ended = common::StartCommand(
          kProbeCommand, args, options, [&] { return ReadProbeSettings(options, settings); })) {
    return *ended;
  }

  QCoreApplication app(argc, argv);
  relay::GpsConnector gps;
  gps.SetPortName(QString::fromLocal8Bit(options.Value("port-name").c_str()));
  gps.SetBaudRate(settings.baud_rate);
  gps.SetSentences(settings.sentences);
  gps.SetRawMode(options.Has("raw"));
  const int seconds = settings.seconds;

  std::string last_line;
  QObject::connect(&gps, &relay::GpsConnector::newGpsData, [&] {
    std::string line = ValuesLine(gps);
    if (line == last_line) return;
    last_line = line;
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
  });
  QObject::connect(&gps, &relay::GpsConnector::newGpsSentence, [](const QByteArray& sentence) {
    QByteArray shown = sentence;
    shown.replace("\r", "\\r");
    std::printf("%s\n", shown.constData());
    std::fflush(stdout);
  });

  if (const common::Status opened = gps.Open(); !opened.ok()) {
    std::fprintf(stderr, "gps_probe: cannot open %s: %s\n", gps.port_name().toLocal8Bit().constData(),
                 opened.message().c_str());
    return common::kExitFileError;
  }
  // The component closes a device that went away; end then.
  QTimer watch;
  QObject::connect(&watch, &QTimer::timeout, [&] {
    if (!gps.IsOpen()) {
      std::fprintf(stderr, "gps_probe: the device went away\n");
      app.quit();
    }
  });
  watch.start(200);
  if (seconds > 0) QTimer::singleShot(seconds * 1000, &app, &QCoreApplication::quit);
  return app.exec();
}
