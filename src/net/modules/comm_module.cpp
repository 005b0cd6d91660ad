/*
 * Gives the comm modules their common parts: default address resolution, locked access to state
 * and callback, parsing of datagram address texts, and the memory rings that hold record slots.
 * Public calls take the lock that ModuleLock supplies, so a module can choose which lock guards
 * it. Reasons for a callback gather in notifyReasons until RunNotify hands them over in one call.
 */
#include "net/modules/comm_module.h"

#include <cstdint>
#include <cstring>

#include "net/nil/nil_alloc.h"
#include "net/socket/address.h"
#include "net/socket/sootwire.h"
#include "platform/runtime/print.h"

namespace sootwire {
namespace {

// Where "localhost" is resolved toward: this machine's address on its LAN.
constexpr uint8_t kLanProbe[4] = {192, 168, 1, 1};
constexpr uint16_t kLanProbePort = 79;

}  // namespace

uint32_t CommModule::Tick() { return SootwireTick(); }

int CommModule::Resolve(const char* text, char* buffer, int size, char separator) {
  (void)separator;
  if (!buffer || size < 2 || !text) return kSootwireFailed;
  std::strcpy(buffer, "*");
  if (resolveBusy) return kSootwireBusy;
  if (std::strcmp(text, "localhost") != 0) {
    uint8_t address[4];
    static constexpr uint8_t kNone[4] = {};
    if (ParseDotted(address, text) != 0 || std::memcmp(address, kNone, 4) == 0) return 0;
    size_t length = std::strlen(text);
    // The text and a second terminator.
    if (length + 2 > static_cast<size_t>(size)) return 0;
    std::memcpy(buffer, text, length);
    buffer[length] = buffer[length + 1] = '\0';
    return 1;
  }
  if (size < 16) return 0;
  SockAddr destination{};
  destination.family = host::kNetFamilyInet;
  std::memcpy(destination.address, kLanProbe, 4);
  SetAddressPort(&destination, kLanProbePort);
  SockAddr local{};
  int length = kSockAddrLength;
  LocalAddressFor(&local, &length, &destination, kSockAddrLength);
  static constexpr uint8_t kNone[4] = {};
  static constexpr uint8_t kLoopback[4] = {127, 0, 0, 1};
  // The local address started as zeros, so if none was filled in the answer falls back to
  // 127.0.0.1.
  FormatDotted(std::memcmp(local.address, kNone, 4) == 0 ? kLoopback : local.address, buffer, size);
  return 1;
}

void CommModule::Callback(NotifyFunction function) {
  LockHold hold(ModuleLock());
  notify = function;
  notifyReasons |= kNotifyInstalled;
}

int CommModule::Status() {
  LockHold hold(ModuleLock());
  return StatusOf(state);
}

int CommModule::State() {
  LockHold hold(ModuleLock());
  return state;
}

SockAddr CommModule::LocalAddress() {
  LockHold hold(ModuleLock());
  SockAddr address{};
  int length = kSockAddrLength;
  if (socket) SocketInfo(socket, FourCC("bind"), &address, &length);
  return address;
}

// Each module numbers its states in its own way and passes those numbers in; a state that matches
// none of them becomes kStatusOther.
int MapStatus(int state, int idle, int closed, int connecting, int listening, int connected) {
  if (state == idle || state == closed) return kStatusIdle;
  if (state == connecting || state == listening) return kStatusOpening;
  return state == connected ? kStatusConnected : kStatusOther;
}

bool ParseDatagramConnect(const char* text, SockAddr* peer, uint32_t* localPort) {
  uint32_t address = 0, port = 0, second = 0;
  int parsed = ParseAddressText(&address, &port, &second, text);
  // Bit 1 stands for an address, bit 2 for a port and bit 4 for a second port; connecting needs
  // the first two.
  if ((parsed & 3) != 3) return false;
  ParseSocketAddress(peer, text);
  // With one port, 5000, the peer is at 5000 and the local side uses 5001. With 5000 and 6000, the
  // local side uses 5000 and the peer 6000.
  SetAddressPort(peer, (parsed & 4) ? second : port);
  *localPort = (parsed & 4) ? port : port + 1;
  return true;
}

bool ParseDatagramListen(const char* text, uint32_t* localPort, SockAddr* peer) {
  uint32_t address = 0, port = 0, second = 0;
  int parsed = ParseAddressText(&address, &port, &second, text);
  if (!(parsed & 2)) return false;
  *localPort = port;
  *peer = SockAddr{};
  if (parsed & 1) {
    ParseSocketAddress(peer, text);
    // Mirrors ParseDatagramConnect: listening on 5000 expects the peer at 5001 unless a second
    // port is given. Without an address the peer stays all zero.
    SetAddressPort(peer, (parsed & 4) ? second : port + 1);
  }
  return true;
}

int BindPort(SootwireSocket* socket, uint32_t port) {
  SockAddr local{};
  local.family = host::kNetFamilyInet;
  SetAddressPort(&local, port);
  return SocketBind(socket, &local, kSockAddrLength);
}

void CommModule::RunNotify() {
  // The depth check keeps a callback that leads back here from being called again inside itself.
  if (notifyDepth != 0 || notifyReasons == 0) return;
  int reasons = notifyReasons;
  ++notifyDepth;
  if (notify) notify(this, reasons);
  --notifyDepth;
  notifyReasons = 0;
}

bool SlotRing::Allocate(int size, int count) {
  NILFree(buffer);
  buffer = nullptr;
  write = read = 0;
  slotSize = size;
  // Dividing first avoids an overflowing product: 1000 bytes by 3000000 slots fails because
  // INT32_MAX / 3000000 is 715. The size then becomes 0 and nothing is allocated.
  ringSize = size > 0 && count > 0 && size <= INT32_MAX / count ? size * count : 0;
  if (ringSize > 0) buffer = static_cast<uint8_t*>(NILAlloc(kSootwireTag, ringSize));
  if (!buffer) {
    slotSize = ringSize = 0;
    return false;
  }
  std::memset(buffer, 0, static_cast<size_t>(ringSize));
  return true;
}

SlotRing::~SlotRing() { NILFree(buffer); }

bool AllocateRings(SlotRing* receive, SlotRing* send, int slotSize, int receiveSlots, int sendSlots, const char* who) {
  // If only the second ring fails, the first keeps its memory until its next Allocate or its
  // destructor.
  if (receive->Allocate(slotSize, receiveSlots) && send->Allocate(slotSize, sendSlots)) return true;
  PRINT_print(PRINT_CONNECTION, "%s - no room for %d and %d slots of %d bytes\n", who, receiveSlots, sendSlots, slotSize);
  return false;
}

void WriteRecordSlot(uint8_t* at, const RecordSlot& slot, const void* payload) {
  PutLE32(at, slot.length);
  PutLE32(at + 4, slot.time);
  PutLE32(at + 8, slot.sequence);
  PutLE32(at + 12, slot.acknowledgement);
  // An empty record may come with a null payload, so the copy is skipped at length 0.
  if (slot.length) std::memcpy(at + kRecordSlotHeader, payload, slot.length);
}

uint32_t NewConnectionIdentifier(uint32_t now, const void* module, uint32_t previous) {
  uint32_t mixed = (now * 2654435761u) ^ static_cast<uint32_t>(reinterpret_cast<uintptr_t>(module) >> 4);
  // The result is never 0 and never equals previous. Adding a nonzero constant changes the value,
  // and where that sum wraps to 0, previous is 0x61C88647, so the answer 1 still differs.
  if (mixed == 0 || mixed == previous) mixed = previous + 0x9E3779B9u;
  return mixed == 0 ? 1 : mixed;
}

}  // namespace sootwire
