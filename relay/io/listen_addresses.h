#pragma once
// The addresses a listening port is bound to, from its address setting:
//   ""            the loopback addresses of both families, 127.0.0.1 and ::1
//   "any"         every address of both families (one dual-stack socket)
//   "192.0.2.7"   that address; "fe80::1" too
//   "gpsbox.lan"  every address the host name resolves to, now
// A host name is resolved when this is called (blocking, through the
// system's resolver and /etc/hosts), each address once, in the order the
// resolver gives them. Fails with kInvalidArgument when a name resolves to
// nothing, naming it: "nosuchhost: Host not found".
//
// Qt Network; any thread.

#include <QHostAddress>
#include <string>
#include <vector>

#include "common/core/status.h"

namespace relay {

common::StatusOr<std::vector<QHostAddress>> ListenAddresses(const std::string& setting);

}  // namespace relay
