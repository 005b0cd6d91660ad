/*
 * Carries records over datagrams, with a stop-and-wait exchange for the reliable ones. Listen or
 * Connect opens a socket whose idle callback drives Process, and that pass repeats the handshake,
 * drains the socket through Dispatch into the receive ring and sends the head of the send ring.
 * Send fills the send ring and runs a pass itself, as Peek and Recv do when they find nothing
 * received. A module goes from idle through connecting or listening to connected, and once closed
 * it must return to idle through Unlisten or Unconnect before it can be opened again.
 */
#include "net/modules/srp_module.h"

#include <algorithm>
#include <cstring>

#include "net/socket/address.h"
#include "platform/runtime/print.h"

// Slot layout: time (32 bits: receive stamp, or last transmission with 0 for
// never), byte count (32 bits: type byte and payload), type byte, payload.

namespace sootwire {
namespace {

constexpr int kSlotHeader = 8;
// Bytes of a slot not offered to the payload; the 8-byte slot header and the type byte take 9 of
// them.
constexpr int kSendSpare = 11;
constexpr uint32_t kIdleIntervalMs = 100;
constexpr uint32_t kBeaconMs = 1000;
constexpr uint32_t kKeepAliveMs = 5000;
constexpr uint32_t kRetransmitMs = 250;
// Bounds the receive loop, so that a steady stream of datagrams cannot keep one pass, and its
// lock, going without end.
constexpr int kDatagramsPerPass = 256;

void idleCallback(SootwireSocket*, int, void* user) { static_cast<SrpModule*>(user)->Process(); }

// A source address carries the receive stamp in its zero field, which is cleared before the
// address is kept as the peer.
SockAddr withoutStamp(const SockAddr& address) {
  SockAddr clean = address;
  std::memset(clean.zero, 0, sizeof clean.zero);
  return clean;
}

}  // namespace

SrpModule* SrpModule::Create(int maximumRecord, int receiveSlots, int sendSlots) {
  // Adding 14 before rounding down to a multiple of 4 keeps the payload limit, slot - 11, from
  // falling below the request: 100 gives 114, a slot of 112 and a limit of 101.
  int slot = (maximumRecord + 14) & 0x7FFC;
  if (maximumRecord < 0 || slot <= kSendSpare || receiveSlots < 2 || sendSlots < 2) {
    PRINT_print(PRINT_CONNECTION, "SrpModule::Create - unusable sizes\n");
    return nullptr;
  }
  auto* module = new SrpModule;
  if (!module) return nullptr;
  if (!AllocateRings(&module->receive, &module->send, slot, receiveSlots, sendSlots, "SrpModule::Create")) {
    delete module;
    return nullptr;
  }
  std::strcpy(module->tag, "SRP");
  module->receiveSlots = receiveSlots;
  LockInit(&module->lock);
  return module;
}

CommModule* SrpModule::Construct(int maximumRecord, int receiveSlots, int sendSlots) {
  return Create(maximumRecord, receiveSlots, sendSlots);
}

SrpModule::~SrpModule() = default;

void SrpModule::Destroy() {
  {
    // The disconnect must go out before Close drops the socket, and the inner block ends the hold
    // before LockDelete.
    LockHold hold(&lock);
    if (state == kConnected) {
      SendDatagram(kSrpDisconnect, nullptr, 0);
      state = kClosed;
    }
    Close();
  }
  LockDelete(&lock);
  delete this;
}

// The counters start so that both ends agree on the first record: 63 advances to 0 when sending,
// and -1 makes 0 the number expected on receipt. Setting lastBeacon back 5000 ms makes the first
// request or beacon due at once.
void SrpModule::Reset() {
  receive.Reset();
  send.Reset();
  lastReliableReceived = -1;
  reliableSequence = unreliableSequence = 63;
  lastSend = lastBeacon = Tick() - 5000;
  lastReceive = Tick();
}

void SrpModule::Close() {
  if (socket) SocketClose(socket);
  socket = nullptr;
}

int SrpModule::Listen(const char* text) {
  LockHold hold(&lock);
  if (state != kIdle || socket) return kSootwireWrongState;
  uint32_t port = 0;
  SockAddr named{};
  if (!ParseDatagramListen(text, &port, &named)) return kSootwireBadAddress;
  Reset();
  // The state changes only after Open succeeds, so a failure leaves the module idle and ready for
  // another try.
  if (int result = Open(port); result != 0) return result;
  peer = named;
  state = kListening;
  return 0;
}

int SrpModule::Connect(const char* text) {
  LockHold hold(&lock);
  if (state != kIdle || socket) return kSootwireWrongState;
  uint32_t localPort = 0;
  SockAddr remote{};
  if (!ParseDatagramConnect(text, &remote, &localPort)) return kSootwireBadAddress;
  Reset();
  if (int result = Open(localPort); result != 0) return result;
  peer = remote;
  state = kConnecting;
  return 0;
}

int SrpModule::Open(uint32_t port) {
  SootwireSocket* opened = SocketOpen(host::kNetFamilyInet, host::kNetDatagram, 0);
  if (!opened) return kSootwireNoSocket;
  // The socket is not yet the module's own here, so a failed bind has to close it directly; Close
  // would not find it.
  if (BindPort(opened, port) != 0) {
    SocketClose(opened);
    return kSootwireUnreachable;
  }
  socket = opened;
  SocketSetIdle(socket, 2, kIdleIntervalMs, this, idleCallback);
  return 0;
}

void SrpModule::Unlisten() {
  LockHold hold(&lock);
  Close();
  state = kIdle;
}

void SrpModule::Unconnect() { Unlisten(); }

int SrpModule::StatusOf(int moduleState) const {
  return MapStatus(moduleState, kIdle, kClosed, kConnecting, kListening, kConnected);
}

bool SrpModule::SendDatagram(uint8_t type, const void* payload, int length) {
  // A listening module that was given no address has a zero peer until a request arrives, so it
  // has nowhere to send.
  if (!socket || peer.family != host::kNetFamilyInet) return false;
  uint8_t datagram[1 + 0x7FFC];
  datagram[0] = type;
  if (length > 0) std::memcpy(datagram + 1, payload, static_cast<size_t>(length));
  if (SocketSend(socket, datagram, length + 1, 0, &peer, kSockAddrLength) <= 0) return false;
  // Any datagram sent, whatever its type, puts off the next keep-alive.
  lastSend = Tick();
  bytesSent.fetch_add(static_cast<uint32_t>(length + 1), std::memory_order_relaxed);
  packetsSent.fetch_add(1, std::memory_order_relaxed);
  return true;
}

int SrpModule::Send(const void* data, int length, int flags) {
  LockHold hold(&lock);
  if (state != kConnected) return kSootwireWrongState;
  if (length == 0) return send.Count() + 1;
  if (send.Full()) return 0;
  if (length < 0 || length > send.SlotSize() - kSendSpare || !data) return kSootwireRefused;
  // An unreliable record bypasses the ring: it goes out once, straight from the caller's data, and
  // the answer is 1 whether or not the socket took it.
  if (flags & kSendUnreliable) {
    unreliableSequence = (unreliableSequence + 1) % 64;
    SendDatagram(static_cast<uint8_t>(kSrpUnreliable + unreliableSequence), data, length);
    return 1;
  }
  reliableSequence = (reliableSequence + 1) % 64;
  uint8_t* slot = send.At(send.write);
  // Time 0 makes Retransmit send the record as soon as it reaches the head of the ring.
  PutLE32(slot, 0);
  PutLE32(slot + 4, static_cast<uint32_t>(length + 1));
  slot[kSlotHeader] = static_cast<uint8_t>(kSrpReliable + reliableSequence);
  std::memcpy(slot + kSlotHeader + 1, data, static_cast<size_t>(length));
  send.write = send.Advance(send.write);
  if (sendHook) sendHook(this, data, length, Tick());
  Process();
  // An acknowledgement read by Process may already have emptied the ring, and an answer of 0 would
  // mean full.
  return std::max(send.Count(), 1);
}

int SrpModule::Take(void* destination, int size, uint32_t* time, bool remove) {
  LockHold hold(&lock);
  if (receive.Empty()) Process();
  if (receive.Empty()) return kSootwireOther;
  const uint8_t* slot = receive.At(receive.read);
  // The stored count includes the type byte. The answer is the whole payload length even when less
  // is copied: a 50-byte record read with size 20 copies 20 bytes and answers 50.
  int length = static_cast<int>(GetLE32(slot + 4)) - 1;
  if (time) *time = GetLE32(slot);
  if (destination && size > 0)
    std::memcpy(destination, slot + kSlotHeader + 1, static_cast<size_t>(std::min(size, length)));
  if (remove) receive.read = receive.Advance(receive.read);
  return length;
}

int SrpModule::Peek(void* destination, int size, uint32_t* time) { return Take(destination, size, time, false); }

int SrpModule::Recv(void* destination, int size, uint32_t* time) { return Take(destination, size, time, true); }

// The caller must have checked that a slot is free and that the datagram fits. The reason marked
// here reaches the user when Process calls RunNotify.
void SrpModule::Store(const uint8_t* datagram, int length, uint32_t time) {
  uint8_t* slot = receive.At(receive.write);
  PutLE32(slot, time);
  PutLE32(slot + 4, static_cast<uint32_t>(length));
  std::memcpy(slot + kSlotHeader, datagram, static_cast<size_t>(length));
  receive.write = receive.Advance(receive.write);
  notifyReasons |= kNotifyRecords;
  if (receiveHook) receiveHook(this, slot + kSlotHeader + 1, length - 1, time);
}

void SrpModule::Dispatch(const uint8_t* datagram, int length, const SockAddr& source) {
  uint8_t type = datagram[0];
  bool fromPeer = CompareSocketAddress(&peer, &source) == 0;
  if (type >= kSrpRequest && type < kSrpUnreliable) {
    // A connecting module learns its peer from a beacon and a listening one
    // from a request; otherwise only the peer is heard.
    if (!fromPeer && !(type == kSrpBeacon && state == kConnecting) && !(type == kSrpRequest && state == kListening))
      return;
    lastReceive = Tick() - 1000;
    if (type == kSrpRequest) {
      if (state == kListening) {
        peer = withoutStamp(source);
        state = kConnected;
      }
      // A connected module answers its peer's repeated request as well, because the first accept
      // may have been lost.
      SendDatagram(kSrpAccept, nullptr, 0);
    } else if (type == kSrpBeacon && state == kConnecting) {
      peer = withoutStamp(source);
    } else if (type == kSrpAccept && state == kConnecting) {
      state = kConnected;
    } else if (type == kSrpDisconnect && state == kConnected) {
      state = kClosed;
    }
    return;
  }
  if (state != kConnected || !fromPeer || type < kSrpUnreliable) return;
  lastReceive = Tick();
  // The upper two bits of the type give the kind and the lower six the sequence: 130 is reliable
  // record 2, and its acknowledgement is 194.
  int sequence = type & 63;
  if (type >= kSrpAcknowledge) {
    // Only the head of the ring is in flight, so a late acknowledgement with another sequence
    // removes nothing.
    if (!send.Empty() && (send.At(send.read)[kSlotHeader] & 63) == sequence) send.read = send.Advance(send.read);
    return;
  }
  if (length - 1 > receive.SlotSize() - kSlotHeader - 1) {
    PRINT_print(PRINT_CONNECTION, "SrpModule::Dispatch - record of %d bytes is longer than a slot\n", length - 1);
    return;
  }
  uint32_t time = ReceiveStamp(source);
  if (type >= kSrpReliable) {
    // Staying silent while the ring is full makes the sender keep the record and try again.
    if (receive.Full()) return;
    uint8_t acknowledgement = static_cast<uint8_t>(kSrpAcknowledge + sequence);
    // A repeat of the last record means its acknowledgement may have been lost. It is acknowledged
    // again but not stored, so the user gets it once.
    if (sequence == lastReliableReceived) {
      SendDatagram(acknowledgement, nullptr, 0);
    } else if (sequence == (lastReliableReceived + 1) % 64) {
      lastReliableReceived = sequence;
      Store(datagram, length, time);
      SendDatagram(acknowledgement, nullptr, 0);
    }
    return;
  }
  // Unreliable records leave the last eighth of the ring to reliable ones: with 32 slots they are
  // dropped once 4 or fewer are free.
  if (receive.Free() > receiveSlots / 8) Store(datagram, length, time);
}

void SrpModule::Retransmit() {
  if (send.Empty()) return;
  uint8_t* slot = send.At(send.read);
  uint32_t sent = GetLE32(slot);
  uint32_t now = Tick();
  // Unsigned subtraction keeps the interval right when the tick count wraps.
  if (sent != 0 && now - sent < kRetransmitMs) return;
  // A failed send leaves the old time in place, so the record stays due. A tick of 0 is stored as
  // 1, because 0 means never sent.
  if (SendDatagram(slot[kSlotHeader], slot + kSlotHeader + 1, static_cast<int>(GetLE32(slot + 4)) - 1))
    PutLE32(slot, now ? now : 1);
}

void SrpModule::Process() {
  // A pass that cannot get the lock is skipped instead of waiting; the idle callback will start
  // another.
  if (!LockTry(&lock)) return;
  uint32_t now = Tick();
  if (state == kConnecting && now - lastBeacon > kBeaconMs) {
    SendDatagram(kSrpRequest, nullptr, 0);
    lastBeacon = now;
  } else if (state == kListening && peer.family == host::kNetFamilyInet && now - lastBeacon > kBeaconMs) {
    SendDatagram(kSrpBeacon, nullptr, 0);
    lastBeacon = now;
  }
  uint8_t datagram[1 + 0x7FFC];
  int size = std::min<int>(sizeof datagram, receive.SlotSize());
  // Socket and state are tested on each turn because a datagram can close the connection in the
  // middle of the loop.
  for (int count = 0; count < kDatagramsPerPass && socket && state >= kConnecting && state <= kConnected; ++count) {
    SockAddr source{};
    int sourceLength = kSockAddrLength;
    int got = SocketRecv(socket, datagram, size, 0, &source, &sourceLength);
    if (got == 0) break;
    // Only -1 is passed over; any other negative answer closes the module.
    if (got == -1) continue;
    if (got < 0) {
      state = kClosed;
      break;
    }
    Dispatch(datagram, got, source);
  }
  if (state == kConnected && send.Empty() && Tick() - lastSend > kKeepAliveMs) SendDatagram(kSrpKeepAlive, nullptr, 0);
  // Coming after the receive loop, this can send the next record in the same pass that read the
  // acknowledgement of the one before.
  if (state == kConnected) Retransmit();
  RunNotify();
  LockLeave(&lock);
}

}  // namespace sootwire
