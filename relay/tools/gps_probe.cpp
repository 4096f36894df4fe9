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

#include "common/core/number_text.h"
#include "relay/io/gps_connector.h"

namespace {

constexpr const char* kUsage =
    "usage: gps_probe --port-name DEVICE [--baud 1200|2400|4800|9600]\n"
    "                 [--sentences gga|rmc|both] [--raw] [--seconds N]\n"
    "\n"
    "  --port-name DEVICE  the receiver, e.g. /dev/ttyUSB0 or /dev/ttyACM0\n"
    "  --baud N            line speed (default 4800)\n"
    "  --sentences WHICH   sentences decoded: gga (the default), rmc or both\n"
    "  --raw               print every sentence as received instead\n"
    "  --seconds N         end after N seconds, 1 to 2147483 (default: when the\n"
    "                      device goes away)\n"
    "  --help              show this text\n"
    "\n"
    "Exit status: 0 done; 1 the device cannot be opened; 2 a usage error.\n";

constexpr int kMaxSeconds = std::numeric_limits<int>::max() / 1000;

int Usage(const std::string& message) {
  std::fprintf(stderr, "gps_probe: %s\n%s", message.c_str(), kUsage);
  return 2;
}

std::string ValuesLine(const relay::TGPSConnector& gps) {
  return "PTime=" + gps.PTime() + " PLat=" + gps.PLat() + " HLat=" + gps.HLat() +
         " PLon=" + gps.PLon() + " HLon=" + gps.HLon() + " PValid=" + (gps.PValid() ? "1" : "0") +
         " Speed=" + gps.Speed() + " NumSats=" + std::to_string(gps.NumSats());
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  relay::TGPSConnector gps;
  int seconds = 0;
  bool have_port = false;
  for (int i = 1; i < argc; ++i) {
    std::string option = argv[i];
    auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
    if (option == "--help") {
      std::printf("%s", kUsage);
      return 0;
    }
    if (option == "--raw") {
      gps.SetRawMode(true);
      continue;
    }
    if (option.rfind("-", 0) != 0) return Usage("unexpected argument " + option);
    if (option != "--port-name" && option != "--baud" && option != "--sentences" &&
        option != "--seconds") {
      return Usage("unknown option " + option);
    }
    const char* text = value();
    if (text == nullptr) return Usage("option " + option + " needs a value");
    std::string v = text;
    if (option == "--port-name") {
      gps.SetPortName(QString::fromLocal8Bit(text));
      have_port = true;
    } else if (option == "--baud") {
      if (v == "1200") gps.SetBaudRate(relay::br1200);
      else if (v == "2400") gps.SetBaudRate(relay::br2400);
      else if (v == "4800") gps.SetBaudRate(relay::br4800);
      else if (v == "9600") gps.SetBaudRate(relay::br9600);
      else return Usage("--baud takes 1200, 2400, 4800 or 9600, not \"" + v + "\"");
    } else if (option == "--sentences") {
      if (v == "gga") gps.SetSentences(relay::usGPGGA);
      else if (v == "rmc") gps.SetSentences(relay::usGPRMC);
      else if (v == "both") gps.SetSentences(relay::usBOTH);
      else return Usage("--sentences takes gga, rmc or both, not \"" + v + "\"");
    } else if (option == "--seconds") {
      // The timer counts milliseconds in an int; nothing is cut to fit.
      const std::optional<int32_t> parsed = common::ParseInt32(v);
      if (!parsed || *parsed < 1 || *parsed > kMaxSeconds || v.front() == '+') {
        return Usage("--seconds takes a whole number from 1 to " + std::to_string(kMaxSeconds) +
                     ", not \"" + v + "\"");
      }
      seconds = *parsed;
    }
  }
  if (!have_port) return Usage("--port-name is required");

  std::string last_line;
  QObject::connect(&gps, &relay::TGPSConnector::OnNewGpsData, [&](relay::TGPSConnector* sender) {
    std::string line = ValuesLine(*sender);
    if (line == last_line) return;
    last_line = line;
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
  });
  QObject::connect(&gps, &relay::TGPSConnector::OnNewGpsSentence,
                   [](relay::TGPSConnector*, const QByteArray& sentence) {
                     QByteArray shown = sentence;
                     shown.replace("\r", "\\r");
                     std::printf("%s\n", shown.constData());
                     std::fflush(stdout);
                   });

  gps.Open();
  if (!gps.IsOpen()) {
    std::fprintf(stderr, "gps_probe: cannot open %s: %s\n", gps.PortName().toLocal8Bit().constData(),
                 gps.OpenError().c_str());
    return 1;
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
