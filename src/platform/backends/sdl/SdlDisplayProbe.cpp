// A bounded TCP connect to a remote X display's port before SDL is let to open it.
#include "SdlDisplayProbe.h"

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <string>

namespace kobu {

namespace {

// Splits the display name, resolves the host and tries its addresses in turn until one accepts a
// TCP connection, which is closed at once without a word of the X protocol. StartVideo skips the
// x11 driver on false. A name that SplitRemote does not take for a remote one counts as answering,
// so that SDL itself gets to try it.
constexpr int kX11BasePort = 6000;
constexpr int kConnectMilliseconds = 3000;

// The host and display number of "host:number[.screen]", or false when there is no host.
bool SplitRemote(const std::string& name, std::string& host, int& number) {
  // The last colon counts, since an IPv6 host has its own: "[::1]:10.0" gives host "::1" and
  // number 10, the parse stopping at the dot.
  const size_t colon = name.rfind(':');
  if (colon == std::string::npos || colon == 0 || name[0] == '/') return false;
  host = name.substr(0, colon);
  if (host == "unix" || host.back() == ':') return false;  // a local socket, or DECnet's "host::n"
  if (host.size() > 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
  const std::string rest = name.substr(colon + 1);
  const auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), number);
  // The limit keeps the port at 59999 or below; a missing number fails too.
  return error == std::errc{} && number >= 0 && number < 60000 - kX11BasePort;
}

bool ConnectsInTime(const addrinfo& address) {
  const int socket =
      ::socket(address.ai_family, address.ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, address.ai_protocol);
  if (socket < 0) return false;
  bool connected = ::connect(socket, address.ai_addr, address.ai_addrlen) == 0;
  // The socket does not block, so a connect under way is waited for here. The limit holds for each
  // address: a host with two silent ones takes six seconds.
  if (!connected && errno == EINPROGRESS) {
    pollfd wait{socket, POLLOUT, 0};
    int error = 0;
    socklen_t length = sizeof error;
    // A refused connect also ends the wait, so only SO_ERROR tells success from failure.
    connected = ::poll(&wait, 1, kConnectMilliseconds) == 1 &&
                ::getsockopt(socket, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0;
  }
  ::close(socket);
  return connected;
}

}  // namespace

bool RemoteDisplayAnswers(const char* display) {
  std::string host;
  int number = 0;
  if (display == nullptr || !SplitRemote(display, host, number)) return true;
  addrinfo hints{};
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* addresses = nullptr;
  const std::string port = std::to_string(kX11BasePort + number);
  if (::getaddrinfo(host.c_str(), port.c_str(), &hints, &addresses) != 0) return false;
  bool answers = false;
  for (const addrinfo* address = addresses; address != nullptr && !answers; address = address->ai_next)
    answers = ConnectsInTime(*address);
  ::freeaddrinfo(addresses);
  return answers;
}

}  // namespace kobu
