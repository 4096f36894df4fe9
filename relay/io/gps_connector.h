#pragma once
// GpsConnector: a GPS receiver on a serial port. It opens and configures the
// port, polls it on a timer of the owning thread's event loop, cuts the byte
// stream into NMEA sentences and decodes GGA and RMC into its read-only
// values, or, in raw mode, hands every sentence on unchanged.
//
// Ports: `PortName` is any device path (/dev/ttyUSB0, /dev/ttyACM0, a
// pseudo-terminal); the initial one is "/dev/ttyS0". The device is driven
// through termios (see relay/io/serial_port.h for why not QSerialPort).
//
// Failures are silent, as the owner shows them only as "no receiver": a port
// that cannot be opened leaves IsOpen() false; a device that goes away while
// open (unplugged, far end of a pseudo-terminal closed) is closed at the next
// poll tick, IsOpen() turns false and no event fires for it. Reopening is the
// owner's business.
//
// Signals: newGpsData after every poll that read bytes, in decoded mode
// only; newGpsSentence for every sentence, in raw mode only. Both are
// emitted synchronously from within the poll; a handler may read the values,
// and may run a nested event loop (poll ticks arriving meanwhile are dropped,
// the bytes wait in the driver's queue).
//
// Reading: the port is read as soon as it is readable (a QSocketNotifier),
// and every sentence cut from those bytes goes out through sentenceRead at
// once, in both modes, for listeners that want the receiver without delay.
// The same bytes wait in a read-ahead queue for the poll tick, which hands
// them to the decoder exactly as it handed the driver's queue before: at
// most read_buffer_size() a tick, one newGpsData after each tick that read
// bytes. While more than kReadAheadLimit bytes wait, the port is not read
// (the driver's queue holds the rest, as without read-ahead).
//
// Lives on one thread: the one whose event loop runs the poll timer.

#include <QByteArray>
#include <QObject>
#include <QSocketNotifier>
#include <QString>
#include <QTimer>
#include <cstdint>
#include <string>

#include "relay/core/local_time.h"
#include "relay/core/nmea_decoder.h"
#include "relay/core/nmea_framer.h"
#include "relay/core/read_ahead_queue.h"
#include "relay/core/receiver_settings.h"
#include "relay/io/serial_port.h"

namespace relay {

class GpsConnector : public QObject {
  Q_OBJECT

 public:
  // The most bytes read ahead of the poll tick.
  static constexpr size_t kReadAheadLimit = 64 * 1024;

  // Reads the decimal separator from the user's locale and uses the
  // system's local time for last_fix_time().
  explicit GpsConnector(QObject* parent = nullptr);
  // With a fixed decimal separator and clock. A poll tick reads at most
  // `read_buffer_size` bytes, clamped to 128 ... 8192 (read_buffer_size()).
  GpsConnector(char decimal_separator, LocalClock clock,
               uint32_t read_buffer_size = kReadBufferSizeInitial, QObject* parent = nullptr);
  ~GpsConnector() override;  // closes the port

  // Opens port_name(), applies the line settings, starts polling every
  // polling_delay_ms(), forgets any partial sentence and writes the init
  // command "AT^SGPSS=1,1" CR. Does nothing when already open; on failure
  // the component stays closed and an IoError carries the reason alone
  // (see open_status()).
  common::Status Open();
  // Stops polling and releases the port. Safe when closed.
  void Close();
  bool IsOpen() const { return port_.IsOpen(); }
  // What the last Open gave: Ok after a successful one, else the reason
  // ("No such file or directory", "Permission denied", "not a terminal
  // device", "in use by another program", "cannot apply the line settings").
  const common::Status& open_status() const { return open_status_; }

  // 8N1 at BaudRate, no flow control, DTR raised (a receiver powered from
  // it starts), RTS off,
  // both queues purged. A device without modem lines does not make it fail.
  // An IoError with the reason when closed or when the line cannot be
  // configured.
  common::Status ApplyLineSettings();
  // Writes "AT^SGPSS=1,1" CR; gives up after 4000 ms without progress.
  // Returns the bytes written, 0 when closed.
  size_t SendInitCommand();

  // Settings. Each write follows its own rule:
  //   PortName: ignored while open.
  //   BaudRate: while open, the line settings are applied at once.
  //   PollingDelay: at least 5 ms; while open the timer restarts with it.
  QString port_name() const { return port_name_; }
  void SetPortName(const QString& name);
  relay::BaudRate baud_rate() const { return baud_rate_; }
  void SetBaudRate(relay::BaudRate rate);
  uint32_t read_buffer_size() const { return read_buffer_size_; }
  uint16_t polling_delay_ms() const { return polling_delay_ms_; }
  void SetPollingDelay(uint16_t delay_ms);
  bool raw_mode() const { return decoder_.raw_mode(); }
  void SetRawMode(bool raw_mode) { decoder_.SetRawMode(raw_mode); }
  SentenceSelection sentences() const { return decoder_.sentences(); }
  void SetSentences(SentenceSelection sentences) { decoder_.SetSentences(sentences); }

  // Decoded values, as NmeaDecoder describes them.
  const std::string& utc_time() const { return decoder_.utc_time(); }
  const std::string& latitude() const { return decoder_.latitude(); }
  const std::string& latitude_hemisphere() const { return decoder_.latitude_hemisphere(); }
  const std::string& longitude() const { return decoder_.longitude(); }
  const std::string& longitude_hemisphere() const { return decoder_.longitude_hemisphere(); }
  bool fix_valid() const { return decoder_.fix_valid(); }
  const std::string& speed_kmh() const { return decoder_.speed_kmh(); }
  int32_t satellites() const { return decoder_.satellites(); }
  LocalDays last_fix_time() const { return decoder_.last_fix_time(); }
  char decimal_separator() const { return decoder_.decimal_separator(); }

  // Sentences dropped as damaged since creation: those with a byte outside
  // printable ASCII (never decoded nor forwarded, in either mode) and, in
  // decoded mode, GPS-talker sentences whose checksum or fields are wrong
  // (NmeaDecoder). For the front ends to show; it only grows.
  uint64_t dropped_sentences() const {
    return framer_.dropped_sentences() + decoder_.rejected_sentences();
  }

  // Feeds bytes as if a poll had read them: sentence assembly, decoding,
  // events, sentenceRead first. The poll timer calls this path; owners
  // normally do not.
  void ProcessInput(std::string_view bytes);

 signals:
  void newGpsData();
  void newGpsSentence(const QByteArray& sentence);
  // Every sentence, "$" through CR, as soon as it is read, in both modes;
  // emitted synchronously from the read. A handler must not run a nested
  // event loop.
  void sentenceRead(const QByteArray& sentence);

 private slots:
  void onPollTimeout();
  void onReadable();

 private:
  // Emits sentenceRead for every sentence of the read-ahead bytes.
  class SentenceEmitter : public SentenceSink {
   public:
    explicit SentenceEmitter(GpsConnector* connector) : connector_(connector) {}
    void DispatchSentence(std::string_view sentence) override;
    void EndOfBatch() override {}

   private:
    GpsConnector* connector_;
  };

  QString port_name_ = QString::fromLatin1(kDefaultPortName);
  relay::BaudRate baud_rate_ = relay::BaudRate::k4800;
  uint32_t read_buffer_size_;
  uint16_t polling_delay_ms_ = kPollingDelayInitialMs;

  SerialPort port_;
  common::Status open_status_;
  NmeaDecoder decoder_;
  NmeaFramer framer_;        // the poll tick's: read-ahead bytes to the decoder
  SentenceEmitter emitter_;
  NmeaFramer read_framer_;   // the notifier's: bytes to sentenceRead at once
  ReadAheadQueue read_ahead_;
  QSocketNotifier* read_notifier_ = nullptr;  // exists while the port is open
  QTimer poll_timer_;  // runs exactly while the port is open
};

}  // namespace relay
