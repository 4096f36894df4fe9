/*
 * Measures a socket's output backlog with one ioctl plus Qt's count.
 */
#include "relay/io/unsent_bytes.h"

#include <linux/sockios.h>
#include <sys/ioctl.h>

namespace relay {

int64_t UnsentBytes(const QTcpSocket& socket) {
  int in_kernel = 0;
  const qintptr descriptor = socket.socketDescriptor();
  // Without a descriptor Qt returns -1, and the ioctl is skipped.
  if (descriptor < 0 || ::ioctl(static_cast<int>(descriptor), SIOCOUTQ, &in_kernel) != 0) {
    in_kernel = 0;
  }
  return socket.bytesToWrite() + in_kernel;
}

}  // namespace relay
