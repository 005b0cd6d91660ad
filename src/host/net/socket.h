#pragma once
// Sockets of this process on POSIX sockets, shaped as the transport uses them:
// IPv4 addresses in the 16-byte layout the transport stores and compares
// (family in host order, port and address big-endian, 8 bytes of padding the
// transport may use), descriptors that never block, and failures reported as
// the few kinds the transport tells apart.

#include <cstddef>
#include <cstdint>

namespace host {

// The address family and socket types as the transport numbers them.
constexpr uint16_t kNetFamilyInet = 2;
constexpr int kNetStream = 1;
constexpr int kNetDatagram = 2;
constexpr int kNetRaw = 3;
// Receive flag: look at the data without taking it.
constexpr int kNetPeek = 2;

struct NetAddress {
  uint16_t family;
  uint8_t port[2];
  uint8_t address[4];
  uint8_t zero[8];
};
static_assert(sizeof(NetAddress) == 16);

// Failure kinds (every operation answers a non-negative value on success).
enum NetError : int {
  kNetWouldBlock = -101,
  kNetReset = -102,
  kNetNotConnected = -103,
  kNetUnreachable = -104,
  kNetRefused = -105,
  kNetOther = -106,
};

// A non-blocking socket (datagram sockets may broadcast); its descriptor, or
// a NetError.
int netOpen(uint16_t family, int type, int protocol);
// Shuts the socket down both ways and closes it.
void netClose(int socket);

int netBind(int socket, const NetAddress& address);
int netConnect(int socket, const NetAddress& address);
int netListen(int socket, int backlog);
// The accepted connection's descriptor (non-blocking) and its peer, or a NetError.
int netAccept(int socket, NetAddress* peer);

// Bytes sent, or a NetError; with an address the datagram goes there.
long netSend(int socket, const void* data, size_t length, int flags, const NetAddress* to);
// Bytes received (0: the peer closed a stream), or a NetError; from, when
// given, gets the datagram's source, with the local address the datagram
// arrived at in its padding bytes 4 to 7 (zero when not known).
long netRecv(int socket, void* buffer, size_t size, int flags, NetAddress* from);

// One datagram of a batch receive: the caller's buffer and its size; the
// receive gives its length (cut to the size) and its source as netRecv does.
struct NetDatagram {
  void* buffer;
  size_t size;
  long length;
  NetAddress from;
};
// Up to count datagrams waiting on the socket in one call, without waiting
// for more: how many were taken (0 when none was waiting), or a NetError.
int netRecvBatch(int socket, NetDatagram* datagrams, int count);

// Lets other sockets of this machine bind the same address and port (each
// of them gets every broadcast datagram sent there).
int netSetReuseAddress(int socket);
// A datagram to `to` that leaves from the local address `source` (IP_PKTINFO),
// whatever address the route would pick; bytes sent, or a NetError.
long netSendFrom(int socket, const void* data, size_t length, const NetAddress& to, const uint8_t source[4]);

// Sets the time-to-live of outgoing packets.
int netSetTimeToLive(int socket, int ttl);
int netPeerAddress(int socket, NetAddress* address);
int netLocalAddress(int socket, NetAddress* address);
// 1 when the socket is writable at once and has no pending error, else 0.
int netConnectedNow(int socket);
// Asks once, without waiting, which of count sockets have something to read
// (a datagram, or an error to report): readable[i] is set for each; answers
// how many, or a NetError.
int netReadable(const int* sockets, int count, bool* readable);
// The local address this machine would send from toward destination (the
// route's source, found by connecting the given datagram socket); a NetError
// when there is no route.
int netRouteSource(int socket, const NetAddress& destination, NetAddress* local);

// Milliseconds of the monotonic clock; wraps at 2^32.
uint32_t netTickCount();

}  // namespace host
