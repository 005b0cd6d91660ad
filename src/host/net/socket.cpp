/*
 * Wraps non-blocking IPv4 sockets, translating addresses at the boundary and turning errno into a
 * small set of negative results. Calls that would have to wait return at once, so callers poll for
 * readiness or try again. Datagram sockets are opened with packet information enabled; receives
 * use it to record the local arrival address, which a caller can hand back as the source of a
 * reply. Single and batch receives share one record type for this.
 */
#include "host/net/socket.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <time.h>
#include <unistd.h>

namespace host {
namespace {

// Reads errno, so it must run straight after the failed call, before another call can overwrite
// it. An interrupted call counts as kNetWouldBlock, because trying again is the answer to both.
int failure() {
  switch (errno) {
    case EAGAIN:
#if EWOULDBLOCK != EAGAIN
    case EWOULDBLOCK:
#endif
    case EINPROGRESS:
    case EALREADY:
    case EINTR:
      return kNetWouldBlock;
    case ECONNRESET:
    case EPIPE:
      return kNetReset;
    case ENOTCONN:
      return kNetNotConnected;
    case ENETUNREACH:
    case EHOSTUNREACH:
      return kNetUnreachable;
    case ECONNREFUSED:
      return kNetRefused;
    default:
      return kNetOther;
  }
}

// Port and address are copied as raw bytes since both layouts hold them big-endian; no byte
// swapping is needed.
sockaddr_in toPosix(const NetAddress& address) {
  sockaddr_in posix{};
  posix.sin_family = address.family == kNetFamilyInet ? AF_INET : AF_UNSPEC;
  std::memcpy(&posix.sin_port, address.port, 2);
  std::memcpy(&posix.sin_addr, address.address, 4);
  return posix;
}

void fromPosix(const sockaddr_storage& posix, NetAddress* address) {
  *address = NetAddress{};
  // Anything but IPv4 leaves the address all zero. That includes a receive that supplied no
  // source, because the callers zero the storage first.
  if (posix.ss_family != AF_INET) return;
  const auto& in = reinterpret_cast<const sockaddr_in&>(posix);
  address->family = kNetFamilyInet;
  std::memcpy(address->port, &in.sin_port, 2);
  std::memcpy(address->address, &in.sin_addr, 4);
}

bool makeNonBlocking(int socket) {
  int flags = fcntl(socket, F_GETFL, 0);
  return flags >= 0 && fcntl(socket, F_SETFL, flags | O_NONBLOCK) == 0;
}

// Shared by the peer and local lookups, which differ only in the system call passed as query. The
// address is written only on success.
int nameOf(int socket, NetAddress* address, int (*query)(int, sockaddr*, socklen_t*)) {
  sockaddr_storage posix{};
  socklen_t length = sizeof posix;
  if (query(socket, reinterpret_cast<sockaddr*>(&posix), &length) != 0) return failure();
  fromPosix(posix, address);
  return 0;
}

}  // namespace

int netOpen(uint16_t family, int type, int protocol) {
  if (family != kNetFamilyInet) return kNetOther;
  int posixType = type == kNetStream ? SOCK_STREAM : type == kNetDatagram ? SOCK_DGRAM : type == kNetRaw ? SOCK_RAW : -1;
  if (posixType < 0) return kNetOther;
  int socket = ::socket(AF_INET, posixType | SOCK_CLOEXEC, protocol);
  if (socket < 0) return failure();
  if (!makeNonBlocking(socket)) {
    // The error is taken before closing, since close may change errno.
    int error = failure();
    ::close(socket);
    return error;
  }
  if (type == kNetDatagram) {
    int on = 1;
    // Without this option the system refuses sends to a broadcast address.
    setsockopt(socket, SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
    // Each datagram tells the local address it arrived at, so replies leave from it.
    setsockopt(socket, IPPROTO_IP, IP_PKTINFO, &on, sizeof on);
  }
  return socket;
}

void netClose(int socket) {
  if (socket < 0) return;
  ::shutdown(socket, SHUT_RDWR);
  ::close(socket);
}

int netBind(int socket, const NetAddress& address) {
  sockaddr_in posix = toPosix(address);
  return ::bind(socket, reinterpret_cast<const sockaddr*>(&posix), sizeof posix) == 0 ? 0 : failure();
}

int netConnect(int socket, const NetAddress& address) {
  sockaddr_in posix = toPosix(address);
  // A stream connect usually cannot finish at once: EINPROGRESS comes back as kNetWouldBlock, and
  // netConnectedNow then tells when the connection is up.
  return ::connect(socket, reinterpret_cast<const sockaddr*>(&posix), sizeof posix) == 0 ? 0 : failure();
}

int netListen(int socket, int backlog) { return ::listen(socket, backlog) == 0 ? 0 : failure(); }

int netAccept(int socket, NetAddress* peer) {
  sockaddr_storage posix{};
  socklen_t length = sizeof posix;
  // On Linux an accepted socket does not inherit the listener's non-blocking mode, so both flags
  // are requested here.
  int accepted = ::accept4(socket, reinterpret_cast<sockaddr*>(&posix), &length, SOCK_NONBLOCK | SOCK_CLOEXEC);
  if (accepted < 0) return failure();
  if (peer) fromPosix(posix, peer);
  return accepted;
}

long netSend(int socket, const void* data, size_t length, int flags, const NetAddress* to) {
  (void)flags;
  // Sending on a stream whose peer has gone would otherwise raise SIGPIPE, which ends the process
  // by default; this way it is reported as kNetReset.
  int posixFlags = MSG_NOSIGNAL;
  ssize_t sent;
  if (to) {
    sockaddr_in posix = toPosix(*to);
    sent = ::sendto(socket, data, length, posixFlags, reinterpret_cast<const sockaddr*>(&posix), sizeof posix);
  } else {
    sent = ::send(socket, data, length, posixFlags);
  }
  return sent >= 0 ? static_cast<long>(sent) : failure();
}

int netSetReuseAddress(int socket) {
  int on = 1;
  // This has to be set before the bind it is meant to affect.
  return setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) == 0 ? 0 : failure();
}

long netSendFrom(int socket, const void* data, size_t length, const NetAddress& to, const uint8_t source[4]) {
  sockaddr_in posix = toPosix(to);
  iovec piece{const_cast<void*>(data), length};
  // The control buffer is aligned for the cmsghdr written into it, and CMSG_SPACE includes the
  // padding that the header and its data need.
  alignas(cmsghdr) unsigned char control[CMSG_SPACE(sizeof(in_pktinfo))] = {};
  msghdr message{};
  message.msg_name = &posix;
  message.msg_namelen = sizeof posix;
  message.msg_iov = &piece;
  message.msg_iovlen = 1;
  message.msg_control = control;
  message.msg_controllen = sizeof control;
  cmsghdr* header = CMSG_FIRSTHDR(&message);
  header->cmsg_level = IPPROTO_IP;
  header->cmsg_type = IP_PKTINFO;
  header->cmsg_len = CMSG_LEN(sizeof(in_pktinfo));
  // The interface index stays 0, so only the source address is dictated and routing still picks
  // the interface.
  in_pktinfo info{};
  std::memcpy(&info.ipi_spec_dst, source, 4);
  std::memcpy(CMSG_DATA(header), &info, sizeof info);
  ssize_t sent = ::sendmsg(socket, &message, MSG_NOSIGNAL);
  return sent >= 0 ? static_cast<long>(sent) : failure();
}

namespace {

// A receive's message record over one buffer, with room for the source and
// the local address the datagram arrived at.
struct ReceiveRecord {
  sockaddr_storage posix{};
  iovec piece{};
  alignas(cmsghdr) unsigned char control[CMSG_SPACE(sizeof(in_pktinfo))] = {};
  // The message points into this record and the caller's buffer, so neither may move or go away
  // until the receive and source() are done.
  void prepare(msghdr* message, void* buffer, size_t size) {
    piece = {buffer, size};
    *message = {};
    message->msg_name = &posix;
    // The kernel overwrites this length and msg_controllen with what it filled in, so a message
    // must be prepared again before each receive.
    message->msg_namelen = sizeof posix;
    message->msg_iov = &piece;
    message->msg_iovlen = 1;
    message->msg_control = control;
    message->msg_controllen = sizeof control;
  }
  // The source, with the arrival address in its padding bytes 4 to 7.
  void source(msghdr* message, NetAddress* from) const {
    fromPosix(posix, from);
    // Control messages of other kinds are skipped. When no packet information is present, the
    // padding keeps the zeros fromPosix wrote.
    for (cmsghdr* header = CMSG_FIRSTHDR(message); header; header = CMSG_NXTHDR(message, header)) {
      if (header->cmsg_level != IPPROTO_IP || header->cmsg_type != IP_PKTINFO) continue;
      in_pktinfo info;
      std::memcpy(&info, CMSG_DATA(header), sizeof info);
      // For a received packet ipi_spec_dst is the local address, not the header's destination. A
      // broadcast therefore still yields an address that netSendFrom can use as its source.
      std::memcpy(from->zero + 4, &info.ipi_spec_dst, 4);
    }
  }
};

}  // namespace

long netRecv(int socket, void* buffer, size_t size, int flags, NetAddress* from) {
  int posixFlags = (flags & kNetPeek) ? MSG_PEEK : 0;
  ssize_t received;
  if (from) {
    ReceiveRecord record;
    msghdr message;
    record.prepare(&message, buffer, size);
    received = ::recvmsg(socket, &message, posixFlags);
    // Only a successful receive fills in the source; on failure the caller's address is left as it
    // was.
    if (received >= 0) record.source(&message, from);
  } else {
    received = ::recv(socket, buffer, size, posixFlags);
  }
  return received >= 0 ? static_cast<long>(received) : failure();
}

int netRecvBatch(int socket, NetDatagram* datagrams, int count) {
  constexpr int kMost = 16;
  // The records live on the stack, so a batch is limited to 16; a larger count is refused rather
  // than cut down.
  if (count < 0 || count > kMost || (count > 0 && !datagrams)) return kNetOther;
  if (count == 0) return 0;
  ReceiveRecord records[kMost];
  mmsghdr messages[kMost];
  for (int i = 0; i < count; ++i) {
    records[i].prepare(&messages[i].msg_hdr, datagrams[i].buffer, datagrams[i].size);
    messages[i].msg_len = 0;
  }
  const int taken = ::recvmmsg(socket, messages, static_cast<unsigned>(count), MSG_DONTWAIT, nullptr);
  if (taken < 0) {
    const int error = failure();
    // An empty socket is a normal outcome for a batch, so it becomes a count of 0 instead of an
    // error.
    return error == kNetWouldBlock ? 0 : error;
  }
  // Entries from taken onwards keep their old length and source, so callers must go by the
  // returned count.
  for (int i = 0; i < taken; ++i) {
    datagrams[i].length = static_cast<long>(messages[i].msg_len);
    records[i].source(&messages[i].msg_hdr, &datagrams[i].from);
  }
  return taken;
}

int netSetTimeToLive(int socket, int ttl) {
  return setsockopt(socket, IPPROTO_IP, IP_TTL, &ttl, sizeof ttl) == 0 ? 0 : failure();
}

int netPeerAddress(int socket, NetAddress* address) { return nameOf(socket, address, ::getpeername); }

int netLocalAddress(int socket, NetAddress* address) { return nameOf(socket, address, ::getsockname); }

int netConnectedNow(int socket) {
  pollfd entry{socket, POLLOUT, 0};
  // The zero timeout makes this a check, not a wait. Being writable is not enough, because a
  // failed connect also ends the pending state; SO_ERROR below tells the two apart.
  if (::poll(&entry, 1, 0) != 1 || !(entry.revents & POLLOUT)) return 0;
  int error = 0;
  socklen_t length = sizeof error;
  // Reading SO_ERROR also clears it, so a failure seen here is not reported by a later query.
  if (getsockopt(socket, SOL_SOCKET, SO_ERROR, &error, &length) != 0) return 0;
  return error == 0 ? 1 : 0;
}

int netReadable(const int* sockets, int count, bool* readable) {
  constexpr int kMost = 64;
  if (count < 0 || count > kMost || (count > 0 && (!sockets || !readable))) return kNetOther;
  pollfd entries[kMost];
  for (int i = 0; i < count; ++i) entries[i] = {sockets[i], POLLIN, 0};
  const int ready = ::poll(entries, static_cast<nfds_t>(count), 0);
  if (ready < 0) return failure();
  // An error counts as readable so that the caller goes on to receive and collects it.
  for (int i = 0; i < count; ++i) readable[i] = (entries[i].revents & (POLLIN | POLLERR)) != 0;
  return ready;
}

int netRouteSource(int socket, const NetAddress& destination, NetAddress* local) {
  // Connecting a datagram socket sends nothing; it only makes the kernel choose a route and a
  // local address. The socket stays connected to the destination and then receives only from
  // there.
  int result = netConnect(socket, destination);
  if (result < 0) return result;
  return netLocalAddress(socket, local);
}

uint32_t netTickCount() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  // The sum is made in 64 bits and then cut: 5 s and 250000000 ns give 5250. Unsigned subtraction
  // of two readings stays right across the wrap, as 5 - 4294967291 gives 10.
  return static_cast<uint32_t>(static_cast<uint64_t>(now.tv_sec) * 1000u + static_cast<uint64_t>(now.tv_nsec) / 1000000u);
}

}  // namespace host
