/*
 * Drives a serial GPS receiver whose bytes take two routes. Each read of the notifier goes into
 * read_ahead_ and through read_framer_ to sentenceRead at once; the poll timer later drains
 * read_ahead_ through framer_ into decoder_. Open and Close start and stop both routes. Signal
 * handlers run inside these reads and may close the port, so the slots check their state again
 * afterwards.
 */
#include "relay/io/gps_connector.h"

#include <QFile>
#include <algorithm>
#include <chrono>

#include "common/core/decimal_separator.h"
#include "relay/core/init_command.h"

namespace relay {
namespace {

// A steady clock, so that setting the system time can neither cut short nor stretch the stall wait
// in SendInitCommand.
int64_t SteadyNowMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

GpsConnector::GpsConnector(QObject* parent)
    : GpsConnector(common::SystemDecimalSeparator(), LocalNowDays, kReadBufferSizeInitial, parent) {}

GpsConnector::GpsConnector(char decimal_separator, LocalClock clock, uint32_t read_buffer_size,
                           QObject* parent)
    : QObject(parent),
      read_buffer_size_(ClampReadBufferSize(read_buffer_size)),
      decoder_(decimal_separator, std::move(clock)),
      framer_(&decoder_, read_buffer_size_),
      emitter_(this),
      read_framer_(&emitter_, kReadBufferSizeMin),
      poll_timer_(this) {
  decoder_.SetNewGpsDataHandler([this] { emit newGpsData(); });
  decoder_.SetNewGpsSentenceHandler([this](const std::string& sentence) {
    emit newGpsSentence(QByteArray(sentence.data(), static_cast<qsizetype>(sentence.size())));
  });
  connect(&poll_timer_, &QTimer::timeout, this, &GpsConnector::onPollTimeout);
}

GpsConnector::~GpsConnector() { Close(); }

common::Status GpsConnector::Open() {
  if (IsOpen()) return common::Status::Ok();
  open_status_ = port_.Open(QFile::encodeName(port_name_).toStdString());
  if (!open_status_.ok()) return open_status_;
  if (!ApplyLineSettings().ok()) {
    Close();
    open_status_ = common::Status::IoError("cannot apply the line settings");
    return open_status_;
  }
  // Reads return at once and writes wait at most a millisecond: the
  // descriptor is non-blocking and ApplyLineSettings set VMIN = VTIME = 0.
  poll_timer_.start(polling_delay_ms_);
  // What an earlier opening left behind would otherwise be joined to the first bytes of this one
  // and make a false sentence.
  framer_.ClearLineBuffer();
  read_framer_.ClearLineBuffer();
  read_ahead_.Clear();
  read_notifier_ = new QSocketNotifier(port_.fd(), QSocketNotifier::Read, this);
  connect(read_notifier_, &QSocketNotifier::activated, this, &GpsConnector::onReadable);
  // The count is ignored: a receiver that does not take the command still leaves the port open and
  // the status Ok.
  SendInitCommand();
  return open_status_;
}

void GpsConnector::Close() {
  if (!IsOpen()) return;
  poll_timer_.stop();
  // Close may be called from a handler of the notifier's own read.
  read_notifier_->setEnabled(false);
  read_notifier_->deleteLater();
  read_notifier_ = nullptr;
  // Comes after the notifier is disabled, as the system may give the closed descriptor's number to
  // another file.
  port_.Close();
}

// Bypasses read_ahead_, so bytes fed here overtake those still waiting for a tick.
void GpsConnector::ProcessInput(std::string_view bytes) {
  read_framer_.ProcessInput(bytes);
  framer_.ProcessInput(bytes);
}

void GpsConnector::SentenceEmitter::DispatchSentence(std::string_view sentence) {
  emit connector_->sentenceRead(
      QByteArray(sentence.data(), static_cast<qsizetype>(sentence.size())));
}

common::Status GpsConnector::ApplyLineSettings() {
  return port_.ApplyLineSettings(BaudRateBitsPerSecond(baud_rate_), /*dtr_on=*/true);
}

size_t GpsConnector::SendInitCommand() {
  if (!IsOpen()) return 0;
  return WriteUntilStalled(port_, kInitCommand, kInitStallMs, SteadyNowMs);
}

void GpsConnector::SetPortName(const QString& name) {
  if (IsOpen()) return;
  port_name_ = name;
}

// The rate is stored first because ApplyLineSettings reads it from baud_rate_.
void GpsConnector::SetBaudRate(relay::BaudRate rate) {
  baud_rate_ = rate;
  if (IsOpen()) (void)ApplyLineSettings();
}

void GpsConnector::SetPollingDelay(uint16_t delay_ms) {
  const uint16_t clamped = ClampPollingDelay(delay_ms);
  // Compared after clamping: with 5 ms set, a request for 2 ms leaves the running timer
  // undisturbed.
  if (clamped == polling_delay_ms_) return;
  polling_delay_ms_ = clamped;
  if (IsOpen()) {
    poll_timer_.stop();
    poll_timer_.start(polling_delay_ms_);
  }
}

// Takes one piece per activation. Of 5000 queued bytes it reads 4096; the other 904 keep the
// descriptor readable and the notifier fires again.
void GpsConnector::onReadable() {
  if (read_notifier_ == nullptr) return;
  char bytes[4096];
  const long queued = port_.ClearErrorsAndCountQueued();
  // A negative count is passed on as the result, so a failed count and a failed read meet in the
  // one test below.
  const long got = queued > 0 ? port_.ReadQueued(bytes, std::min<size_t>(queued, sizeof bytes)) : queued;
  if (got < 0) {
    // The poll tick takes what is left, then closes the port.
    read_ahead_.MarkDeviceGone();
    read_notifier_->setEnabled(false);
    return;
  }
  if (got == 0) return;
  const std::string_view read(bytes, static_cast<size_t>(got));
  read_ahead_.Append(read);
  read_framer_.ProcessInput(read);
  // A sentenceRead handler may have closed the port, hence the null test. The queue can overshoot
  // the limit by less than one piece: 65535 waiting bytes plus 4096 make 69631.
  if (read_notifier_ != nullptr && read_ahead_.size() >= kReadAheadLimit) {
    read_notifier_->setEnabled(false);
  }
}

void GpsConnector::onPollTimeout() {
  if (!IsOpen()) return;
  if (framer_.PollPort(read_ahead_) == NmeaFramer::PollResult::kDeviceGone) {
    Close();
    return;
  }
  // Handlers run during PollPort and may have closed the port. Reading resumes only once the tick
  // has brought the queue below the limit.
  if (read_notifier_ != nullptr && !read_ahead_.device_gone() &&
      read_ahead_.size() < kReadAheadLimit) {
    read_notifier_->setEnabled(true);
  }
}

}  // namespace relay
