/*
 * Wraps host sockets in records kept on one shared list and runs timed callbacks for them from an
 * idle thread. Opening or accepting puts a record on the list; closing takes it off and queues it,
 * and a later socket pass frees it. The registry lock is held for a whole idle pass, while the
 * global lock (passed as null) guards the socket list, the queue of closed records and the
 * callback settings. A pass takes the registry lock first and the global lock second, and other
 * code has to respect that order. Host failures are translated to the transport's result codes in
 * one place.
 */
#include "net/socket/sootwire.h"

#include "net/nil/nil_alloc.h"

#include <cstring>

#include "host/system/thread.h"
#include "platform/runtime/print.h"

namespace sootwire {
namespace {

constexpr int kIdleEntries = 32;
constexpr int kIdleSleepMs = 50;
constexpr int kVersion = 0x0200;
constexpr int kRawTimeToLiveByte = 8;

struct IdleEntry {
  IdleFunction function;
  void* argument;
};

SootwireSocket* socketList = nullptr;
SootwireSocket* deferredFree = nullptr;
SootwireLock registryLock;
IdleEntry registry[kIdleEntries];
int registryCount = 0;
std::atomic<bool> runFlag{false};
// -1 until the thread has run, 1 while it loops, 0 once it has left the loop.
std::atomic<int> threadState{-1};
host::Thread* idleThread = nullptr;
int version = 0;
bool started = false;
std::atomic<uint32_t (*)()> clockOverride{nullptr};

void idleThreadEntry(void*) {
  threadState.store(1);
  while (runFlag.load()) {
    IdlePass();
    host::sleepMs(kIdleSleepMs);
  }
  threadState.store(0);
}

void socketIdlePassEntry(void*) { SocketIdlePass(); }

void pushOnList(SootwireSocket* record) {
  LockHold hold(nullptr);
  record->next = socketList;
  socketList = record;
}

bool unlink(SootwireSocket* record) {
  LockHold hold(nullptr);
  // The walk holds the address of the link that leads to each record, so removing the head needs
  // no special case.
  for (SootwireSocket** at = &socketList; *at; at = &(*at)->next) {
    if (*at == record) {
      *at = record->next;
      return true;
    }
  }
  return false;
}

// Would-block and reset both become 0, meaning nothing was transferred; counts pass through
// unchanged.
int mapped(long result) {
  if (result >= 0) return static_cast<int>(result);
  switch (result) {
    case host::kNetWouldBlock:
    case host::kNetReset:
      return 0;
    case host::kNetNotConnected:
      return kSootwireWrongState;
    case host::kNetUnreachable:
      return kSootwireUnreachable;
    case host::kNetRefused:
      return kSootwireRefused;
    default:
      return kSootwireOther;
  }
}

// SocketClose sets the handle to -1, so a closed record that is still waiting to be freed is
// refused here.
bool usable(const SootwireSocket* record) { return record && record->handle >= 0; }

}  // namespace

uint32_t SootwireTick() {
  uint32_t (*clock)() = clockOverride.load(std::memory_order_relaxed);
  return clock ? clock() : host::netTickCount();
}

void SootwireSetClock(uint32_t (*clock)()) { clockOverride.store(clock); }

void SootwireStartUp() {
  if (started) return;
  registryCount = 0;
  threadState.store(-1);
  LockInit(nullptr);
  LockInit(&registryLock);
  // Set before the thread exists, because its loop would otherwise end on the first test.
  runFlag.store(true);
  // The argument only has to be non-null, since IdleAdd refuses null and IdlePass drops entries
  // without one; socketIdlePassEntry ignores it.
  IdleAdd(socketIdlePassEntry, &socketList);
  idleThread = host::startThread(idleThreadEntry, nullptr, 0);
  if (idleThread) {
    host::setThreadNice(idleThread, -10);
    host::resumeThread(idleThread);
  } else {
    // Start-up still completes without the thread, but idle passes then run only when IdlePass is
    // called directly.
    runFlag.store(false);
    PRINT_print(PRINT_CONNECTION, "SootwireStartUp - no idle thread\n");
  }
  version = kVersion;
  started = true;
}

void SootwireShutDown() {
  if (!started) return;
  // Unregistering the socket pass and waiting out a running one comes first, so that the idle
  // thread makes no socket callbacks while the sockets are being closed.
  IdleRemove(socketIdlePassEntry, &socketList);
  IdleWait();
  for (;;) {
    SootwireSocket* head;
    {
      // The lock covers only the read of the head. Holding it across SocketClose, which waits for
      // the registry lock, would reverse the order a pass uses and could deadlock.
      LockHold hold(nullptr);
      head = socketList;
    }
    if (!head) break;
    SocketClose(head);
  }
  // The thread notices the flag after its current pass and sleep, so the wait below can take 50 ms
  // or more. The locks may be deleted only after it has ended.
  runFlag.store(false);
  if (idleThread) {
    while (threadState.load() > 0 || !host::threadHasEnded(idleThread)) host::sleepMs(1);
    host::releaseThread(idleThread);
    idleThread = nullptr;
  }
  // No pass runs any more: the records closed last are freed here.
  SocketIdlePass();
  LockDelete(&registryLock);
  LockDelete(nullptr);
  version = 0;
  started = false;
}

bool SootwireIsStarted() { return started; }

int SootwireVersion() { return version; }

void IdleAdd(IdleFunction function, void* argument) {
  if (!function || !argument) return;
  LockHold hold(&registryLock);
  // Entries cleared by IdleRemove count toward the 32 until a pass squeezes them out.
  if (registryCount >= kIdleEntries) {
    PRINT_print(PRINT_CONNECTION, "IdleAdd - registry full\n");
    return;
  }
  registry[registryCount++] = {function, argument};
}

void IdleRemove(IdleFunction function, void* argument) {
  LockHold hold(&registryLock);
  for (int i = 0; i < registryCount; ++i) {
    if (registry[i].function == function && registry[i].argument == argument) {
      // The slot is cleared but not closed up, because the caller may be a function that IdlePass
      // is running while it walks the registry by index.
      registry[i] = {nullptr, nullptr};
      return;
    }
  }
}

// IdlePass holds the registry lock throughout, so getting the lock means that no other thread is
// in a pass. Called from inside a pass, it returns at once because the lock is reentrant.
void IdleWait() {
  LockEnter(&registryLock);
  LockLeave(&registryLock);
}

int IdleCount() {
  LockHold hold(&registryLock);
  return registryCount;
}

void IdlePass() {
  // When another thread holds the registry, this pass is skipped and the idle thread tries again
  // after its next sleep.
  if (!LockTry(&registryLock)) return;
  for (int i = 0; i < registryCount;) {
    IdleEntry entry = registry[i];
    if (entry.function && entry.argument) {
      entry.function(entry.argument);
      ++i;
    } else {
      // The last entry fills the hole and i stays put, so the moved entry is looked at next: A,
      // hole, C becomes A, C and C still runs in this pass. The order of entries is not kept.
      registry[i] = registry[--registryCount];
    }
  }
  LockLeave(&registryLock);
}

void SocketIdlePass() {
  uint32_t now = SootwireTick();
  LockHold hold(nullptr);
  // A callback may open and close sockets: after each call the walk starts
  // again from the head, where every record already called is no longer due.
  for (SootwireSocket* record = socketList; record;) {
    // Unsigned subtraction survives the clock's wrap: from 0xFFFFFF00 to 0x64 it gives 356 ms. The
    // interval must be exceeded, so 1000 comes due at 1001. A new record has idleLast 0, so its
    // first call can come on the very next pass.
    if (!record->idleInterval || !record->idleCallback || record->idleLast == kIdleRunning ||
        now - record->idleLast <= record->idleInterval) {
      record = record->next;
      continue;
    }
    // The mark keeps a nested pass, started from within the callback, from calling this record
    // again.
    record->idleLast = kIdleRunning;
    record->idleCallback(record, 0, record->idleUser);
    now = SootwireTick();
    // The next interval counts from the end of the callback. Writing here works even if the
    // callback closed its own socket, because SocketClose only queues the record for the loop
    // below.
    record->idleLast = now;
    record = socketList;
  }
  while (deferredFree) {
    SootwireSocket* record = deferredFree;
    deferredFree = record->next;
    delete record;
  }
}

// Being noexcept, a null result makes the new expression yield null without running the
// constructor, which is what the null checks after each new depend on.
void* SootwireRecord::operator new(std::size_t size) noexcept {
  return NILAlloc(kSootwireTag, static_cast<int32_t>(size));
}

void SootwireRecord::operator delete(void* block) noexcept { NILFree(block); }

SootwireSocket* SocketOpen(uint16_t family, int type, int protocol) {
  int handle = host::netOpen(family, type, protocol);
  if (handle < 0) {
    PRINT_print(PRINT_CONNECTION, "SocketOpen - no socket (family %d, type %d)\n", family, type);
    return nullptr;
  }
  auto* record = new SootwireSocket;
  if (!record) {
    host::netClose(handle);
    return nullptr;
  }
  record->handle = handle;
  record->family = family;
  record->type = type;
  record->protocol = protocol;
  pushOnList(record);
  return record;
}

// The order matters: unlinking hides the record from later passes, IdleWait outlasts a pass that
// may still be using it, and only then is the handle closed. Outside the idle thread, the caller
// must not hold the global lock, since a running pass may be waiting for it.
int SocketClose(SootwireSocket* record) {
  if (!record) return 0;
  unlink(record);
  IdleWait();
  host::netClose(record->handle);
  record->handle = -1;
  LockHold hold(nullptr);
  record->next = deferredFree;
  deferredFree = record;
  return 0;
}

int SocketBind(SootwireSocket* record, const SockAddr* address, int length) {
  if (!usable(record) || !address || length < kSockAddrLength) return kSootwireOther;
  return mapped(host::netBind(record->handle, *address));
}

int SocketConnect(SootwireSocket* record, const SockAddr* address, int length) {
  if (!usable(record) || !address || length < kSockAddrLength) return kSootwireOther;
  return mapped(host::netConnect(record->handle, *address));
}

int SocketListen(SootwireSocket* record, int backlog) {
  if (!usable(record)) return kSootwireOther;
  return mapped(host::netListen(record->handle, backlog));
}

SootwireSocket* SocketAccept(SootwireSocket* record, SockAddr* address, int* length) {
  if (!usable(record) || record->family != host::kNetFamilyInet) return nullptr;
  // Checked before accepting, so that a bad address argument does not cost a waiting connection.
  if (address && (!length || *length < kSockAddrLength)) return nullptr;
  SockAddr peer{};
  int handle = host::netAccept(record->handle, &peer);
  if (handle < 0) return nullptr;
  if (address) {
    *address = peer;
    *length = kSockAddrLength;
  }
  auto* accepted = new SootwireSocket;
  if (!accepted) {
    host::netClose(handle);
    return nullptr;
  }
  accepted->handle = handle;
  accepted->family = record->family;
  accepted->type = record->type;
  accepted->protocol = record->protocol;
  pushOnList(accepted);
  return accepted;
}

int SocketSend(SootwireSocket* record, const void* data, int length, int flags, const SockAddr* address,
               int addressLength) {
  if (!usable(record) || length < 0 || (length > 0 && !data)) return kSootwireOther;
  const auto* bytes = static_cast<const uint8_t*>(data);
  if (record->type == host::kNetRaw) {
    // The data starts with an IPv4 header: its time-to-live goes to the
    // socket, the rest is sent.
    if (length <= kRawTimeToLiveByte) return 0;
    host::netSetTimeToLive(record->handle, bytes[kRawTimeToLiveByte]);
    // The low four bits of the first byte give the header length in 4-byte words: 0x45 means 5 * 4
    // = 20, so 40 bytes of a 60-byte packet are sent.
    int header = (bytes[0] & 0x0F) * 4;
    if (length - header <= 0) return 0;
    bytes += header;
    length -= header;
  }
  if (address && addressLength < kSockAddrLength) return kSootwireOther;
  return mapped(host::netSend(record->handle, bytes, static_cast<size_t>(length), flags, address));
}

int SocketSendFrom(SootwireSocket* record, const void* data, int length, const SockAddr* address,
                   const uint8_t source[4]) {
  if (!usable(record) || length < 0 || (length > 0 && !data) || !address || !source) return kSootwireOther;
  return mapped(host::netSendFrom(record->handle, data, static_cast<size_t>(length), *address, source));
}

int SocketShareAddress(SootwireSocket* record) {
  if (!usable(record)) return kSootwireOther;
  return mapped(host::netSetReuseAddress(record->handle));
}

namespace {

// The receive time rides in the address's padding, big-endian.
void stampReceiveTime(SockAddr* address) {
  const uint32_t now = SootwireTick();
  address->zero[0] = static_cast<uint8_t>(now >> 24);
  address->zero[1] = static_cast<uint8_t>(now >> 16);
  address->zero[2] = static_cast<uint8_t>(now >> 8);
  address->zero[3] = static_cast<uint8_t>(now);
}

}  // namespace

int SocketRecvBatch(SootwireSocket* record, host::NetDatagram* datagrams, int count) {
  if (!usable(record)) return kSootwireOther;
  const int taken = host::netRecvBatch(record->handle, datagrams, count);
  if (taken < 0) return mapped(taken);
  for (int i = 0; i < taken; ++i) stampReceiveTime(&datagrams[i].from);
  return taken;
}

int SocketRecv(SootwireSocket* record, void* buffer, int size, int flags, SockAddr* address, int* addressLength) {
  if (!usable(record) || size < 0 || !buffer) return kSootwireOther;
  if (address && (!addressLength || *addressLength < kSockAddrLength)) return kSootwireOther;
  long received = host::netRecv(record->handle, buffer, static_cast<size_t>(size), flags, address);
  // A received count of 0 becomes -1, while would-block is mapped to 0, so the caller can tell a
  // closed connection from one with nothing waiting. kRecvSwapClosed exchanges just these two
  // answers.
  int result = received == 0 ? -1 : mapped(received);
  if (received > 0 && address) {
    stampReceiveTime(address);
    *addressLength = kSockAddrLength;
  }
  if (flags & kRecvSwapClosed) {
    if (result == -1)
      result = 0;
    else if (result == 0)
      result = -1;
  }
  return result;
}

int SocketsReadable(SootwireSocket* const* sockets, int count, bool* readable) {
  constexpr int kMost = 64;
  if (count < 0 || count > kMost || (count > 0 && (!sockets || !readable))) return kSootwireOther;
  int handles[kMost];
  for (int i = 0; i < count; ++i) {
    // One unusable socket fails the whole question before readable is written. Handles keep their
    // index, so readable[i] belongs to sockets[i].
    if (!usable(sockets[i])) return kSootwireOther;
    handles[i] = sockets[i]->handle;
  }
  const int ready = host::netReadable(handles, count, readable);
  return ready < 0 ? mapped(ready) : ready;
}

int SocketInfo(SootwireSocket* record, int32_t code, SockAddr* address, int* length) {
  if (address) {
    if (!length || *length < kSockAddrLength) return kSootwireOther;
    // Cleared before the record is checked, so an unusable socket leaves zeros and not the
    // caller's old bytes.
    std::memset(address, 0, sizeof *address);
  }
  if (!usable(record)) return kSootwireOther;
  SockAddr scratch{};
  SockAddr* out = address ? address : &scratch;
  if (code == FourCC("conn") || code == FourCC("peer")) {
    host::netPeerAddress(record->handle, out);
    return 0;
  }
  if (code == FourCC("bind")) {
    host::netLocalAddress(record->handle, out);
    return 0;
  }
  if (code == FourCC("stat")) {
    // Without a peer address the answer is 0, and the host is not asked about the connection.
    if (host::netPeerAddress(record->handle, &scratch) < 0) return 0;
    return host::netConnectedNow(record->handle);
  }
  return -1;
}

int SocketSetIdle(SootwireSocket* record, int mode, uint32_t interval, void* user, SocketIdleCallback callback) {
  if (!record) return kSootwireOther;
  // A socket pass holds this lock during its callbacks, so it never sees half-changed settings,
  // and once another thread returns from here the old callback is no longer running. An interval
  // of 0 or a null callback turns the calls off.
  LockHold hold(nullptr);
  record->idleMode = mode;
  record->idleInterval = interval;
  record->idleUser = user;
  record->idleCallback = callback;
  return 0;
}

int LocalAddressFor(SockAddr* address, int* length, const SockAddr* destination, int destinationLength) {
  if (!address || !length || !destination || *length != destinationLength || destinationLength < kSockAddrLength)
    return kSootwireFailed;
  if (destination->family != host::kNetFamilyInet) {
    std::memset(address, 0, static_cast<size_t>(*length));
    return kSootwireBadAddress;
  }
  *address = *destination;
  std::memset(address->address, 0, 4);
  SootwireSocket* probe = SocketOpen(host::kNetFamilyInet, host::kNetDatagram, 0);
  if (!probe) return 0;
  SockAddr route{};
  if (version >= 0x0200 && host::netRouteSource(probe->handle, *destination, &route) == 0) {
    static constexpr uint8_t kLoopback[4] = {127, 0, 0, 1};
    const uint8_t* local = std::memcmp(route.address, kLoopback, 4) == 0 ? destination->address : route.address;
    std::memcpy(address->address, local, 4);
  }
  static constexpr uint8_t kNone[4] = {0, 0, 0, 0};
  if (std::memcmp(address->address, kNone, 4) == 0 && host::netRouteSource(probe->handle, *destination, &route) == 0)
    std::memcpy(address->address, route.address, 4);
  SocketClose(probe);
  return 0;
}

}  // namespace sootwire
