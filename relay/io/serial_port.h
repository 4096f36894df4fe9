#pragma once
// A serial device opened through POSIX termios, for the GPS receiver: raw
// 8-bit input read without waiting, short writes, and notice when the device
// goes away (a USB receiver unplugged, the far end of a pseudo-terminal
// closed).
//
// Plain termios rather than QSerialPort because the receiver is polled: each
// tick asks the driver how many bytes are queued (FIONREAD) and reads at most
// one buffer of them, and bytes that are not read stay in the driver's queue.
// QSerialPort reads on its own behind an event-loop notifier into a buffer of
// its own, which would also run during a nested event loop, and on a vanished
// device it reports errors in a tight loop. Here a hang-up is one answer
// (-1) to the next poll.
//
// Not thread-safe. Closes the device when destroyed.

#include <cstddef>
#include <string>

#include "common/core/status.h"
#include "relay/core/init_command.h"
#include "relay/core/nmea_framer.h"

namespace relay {

class SerialPort : public QueuedByteSource, public ByteWriter {
 public:
  SerialPort() = default;
  ~SerialPort() override;
  SerialPort(const SerialPort&) = delete;
  SerialPort& operator=(const SerialPort&) = delete;

  // Opens an existing terminal device for reading and writing, for this
  // process alone (an exclusive advisory lock), without making it the
  // controlling terminal. When the path does not exist, is no terminal, or
  // is in use by another SerialPort, the port stays closed and an IoError
  // carries the reason alone: "No such file or directory", "not a terminal
  // device", "in use by another program". Ok when already open.
  common::Status Open(const std::string& path);
  void Close();
  bool IsOpen() const { return fd_ >= 0; }
  // The open descriptor, for an event loop to watch; -1 when closed.
  int fd() const { return fd_; }

  // Raw 8N1 at `bits_per_second` (1200, 2400, 4800 or 9600), no flow
  // control of any kind, no character translation, reads that return at
  // once; DTR raised or dropped after `dtr_on`, RTS dropped; both queues
  // purged. Devices without modem lines (pseudo-terminals, many USB
  // adapters) refuse the DTR/RTS requests: that is ignored. An IoError
  // with the reason alone when the port is closed, the speed is not one of
  // the four, or the line settings or the purge fail.
  common::Status ApplyLineSettings(int bits_per_second, bool dtr_on);

  // QueuedByteSource.
  long ClearErrorsAndCountQueued() override;
  long ReadQueued(char* buffer, size_t capacity) override;

  // ByteWriter: waits up to 1 ms for room in the output queue.
  long WriteSome(const char* bytes, size_t size) override;

 private:
  int fd_ = -1;
};

}  // namespace relay
