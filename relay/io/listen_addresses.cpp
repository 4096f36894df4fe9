/*
 * Turns the address setting into the list of addresses to bind, trying the fixed words first, then
 * a literal address and the resolver last, so that only a host name can block.
 */
#include "relay/io/listen_addresses.h"

#include <QHostInfo>
#include <algorithm>

namespace relay {

common::StatusOr<std::vector<QHostAddress>> ListenAddresses(const std::string& setting) {
  if (setting.empty()) {
    return std::vector<QHostAddress>{QHostAddress(QHostAddress::LocalHost),
                                     QHostAddress(QHostAddress::LocalHostIPv6)};
  }
  if (setting == "any") return std::vector<QHostAddress>{QHostAddress(QHostAddress::Any)};
  const QString text = QString::fromStdString(setting);
  if (QHostAddress address; address.setAddress(text)) return std::vector<QHostAddress>{address};
  const QHostInfo info = QHostInfo::fromName(text);
  std::vector<QHostAddress> addresses;
  for (const QHostAddress& address : info.addresses()) {
    // A repeated address would fail to bind the second time, as already in use, and that failure
    // would end the whole ListeningPort::Listen call.
    if (std::find(addresses.begin(), addresses.end(), address) == addresses.end()) {
      addresses.push_back(address);
    }
  }
  if (addresses.empty()) {
    // A lookup can report no error and still bring no address.
    const QString reason = info.error() != QHostInfo::NoError ? info.errorString()
                                                              : QStringLiteral("no address");
    return common::Status::Refused(setting, reason.toStdString());
  }
  return addresses;
}

}  // namespace relay
