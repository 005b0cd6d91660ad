#pragma once
// The transport's platform layer: start-up and shutdown, socket records that
// never block with one mapping of failures to the transport's result codes,
// per-socket idle callbacks, the idle registry and the idle thread that runs
// it every 50 milliseconds.

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "host/net/socket.h"
#include "net/socket/sootwire_lock.h"

namespace sootwire {

using SockAddr = host::NetAddress;
constexpr int kSockAddrLength = static_cast<int>(sizeof(SockAddr));

// Results of transport operations (non-negative results are counts or handles).
enum SootwireResult : int {
  kSootwireFailed = -1,
  kSootwireWrongState = -2,
  kSootwireBadAddress = -3,
  kSootwireNoSocket = -4,
  kSootwireUnreachable = -5,
  kSootwireRefused = -6,
  kSootwireOther = -7,
  kSootwireBusy = -8,
};

struct SootwireSocket;
using SocketIdleCallback = void (*)(SootwireSocket* socket, int zero, void* user);
constexpr uint32_t kIdleRunning = 0xFFFFFFFFu;

// The base of every record the transport allocates: counted blocks of the
// network layer tagged "Sootwire"; a failed allocation gives null.
struct SootwireRecord {
  static void* operator new(std::size_t size) noexcept;
  static void operator delete(void* block) noexcept;
};

struct SootwireSocket : SootwireRecord {
  SootwireSocket* next = nullptr;
  int handle = -1;
  uint16_t family = 0;
  int type = 0;
  int protocol = 0;
  int idleMode = 0;
  uint32_t idleLast = 0;
  uint32_t idleInterval = 0;
  void* idleUser = nullptr;
  SocketIdleCallback idleCallback = nullptr;
};

// The transport's millisecond clock (the monotonic clock unless a test set another).
uint32_t SootwireTick();
// Tests: replaces the clock (null puts the monotonic clock back).
void SootwireSetClock(uint32_t (*clock)());

// Starts the idle thread and registers the socket idle pass.
void SootwireStartUp();
// Closes every socket still open and stops the idle thread.
void SootwireShutDown();
bool SootwireIsStarted();
// The socket library version, major version in the high byte.
int SootwireVersion();

using IdleFunction = void (*)(void* argument);
void IdleAdd(IdleFunction function, void* argument);
void IdleRemove(IdleFunction function, void* argument);
// Returns once no idle pass is running.
void IdleWait();
// One idle pass over the registry (the idle thread's work; tests call it directly).
void IdlePass();
// The registry's size (tests).
int IdleCount();
// One socket idle pass (registered at start-up; tests without the thread call it).
void SocketIdlePass();

SootwireSocket* SocketOpen(uint16_t family, int type, int protocol);
int SocketClose(SootwireSocket* socket);
int SocketBind(SootwireSocket* socket, const SockAddr* address, int length);
int SocketConnect(SootwireSocket* socket, const SockAddr* address, int length);
int SocketListen(SootwireSocket* socket, int backlog);
SootwireSocket* SocketAccept(SootwireSocket* socket, SockAddr* address, int* length);
int SocketSend(SootwireSocket* socket, const void* data, int length, int flags, const SockAddr* address,
               int addressLength);
// A datagram to address that leaves from the local address source, whatever
// address the route would pick; the bytes sent or a transport result.
int SocketSendFrom(SootwireSocket* socket, const void* data, int length, const SockAddr* address,
                   const uint8_t source[4]);
// Lets other sockets bind the same address and port (before SocketBind).
int SocketShareAddress(SootwireSocket* socket);
// Receive flag that swaps the answers -1 and 0.
constexpr int kRecvSwapClosed = 0x20;
int SocketRecv(SootwireSocket* socket, void* buffer, int size, int flags, SockAddr* address, int* addressLength);
// Up to count (at most 16) datagrams waiting on a datagram socket, taken in
// one call without waiting; each source carries the receive time as
// SocketRecv's does. How many were taken (0: none waiting), or a transport
// result.
int SocketRecvBatch(SootwireSocket* socket, host::NetDatagram* datagrams, int count);
// Which of count (at most 64) sockets have something to receive, asked in
// one call without waiting: readable[i] for each; the number readable, or a
// transport result.
int SocketsReadable(SootwireSocket* const* sockets, int count, bool* readable);

constexpr int32_t FourCC(const char (&code)[5]) {
  return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint8_t>(code[0])) << 24 |
                              static_cast<uint32_t>(static_cast<uint8_t>(code[1])) << 16 |
                              static_cast<uint32_t>(static_cast<uint8_t>(code[2])) << 8 |
                              static_cast<uint32_t>(static_cast<uint8_t>(code[3])));
}
// 'conn' and 'peer': the peer's address; 'bind': the local address; 'stat': 1 when connected.
int SocketInfo(SootwireSocket* socket, int32_t code, SockAddr* address, int* length);
int SocketSetIdle(SootwireSocket* socket, int mode, uint32_t interval, void* user, SocketIdleCallback callback);

// The local address this machine uses toward destination.
int LocalAddressFor(SockAddr* address, int* length, const SockAddr* destination, int destinationLength);

}  // namespace sootwire
