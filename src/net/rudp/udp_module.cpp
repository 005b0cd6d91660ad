/*
 * Carries numbered records in order over UDP and sends lost ones again. Modules sit in one list
 * under one lock and may share a listening socket, so a datagram finds its module by socket and
 * peer address. Send fills the send ring, Transmit packs its records into datagrams and Release
 * frees them once acknowledged; on the way in, Dispatch, Receive and Deliver fill the receive ring
 * that Recv empties. Pass, driven by the sockets' idle callback, reads the datagrams first and
 * then runs each module's Periodic timers.
 */
#include "net/rudp/udp_module.h"

#include <algorithm>
#include <cstring>

#include "net/socket/address.h"
#include "platform/runtime/print.h"

// Datagram layout: sequence word (32-bit little-endian), acknowledgement word
// (32-bit little-endian), payload. A sequence word above 0x10000000 is a
// bundle: its top 4 bits count the extra records k, its low 28 bits number the
// newest record, whose payload comes first; each older record follows as its
// payload and one length byte, newest to oldest, so the receiver peels records
// off the end. Slot layout, both rings: length, time, sequence, acknowledgement
// (32 bits each), payload.

namespace sootwire {
namespace {

constexpr int kSlotHeader = kRecordSlotHeader;
constexpr int kWindowBytes = 2048;
constexpr int kMinimumBudget = 256;
constexpr int kPacketBudget = 512;
// A longer record closes its datagram in Transmit and so is the newest there. The newest has no
// length byte, so the lengths that need one stay within the 255 a byte can hold.
constexpr int kLongRecord = 250;
constexpr int kRecordsPerDatagram = 8;
constexpr int kPiggybackPayload = 64;
constexpr int kTransmitAtOnce = 16;
constexpr int kMaximumBundleCount = 15;
constexpr uint32_t kThresholdStart = 0x20000000u;
constexpr uint32_t kThresholdTop = 0xF0000000u;
constexpr uint32_t kIdleIntervalMs = 100;
constexpr uint32_t kStallMs = 250;
constexpr uint32_t kHandshakeMs = 1000;
constexpr uint32_t kSilenceMs = 120000;
constexpr uint32_t kRecentSendMs = 2000;
constexpr uint32_t kAcknowledgeDelayMs = 100;
constexpr uint32_t kAcknowledgeIdleMs = 2500;
// The receiver acknowledges once half the sender's window has arrived: a
// sender stops short of a full window, so a whole window never arrives
// between two acknowledgements.
constexpr int kAcknowledgeBytes = kWindowBytes / 2;
constexpr int kDatagramsPerPass = 256;
// Datagrams one receive call takes from a socket.
constexpr int kDatagramsPerCall = 8;
// Sockets a pass remembers as found empty (more are asked again, as before).
constexpr int kEmptySocketsPerPass = 16;

// What Transmit builds must fit its datagram buffer: a record alone, or a
// packet budget's worth of records with their length bytes, or piggybacked
// records within their own limit.
static_assert(kPacketBudget <= kUdpMaximumRecord);
static_assert(kPiggybackPayload <= kUdpMaximumRecord);
static_assert(kUdpHeaderBytes + kUdpMaximumRecord <= kUdpDatagramBytes);

UdpModule* moduleList = nullptr;
SootwireLock listLock;
int listMembers = 0;
// Atomic because the idle callback counts up just when it has failed to get the lock.
std::atomic<int> missedPasses{0};
// Shared by all modules, so a backlog on one connection raises the bundling of the others too.
uint32_t bundlingThreshold = kThresholdStart;

// Compares family, port and address only (the padding carries the receive time).
bool samePeer(const SockAddr& a, const SockAddr& b) { return CompareSocketAddress(&a, &b) == 0; }

// Serves the whole list and ignores its arguments, so a shared socket works whichever module set
// the callback. It never waits for the lock: a missed pass is counted and made up by Send.
// ListPass takes the lock again, so the lock must be re-entrant.
void idleCallback(SootwireSocket*, int, void*) {
  if (!LockTry(&listLock)) {
    missedPasses.fetch_add(1);
    return;
  }
  UdpModule::ListPass();
  LockLeave(&listLock);
}

}  // namespace

UdpModule* UdpModule::Create(int maximumRecord, int receiveSlots, int sendSlots) {
  // Adds the 16-byte slot header and rounds up to a multiple of 4: 101 bytes give 120, a slot with
  // room for 104. The rounded room must also stay within kUdpMaximumRecord, and a maximum of 0
  // leaves only the header and is refused.
  int slot = (maximumRecord + 19) & 0x7FFC;
  if (maximumRecord < 0 || maximumRecord > kUdpMaximumRecord || slot <= kSlotHeader ||
      slot - kSlotHeader > kUdpMaximumRecord || receiveSlots < 2 || sendSlots < 2) {
    PRINT_print(PRINT_CONNECTION, "UdpModule::Create - unusable sizes (records of %d bytes, at most %d)\n",
                maximumRecord, kUdpMaximumRecord);
    return nullptr;
  }
  auto* module = new UdpModule;
  if (!module) return nullptr;
  if (!AllocateRings(&module->receive, &module->send, slot, receiveSlots, sendSlots, "UdpModule::Create")) {
    delete module;
    return nullptr;
  }
  std::strcpy(module->tag, "UDP ");
  // The first module sets up the lock before it is held; Destroy deletes it with the last.
  if (listMembers == 0) LockInit(&listLock);
  LockHold hold(&listLock);
  ++listMembers;
  module->next = moduleList;
  moduleList = module;
  return module;
}

CommModule* UdpModule::Construct(int maximumRecord, int receiveSlots, int sendSlots) {
  return Create(maximumRecord, receiveSlots, sendSlots);
}

UdpModule::~UdpModule() = default;

// The disconnect has to go out before the socket closes, and the inner scope ends the hold before
// the lock itself may be deleted. The module is freed, so the pointer is dead afterwards.
void UdpModule::Destroy() {
  {
    LockHold hold(&listLock);
    for (UdpModule** at = &moduleList; *at; at = &(*at)->next) {
      if (*at == this) {
        *at = next;
        break;
      }
    }
    --listMembers;
    Disconnect();
    CloseSocket();
  }
  if (listMembers == 0) LockDelete(&listLock);
  delete this;
}

bool UdpModule::SharesSocket() const {
  for (UdpModule* other = moduleList; other; other = other->next)
    if (other != this && other->socket == socket) return true;
  return false;
}

// Closes the socket only when no other listed module uses it; otherwise just this module's pointer
// is dropped.
void UdpModule::CloseSocket() {
  if (socket && !SharesSocket()) SocketClose(socket);
  socket = nullptr;
}

void UdpModule::Reset() {
  std::memset(replyFrom, 0, sizeof replyFrom);
  receive.Reset();
  send.Reset();
  nextTransmit = 0;
  expected = nextSequence = kUdpFirstSequence;
  acknowledgementSent = lastTransmitted = expected - 1;
  unacknowledgedBytes = 0;
  // Five seconds back, so that the first request or poke, due after one second without a send,
  // goes at the next pass.
  lastSend = lastPeer = Tick() - 5000;
}

int UdpModule::Listen(const char* text) {
  uint32_t port = 0;
  SockAddr named{};
  if (!ParseDatagramListen(text, &port, &named)) return kSootwireBadAddress;
  SootwireSocket* opened = SocketOpen(host::kNetFamilyInet, host::kNetDatagram, 0);
  if (!opened) return kSootwireNoSocket;
  LockHold hold(&listLock);
  // Only an idle module may start. After a failed bind or a disconnection, Unlisten has to bring
  // the state back first.
  if (state != kIdle) {
    SocketClose(opened);
    return kSootwireWrongState;
  }
  Reset();
  peer = SockAddr{};
  SootwireSocket* shared = nullptr;
  // Port 0 leaves the choice to the system and so never shares. For another port, a module already
  // on it lends its socket, which has its idle callback set.
  for (UdpModule* other = moduleList; port != 0 && other && !shared; other = other->next)
    if (other != this && other->socket && AddressPort(other->LocalAddress()) == port) shared = other->socket;
  if (shared) {
    SocketClose(opened);
    socket = shared;
  } else {
    if (BindPort(opened, port) != 0) {
      SocketClose(opened);
      state = kFailedBind;
      return kSootwireUnreachable;
    }
    socket = opened;
    SocketSetIdle(socket, 2, kIdleIntervalMs, this, idleCallback);
  }
  peer = named;
  state = kBound;
  return 0;
}

// Sends nothing itself: a later pass sends the request, and the state becomes kConnected when the
// accept arrives. Until then Send returns kSootwireWrongState.
int UdpModule::Connect(const char* text) {
  uint32_t localPort = 0;
  SockAddr remote{};
  if (!ParseDatagramConnect(text, &remote, &localPort)) return kSootwireBadAddress;
  SootwireSocket* opened = SocketOpen(host::kNetFamilyInet, host::kNetDatagram, 0);
  if (!opened) return kSootwireNoSocket;
  // The given local port, else any.
  if (BindPort(opened, localPort) != 0 && BindPort(opened, 0) != 0) {
    SocketClose(opened);
    return kSootwireUnreachable;
  }
  LockHold hold(&listLock);
  if (state != kIdle) {
    SocketClose(opened);
    return kSootwireWrongState;
  }
  Reset();
  peer = remote;
  socket = opened;
  SocketSetIdle(socket, 2, kIdleIntervalMs, this, idleCallback);
  state = kConnecting;
  return 0;
}

void UdpModule::Unlisten() {
  LockHold hold(&listLock);
  Disconnect();
  CloseSocket();
  state = kIdle;
}

void UdpModule::Unconnect() { Unlisten(); }

SootwireLock* UdpModule::ModuleLock() { return &listLock; }

int UdpModule::StatusOf(int moduleState) const {
  return MapStatus(moduleState, kIdle, kDisconnected, kConnecting, kBound, kConnected);
}

SootwireSocket* UdpModule::Socket() {
  LockHold hold(&listLock);
  return socket;
}

// Returns the number of records still in the send ring, at least 1, when the record is queued; 0
// means the ring is full and nothing was queued. Length 0 queues nothing and returns that number
// plus one. Success does not mean the peer has the record.
int UdpModule::Send(const void* data, int length, int) {
  LockHold hold(&listLock);
  if (state != kConnected) return kSootwireWrongState;
  if (length == 0) return Waiting() + 1;
  if (send.Full()) return 0;
  if (length < 0 || length > send.SlotSize() - kSlotHeader || !data) return kSootwireRefused;
  WriteRecordSlot(send.At(send.write), {static_cast<uint32_t>(length), Tick(), nextSequence++, expected - 1}, data);
  send.write = send.Advance(send.write);
  // With 16 or more records waiting, transmission is left to the next pass, which can bundle them.
  if (Waiting() < kTransmitAtOnce) Transmit();
  if (missedPasses.exchange(0) > 0) ListPass();
  return std::max(Waiting(), 1);
}

// Runs a pass when the ring is empty, so a reader need not wait for the idle callback. The result
// is the record's full length even when size cut the copy short, and Recv removes the record all
// the same, so the rest is lost. The state is not checked: records received before a disconnection
// stay readable.
int UdpModule::Take(void* destination, int size, uint32_t* time, bool remove) {
  LockHold hold(&listLock);
  if (receive.Empty()) ListPass();
  if (receive.Empty()) return kSootwireOther;
  const uint8_t* at = receive.At(receive.read);
  RecordSlot slot = ReadRecordSlot(at);
  if (time) *time = slot.time;
  if (destination && size > 0)
    std::memcpy(destination, at + kSlotHeader, std::min<size_t>(static_cast<size_t>(size), slot.length));
  if (remove) receive.read = receive.Advance(receive.read);
  return static_cast<int>(slot.length);
}

int UdpModule::Peek(void* destination, int size, uint32_t* time) { return Take(destination, size, time, false); }

int UdpModule::Recv(void* destination, int size, uint32_t* time) { return Take(destination, size, time, true); }

// A set replyFrom becomes the source address; all zero leaves the choice to the system. lastSend
// moves only on success, so a handshake request that failed is tried again at the next pass.
bool UdpModule::SendDatagram(const uint8_t* datagram, int length) {
  if (!socket) return false;
  static constexpr uint8_t kAnyAddress[4] = {};
  int sent = std::memcmp(replyFrom, kAnyAddress, 4) != 0 ? SocketSendFrom(socket, datagram, length, &peer, replyFrom)
                                                         : SocketSend(socket, datagram, length, 0, &peer, kSockAddrLength);
  if (sent <= 0) return false;
  lastSend = Tick();
  bytesSent.fetch_add(static_cast<uint32_t>(length), std::memory_order_relaxed);
  packetsSent.fetch_add(1, std::memory_order_relaxed);
  return true;
}

bool UdpModule::SendControl(uint32_t sequence, uint32_t acknowledgement) {
  uint8_t datagram[kUdpHeaderBytes];
  PutLE32(datagram, sequence);
  PutLE32(datagram + 4, acknowledgement);
  return SendDatagram(datagram, kUdpHeaderBytes);
}

// Sends records from nextTransmit up to the window. They stay in the ring until Release, so moving
// nextTransmit back is all it takes to send them again.
void UdpModule::Transmit() {
  uint32_t now = Tick();
  int inFlight = 0;
  for (int at = send.read; at != nextTransmit; at = send.Advance(at)) inFlight += static_cast<int>(GetLE32(send.At(at)));
  int budget = kWindowBytes - inFlight;
  // With 1900 bytes in flight only 148 are left, under the minimum of 256, so nothing goes until
  // 250 ms have passed since the last send. Then 256 bytes are allowed, so that a full window
  // whose acknowledgements were lost does not stall for good.
  if (budget < kMinimumBudget) {
    if (now - lastSend <= kStallMs) return;
    budget = kMinimumBudget;
  }
  while (budget > 0) {
    // Take records from the next to transmit.
    int packet = std::min(budget, kPacketBudget);
    int first = nextTransmit;
    int taken = 0;
    while (nextTransmit != send.write) {
      int length = static_cast<int>(GetLE32(send.At(nextTransmit)));
      // The first record goes whatever its size; later ones must fit. With a packet of 512 and
      // records of 200 bytes, 311 and then 110 are left, so the third waits for the next datagram.
      if (taken > 0 && packet - (length + 1) <= 0) break;
      packet -= length + 1;
      nextTransmit = send.Advance(nextTransmit);
      ++taken;
      if (length > kLongRecord || taken == kRecordsPerDatagram) break;
    }
    if (taken == 0) break;
    // Newest first; each older record as payload and length byte.
    uint8_t datagram[kUdpDatagramBytes];
    int length = kUdpHeaderBytes;
    int newest = send.Back(nextTransmit);
    RecordSlot head = ReadRecordSlot(send.At(newest));
    // The maximum, because after a resend request older records pass here again and the limit
    // Release checks must not fall.
    lastTransmitted = std::max(lastTransmitted, head.sequence);
    uint32_t extra = 0;
    for (int at = newest, n = 0; n < taken; ++n, at = send.Back(at)) {
      RecordSlot slot = ReadRecordSlot(send.At(at));
      std::memcpy(datagram + length, send.At(at) + kSlotHeader, slot.length);
      length += static_cast<int>(slot.length);
      if (n > 0) {
        datagram[length++] = static_cast<uint8_t>(slot.length);
        ++extra;
      }
      if (sendHook) sendHook(this, send.At(at) + kSlotHeader, static_cast<int>(slot.length), now);
    }
    // Piggyback older unacknowledged records on a small datagram.
    int oldestTaken = first;
    // The start threshold 0x20000000 lets the count reach 2: with one extra the word is 0x1xxxxxxx
    // and passes, with two it is 0x2xxxxxxx and stops. The thresholds 0x40000000, 0x80000000 and
    // 0xF0000000 allow 4, 8 and 15. The older records directly precede those taken, which keeps
    // the numbers consecutive, as the receiver assumes.
    while (oldestTaken != send.read && extra < kMaximumBundleCount &&
           (extra << 28 | head.sequence) <= bundlingThreshold) {
      int older = send.Back(oldestTaken);
      RecordSlot slot = ReadRecordSlot(send.At(older));
      if (length - kUdpHeaderBytes + static_cast<int>(slot.length) + 1 > kPiggybackPayload) break;
      std::memcpy(datagram + length, send.At(older) + kSlotHeader, slot.length);
      length += static_cast<int>(slot.length);
      datagram[length++] = static_cast<uint8_t>(slot.length);
      ++extra;
      oldestTaken = older;
    }
    if (oldestTaken == send.read) {
      bundlingThreshold = kThresholdStart;
    } else {
      // Unacknowledged records were left out, so the next datagram may carry more of them; once a
      // datagram reaches back to the oldest, the threshold starts over.
      bundlingThreshold = bundlingThreshold >= 0x80000000u ? kThresholdTop : bundlingThreshold * 2;
    }
    PutLE32(datagram, extra << 28 | head.sequence);
    acknowledgementSent = expected - 1;
    PutLE32(datagram + 4, acknowledgementSent);
    // After a failed send nextTransmit stays advanced. The records are still in the ring and go
    // again when the peer asks for them or when Acknowledge repeats the newest.
    if (!SendDatagram(datagram, length)) break;
    unacknowledgedBytes = 0;
    budget -= length - kUdpHeaderBytes;
  }
}

// With transmitted records still waiting, it repeats the newest, and Transmit adds older ones and
// the acknowledgement. This is also how a lost last record is recovered, since the peer cannot
// notice a gap after it.
void UdpModule::Acknowledge() {
  if (Waiting() > 0 && nextTransmit == send.write) {
    nextTransmit = send.Back(send.write);
    Transmit();
    return;
  }
  acknowledgementSent = expected - 1;
  // An empty datagram with the next unused number: a peer that has everything ignores it, and one
  // that missed a record sees a gap and asks for it.
  SendControl(nextSequence, acknowledgementSent);
}

void UdpModule::Disconnect() {
  if (state != kConnected) return;
  SendControl(kUdpDisconnect, identifier);
  identifier = 0;
  state = kDisconnected;
}

void UdpModule::Release(uint32_t acknowledged) {
  // Only what was transmitted can have been received: an acknowledgement past
  // it is forged or corrupt, and would drop records the peer never saw.
  if (acknowledged > lastTransmitted) {
    PRINT_print(PRINT_CONNECTION, "UdpModule::Release - acknowledgement %u past the last record sent, %u\n",
                acknowledged, lastTransmitted);
    return;
  }
  while (send.read != send.write && GetLE32(send.At(send.read) + 8) <= acknowledged) {
    // After a rewind an acknowledgement may cover records not yet sent again; nextTransmit must
    // not fall behind the read position.
    if (nextTransmit == send.read) nextTransmit = send.Advance(nextTransmit);
    send.read = send.Advance(send.read);
  }
}

// In these datagrams the acknowledgement word holds the connection identifier. One that does not
// match is ignored, so late answers from an earlier connection do no harm, except for a request.
void UdpModule::Control(uint32_t sequence, uint32_t acknowledgement, int payloadLength) {
  if (payloadLength != 0) return;
  if (identifier != 0 && acknowledgement == identifier) {
    lastPeer = Tick() - 1000;
    // The peer repeats its request when the accept was lost, so it is answered again.
    if (sequence == kUdpRequest) {
      SendControl(kUdpAccept, identifier);
    } else if (sequence == kUdpAccept) {
      if (state == kConnecting) state = kConnected;
    } else if (state == kConnected) {
      identifier = 0;
      state = kDisconnected;
    }
  } else if (sequence == kUdpRequest) {
    // A request with another identifier means the peer has begun a new connection, so this one
    // ends. No accept goes out here; a bound module can take the peer's next request, as Dispatch
    // passes over disconnected modules.
    identifier = 0;
    state = kDisconnected;
  }
}

// Stores only the expected record. When the ring is full, expected stays put, so the record is not
// acknowledged and the sender keeps it. Duplicates are ignored, and a gap asks the peer to resend
// from the expected number.
UdpModule::Delivery UdpModule::Deliver(uint32_t sequence, uint32_t acknowledgement, const uint8_t* payload, int length,
                                       uint32_t time) {
  if (receive.Full()) return Delivery::kFull;
  if (sequence < expected) return Delivery::kIgnored;
  if (sequence > expected) {
    SendControl(kUdpResend, expected);
    return Delivery::kGap;
  }
  // Send never queues an empty record, so an empty payload is only an acknowledgement.
  if (length == 0) return Delivery::kIgnored;
  uint8_t* at = receive.At(receive.write);
  WriteRecordSlot(at, {static_cast<uint32_t>(length), time, sequence, acknowledgement}, payload);
  receive.write = receive.Advance(receive.write);
  ++expected;
  unacknowledgedBytes += length;
  notifyReasons |= kNotifyRecords;
  // The hook runs under the list lock and sees the payload inside the slot, which is reused once
  // the record has been taken.
  if (receiveHook) receiveHook(this, at + kSlotHeader, length, time);
  return Delivery::kStored;
}

void UdpModule::Receive(uint32_t sequence, uint32_t acknowledgement, const uint8_t* payload, int length,
                        uint32_t time) {
  if (sequence == kUdpResend) {
    // The word names the first record the peer lacks, so all before it have arrived: with 10 to 14
    // in flight and 12 asked for, 10 and 11 are released and sending restarts at 12.
    Release(acknowledgement - 1);
    // Nothing counts as in flight after this, so Transmit has the whole window again.
    nextTransmit = send.read;
    Transmit();
    return;
  }
  if (sequence < kUdpFirstSequence) return;
  int maximum = receive.SlotSize() - kSlotHeader;
  if (sequence <= kUdpBundleBase) {
    if (length > maximum) {
      PRINT_print(PRINT_CONNECTION, "UdpModule::Receive - record of %d bytes is longer than a slot\n", length);
      return;
    }
    Release(acknowledgement);
    Deliver(sequence, acknowledgement, payload, length, time);
    return;
  }
  // A bundle: check every record before any is delivered.
  uint32_t extra = sequence >> 28;
  uint32_t newest = sequence & 0x0FFFFFFFu;
  // Keeps newest - extra from falling below the first sequence or wrapping under zero.
  if (newest < kUdpFirstSequence + extra) {
    PRINT_print(PRINT_CONNECTION, "UdpModule::Receive - bundle numbers below the first sequence\n");
    return;
  }
  struct Piece {
    int offset;
    int length;
  } pieces[kMaximumBundleCount + 1];
  int end = length;
  // Peels from the end, so pieces run oldest to newest. For payloads of 10, 5 and 3 bytes, newest
  // first, end starts at 20: the byte at 19 says 3, giving a piece at 16; the byte at 15 says 5,
  // giving one at 10; the first 10 bytes are the newest.
  for (uint32_t i = 0; i < extra; ++i) {
    int pieceLength = end > 0 ? payload[end - 1] : -1;
    if (pieceLength < 0 || pieceLength > end - 1 || pieceLength > maximum) {
      PRINT_print(PRINT_CONNECTION, "UdpModule::Receive - bundle record %u runs past the datagram\n", i);
      return;
    }
    end -= 1 + pieceLength;
    pieces[i] = {end, pieceLength};
  }
  if (end > maximum) {
    PRINT_print(PRINT_CONNECTION, "UdpModule::Receive - bundle's first record is longer than a slot\n");
    return;
  }
  pieces[extra] = {0, end};
  Release(acknowledgement);
  // With 105 expected, a bundle of 104 to 107 skips 104 and stores the rest. It stops at a gap, as
  // each later record would send another resend request.
  for (uint32_t i = 0; i <= extra; ++i) {
    if (Deliver(newest - extra + i, acknowledgement, payload + pieces[i].offset, pieces[i].length, time) ==
        Delivery::kGap)
      break;
  }
}

void UdpModule::DispatchDatagram(SootwireSocket* on, const uint8_t* data, int length, const SockAddr& source) {
  LockHold hold(&listLock);
  Dispatch(on, data, length, source);
}

void UdpModule::Dispatch(SootwireSocket* on, const uint8_t* data, int length, const SockAddr& source) {
  if (length < kUdpHeaderBytes || length > kUdpDatagramBytes) {
    PRINT_print(PRINT_CONNECTION, "UdpModule::Dispatch - datagram of %d bytes dropped\n", length);
    return;
  }
  uint32_t sequence = GetLE32(data);
  uint32_t acknowledgement = GetLE32(data + 4);
  const uint8_t* payload = data + kUdpHeaderBytes;
  int payloadLength = length - kUdpHeaderBytes;
  uint32_t time = ReceiveStamp(source);
  bool taken = false;
  for (UdpModule* module = moduleList; module; module = module->next) {
    // Bound modules have no connection yet and disconnected ones are finished. Passing over both
    // lets a peer whose old connection ended reach a bound module with a new request.
    if (module->state == kBound || module->state == kDisconnected || module->socket != on ||
        !samePeer(module->peer, source))
      continue;
    taken = true;
    module->bytesReceived.fetch_add(static_cast<uint32_t>(length), std::memory_order_relaxed);
    module->packetsReceived.fetch_add(1, std::memory_order_relaxed);
    if (sequence >= kUdpRequest && sequence <= kUdpDisconnect) {
      module->Control(sequence, acknowledgement, payloadLength);
    } else if (module->state == kConnected) {
      module->lastPeer = module->Tick();
      module->Receive(sequence, acknowledgement, payload, payloadLength, time);
    }
  }
  // Only a request that no current connection took opens a new one, in the first bound module on
  // this socket. The module counts as connected at once; if its accept is lost, Control answers
  // the repeated request.
  if (!taken && sequence == kUdpRequest && payloadLength == 0 && acknowledgement != 0) {
    for (UdpModule* module = moduleList; module; module = module->next) {
      if (module->state != kBound || module->socket != on) continue;
      module->peer = source;
      std::memset(module->peer.zero, 0, sizeof module->peer.zero);
      // Replies leave from the address the request was sent to: a peer that
      // named one of this machine's addresses expects its answers from there.
      std::memcpy(module->replyFrom, ArrivalAddress(source), sizeof module->replyFrom);
      module->identifier = acknowledgement;
      module->lastPeer = module->Tick();
      module->state = kConnected;
      module->SendControl(kUdpAccept, module->identifier);
      break;
    }
  }
  // A bound module with a named peer sends pokes. The first connecting module on this socket then
  // aims its requests at the address the poke came from, which can differ from the one it was
  // given, and keeps its identifier.
  if (sequence == kUdpPoke && source.family == host::kNetFamilyInet) {
    for (UdpModule* module = moduleList; module; module = module->next) {
      if (module->state != kConnecting || module->socket != on || module->peer.family != host::kNetFamilyInet) continue;
      module->peer = source;
      std::memset(module->peer.zero, 0, sizeof module->peer.zero);
      break;
    }
  }
}

void UdpModule::Periodic() {
  uint32_t now = Tick();
  if (state == kConnecting && now - lastSend > kHandshakeMs) {
    // Chosen once per attempt: repeated requests must carry the same identifier, or the peer would
    // take each for a new connection and end the one it had accepted.
    if (identifier == 0) identifier = previousIdentifier = NewConnectionIdentifier(now, this, previousIdentifier);
    SendControl(kUdpRequest, identifier);
  }
  if (state == kConnected && nextTransmit != send.write) Transmit();
  // Silence counts only if this side has sent within the last 2 s. The acknowledgement sent after
  // 2.5 s of quiet brings that about even when there are no records to send.
  if (state == kConnected && now - lastPeer > kSilenceMs && now - lastSend < kRecentSendMs) Disconnect();
  if (state == kBound && peer.family == host::kNetFamilyInet && now - lastSend > kHandshakeMs) {
    SendControl(kUdpPoke, 0);
    // Set here even if the send failed, so a poke is tried about once a second rather than at
    // every pass.
    lastSend = now;
  }
  if (notifyReasons == 0 && now - lastPeriodicNotify > kStallMs) {
    notifyReasons |= kNotifyTick;
    lastPeriodicNotify = now;
  }
  // Comes before the decision to acknowledge, so records sent during a notification carry the
  // acknowledgement themselves.
  RunNotify();
  if (state == kConnected && nextTransmit == send.write) {
    // The tick is read anew because a send above may have set lastSend later than now, and the
    // unsigned difference would wrap to a huge quiet time.
    uint32_t quiet = Tick() - lastSend;
    if ((quiet > kAcknowledgeDelayMs && (expected - 1 != acknowledgementSent || Waiting() > 0)) ||
        quiet > kAcknowledgeIdleMs || unacknowledgedBytes >= kAcknowledgeBytes) {
      // Cleared here because Acknowledge does not clear it when it sends a bare header.
      unacknowledgedBytes = 0;
      Acknowledge();
    }
  }
}

void UdpModule::Pass() {
  // Datagrams in, one socket after another, until none is waiting, a few
  // from a socket in one call; one byte more than a datagram may hold shows
  // those that were cut short. A socket found empty (a call that found fewer
  // than it asked for) is not asked again in the pass: a datagram arriving
  // meanwhile waits for the next pass, as one arriving just after the pass would.
  uint8_t datagrams[kDatagramsPerCall][kUdpDatagramBytes + 1];
  host::NetDatagram batch[kDatagramsPerCall];
  SootwireSocket* empty[kEmptySocketsPerPass];
  int emptyCount = 0;
  auto foundEmpty = [&](const SootwireSocket* socket) {
    for (int i = 0; i < emptyCount; ++i)
      if (empty[i] == socket) return true;
    return false;
  };
  // One question for every socket first: those with nothing waiting count as
  // found empty, so a pass that finds nothing costs one call, not one a socket.
  SootwireSocket* listed[kEmptySocketsPerPass];
  int listedCount = 0;
  bool allListed = true;
  for (UdpModule* module = moduleList; module && allListed; module = module->next) {
    if (!module->socket) continue;
    bool known = false;
    for (int i = 0; i < listedCount; ++i) known = known || listed[i] == module->socket;
    if (known) continue;
    if (listedCount == kEmptySocketsPerPass) {
      allListed = false;
    } else {
      listed[listedCount++] = module->socket;
    }
  }
  bool readable[kEmptySocketsPerPass];
  // If the question fails or there are more than 16 sockets, none is marked and each is simply
  // read in turn.
  if (allListed && listedCount > 0 && SocketsReadable(listed, listedCount, readable) >= 0)
    for (int i = 0; i < listedCount; ++i)
      if (!readable[i]) empty[emptyCount++] = listed[i];
  // The limit of 256 datagrams keeps steady traffic from holding up the timers below.
  for (int count = 0; count < kDatagramsPerPass;) {
    bool any = false;
    for (UdpModule* module = moduleList; module && !any; module = module->next) {
      if (!module->socket || foundEmpty(module->socket)) continue;
      bool seen = false;
      // A shared socket is read only through the first module that has it; Dispatch finds the one
      // each datagram belongs to.
      for (UdpModule* earlier = moduleList; earlier != module; earlier = earlier->next)
        if (earlier->socket == module->socket) seen = true;
      if (seen) continue;
      const int wanted = std::min(kDatagramsPerCall, kDatagramsPerPass - count);
      for (int i = 0; i < wanted; ++i) batch[i] = {datagrams[i], sizeof datagrams[i], 0, {}};
      const int got = SocketRecvBatch(module->socket, batch, wanted);
      // An error also counts as found empty, so a failing socket is not asked over and over.
      if (got < wanted && emptyCount < kEmptySocketsPerPass) empty[emptyCount++] = module->socket;
      if (got <= 0) continue;
      any = true;
      count += got;
      for (int i = 0; i < got; ++i)
        if (batch[i].length > 0)
          Dispatch(module->socket, datagrams[i], static_cast<int>(batch[i].length), batch[i].from);
    }
    if (!any) break;
  }
  // Runs after the datagrams are in, so the timers and acknowledgements take account of what has
  // just arrived.
  for (UdpModule* module = moduleList; module; module = module->next) module->Periodic();
}

void UdpModule::ListPass() {
  LockHold hold(&listLock);
  // This pass makes up for the missed ones, so Send need not run another for them.
  missedPasses.store(0);
  Pass();
}

}  // namespace sootwire
