/*
 * Moves length-prefixed records over a byte stream, where one socket call may carry only part of a
 * record. Listen and Connect open a socket and hand it to Adopt, whose idle callback drives
 * Process; that pass completes the connection, fills the receive ring through ReceiveSome and
 * drains the send ring through SendSome. The counts receivedBytes and sentBytes remember how far
 * the current record has come between passes. Send, and Peek or Recv on an empty ring, also run a
 * pass.
 */
#include "net/modules/tcp_module.h"

#include <algorithm>
#include <cstring>

#include "net/socket/address.h"
#include "platform/runtime/print.h"

namespace sootwire {
namespace {

// Slot layout, both rings: time (4 bytes), length (2 bytes, little-endian, as
// on the wire), payload.
constexpr int kTimeBytes = 4;
constexpr int kLengthBytes = 2;
constexpr int kHeader = kTimeBytes + kLengthBytes;
constexpr int kSendSpare = 8;
constexpr uint32_t kIdleIntervalMs = 100;
constexpr uint32_t kKeepAliveMs = 50;
constexpr int kBacklog = 5;

void idleCallback(SootwireSocket*, int, void* user) { static_cast<TcpModule*>(user)->Process(); }

}  // namespace

TcpModule* TcpModule::Create(int maximumRecord, int receiveSlots, int sendSlots) {
  // Adding 11 before rounding down to a multiple of 4 keeps the payload limit, slot - 8, from
  // falling below the request: 100 gives 111, a slot of 108 and a limit of 100. A request of 0
  // gives a slot of 8 and is refused below.
  int slot = (maximumRecord + 11) & 0x7FFC;
  if (maximumRecord < 0 || slot < kSendSpare + 4 || receiveSlots < 2 || sendSlots < 2) {
    PRINT_print(PRINT_CONNECTION, "TcpModule::Create - unusable sizes\n");
    return nullptr;
  }
  auto* module = new TcpModule;
  if (!module) return nullptr;
  if (!AllocateRings(&module->receive, &module->send, slot, receiveSlots, sendSlots, "TcpModule::Create")) {
    delete module;
    return nullptr;
  }
  std::strcpy(module->tag, "TCP");
  LockInit(&module->lock);
  return module;
}

CommModule* TcpModule::Construct(int maximumRecord, int receiveSlots, int sendSlots) {
  return Create(maximumRecord, receiveSlots, sendSlots);
}

TcpModule::~TcpModule() = default;

void TcpModule::Destroy() {
  {
    // The socket, whose idle callback holds a pointer to this module, is closed before the module
    // is freed, and the hold ends before LockDelete.
    LockHold hold(&lock);
    if (state == kConnected) state = kClosed;
    Close();
  }
  LockDelete(&lock);
  delete this;
}

int TcpModule::Resolve(const char* text, char* buffer, int size, char separator) {
  // This one word is answered with 0 and buffer is left untouched.
  if (text && std::strcmp(text, "internet") == 0) return 0;
  return CommModule::Resolve(text, buffer, size, separator);
}

void TcpModule::Reset() {
  receive.Reset();
  send.Reset();
  // Clearing the partial counts makes a new connection start at a record boundary in both
  // directions.
  receivedBytes = sentBytes = 0;
  lastSend = Tick() - 5000;
  lastReceive = Tick();
}

void TcpModule::Close() {
  if (socket) SocketClose(socket);
  socket = nullptr;
}

// Takes over the socket and overwrites the pointer, so an earlier socket must be closed first.
void TcpModule::Adopt(SootwireSocket* adopted) {
  socket = adopted;
  SocketSetIdle(socket, 2, kIdleIntervalMs, this, idleCallback);
}

int TcpModule::Listen(const char* text) {
  LockHold hold(&lock);
  if (state != kIdle || socket) return kSootwireWrongState;
  SockAddr address{};
  if (!(ParseSocketAddress(&address, text) & 2)) return kSootwireBadAddress;
  Reset();
  SootwireSocket* opened = SocketOpen(host::kNetFamilyInet, host::kNetStream, 0);
  if (!opened) return kSootwireNoSocket;
  if (SocketBind(opened, &address, kSockAddrLength) != 0 || SocketListen(opened, kBacklog) != 0) {
    SocketClose(opened);
    return kSootwireUnreachable;
  }
  Adopt(opened);
  state = kListening;
  return 0;
}

int TcpModule::Connect(const char* text) {
  LockHold hold(&lock);
  if (state != kIdle || socket) return kSootwireWrongState;
  SockAddr address{};
  // Both result bits are required here, while Listen is content with bit 2.
  if (ParseSocketAddress(&address, text) != 3) return kSootwireBadAddress;
  Reset();
  SootwireSocket* opened = SocketOpen(host::kNetFamilyInet, host::kNetStream, 0);
  if (!opened) return kSootwireNoSocket;
  peer = address;
  SocketConnect(opened, &address, kSockAddrLength);
  Adopt(opened);
  // The connection is not taken as made yet; Process moves to kConnected when SocketInfo answers
  // 1.
  state = kConnecting;
  return 0;
}

void TcpModule::Unlisten() {
  LockHold hold(&lock);
  Close();
  // Listen and Connect accept only kIdle without a socket, so a closed module has to pass through
  // here before it is used again.
  state = kIdle;
}

void TcpModule::Unconnect() { Unlisten(); }

int TcpModule::StatusOf(int moduleState) const {
  return MapStatus(moduleState, kIdle, kClosed, kConnecting, kListening, kConnected);
}

int TcpModule::Send(const void* data, int length, int) {
  LockHold hold(&lock);
  if (state != kConnected) return kSootwireWrongState;
  if (length == 0) return send.Count() + 1;
  if (send.Full()) return 0;
  if (length < 0 || length > send.SlotSize() - kSendSpare || !data) return kSootwireRefused;
  uint8_t* slot = send.At(send.write);
  // The time stays local: SendSome transmits from the length word onward.
  PutLE32(slot, Tick());
  PutLE16(slot + kTimeBytes, static_cast<uint32_t>(length));
  std::memcpy(slot + kHeader, data, static_cast<size_t>(length));
  send.write = send.Advance(send.write);
  if (sendHook) sendHook(this, data, length, Tick());
  Process();
  // Process may already have sent everything, and an answer of 0 would mean full.
  return std::max(send.Count(), 1);
}

int TcpModule::Take(void* destination, int size, uint32_t* time, bool remove) {
  LockHold hold(&lock);
  if (receive.Empty()) Process();
  // The state is not tested, so records received before the connection closed can still be read.
  if (receive.Empty()) return kSootwireOther;
  const uint8_t* slot = receive.At(receive.read);
  int length = static_cast<int>(GetLE16(slot + kTimeBytes));
  if (time) *time = GetLE32(slot);
  if (destination && size > 0) std::memcpy(destination, slot + kHeader, static_cast<size_t>(std::min(size, length)));
  if (remove) receive.read = receive.Advance(receive.read);
  return length;
}

int TcpModule::Peek(void* destination, int size, uint32_t* time) { return Take(destination, size, time, false); }

int TcpModule::Recv(void* destination, int size, uint32_t* time) { return Take(destination, size, time, true); }

// Makes one read into the slot at the write offset, which Process has checked is free. True means
// bytes arrived and another call is worthwhile; false means nothing was waiting or the module
// closed.
bool TcpModule::ReceiveSome() {
  uint8_t* slot = receive.At(receive.write);
  // The length word is read first and the payload after it, never past the record's end. For a
  // 300-byte record the first read asks for 2 bytes and the next for 300; if 100 arrive, the one
  // after asks for 302 - 102 = 200.
  int wanted = receivedBytes < kLengthBytes ? kLengthBytes - receivedBytes
                                            : kLengthBytes + static_cast<int>(GetLE16(slot + kTimeBytes)) - receivedBytes;
  if (receivedBytes == 0) PutLE32(slot, Tick());
  int got = SocketRecv(socket, slot + kTimeBytes + receivedBytes, wanted, 0, nullptr, nullptr);
  if (got < 0) {
    state = kClosed;
    return false;
  }
  if (got == 0) return false;
  receivedBytes += got;
  if (receivedBytes == kLengthBytes) {
    int length = static_cast<int>(GetLE16(slot + kTimeBytes));
    // Checked as soon as the length word is complete, before any payload is written. With a slot
    // of 108, a length over 102 closes the module, since the stream has no other mark by which to
    // find the next record.
    if (length > receive.SlotSize() - kHeader) {
      PRINT_print(PRINT_CONNECTION, "TcpModule::ReceiveSome - record of %d bytes is longer than a slot\n", length);
      state = kClosed;
      return false;
    }
  }
  if (receivedBytes < kLengthBytes) return true;
  int length = static_cast<int>(GetLE16(slot + kTimeBytes));
  if (receivedBytes < kLengthBytes + length) return true;
  receivedBytes = 0;
  lastReceive = Tick();
  // A keep-alive leaves the write offset where it is, so the next record reuses the slot.
  if (length == 0) return true;
  receive.write = receive.Advance(receive.write);
  if (receiveHook) receiveHook(this, slot + kHeader, length, GetLE32(slot));
  notifyReasons |= kNotifyRecords;
  return true;
}

void TcpModule::SendSome() {
  // After more than 50 ms without sending, an empty record is queued like any other, so the loop
  // below also handles it when the socket takes only part.
  if (sentBytes == 0 && send.Empty() && Tick() - lastSend > kKeepAliveMs && !send.Full()) {
    uint8_t* slot = send.At(send.write);
    PutLE32(slot, Tick());
    PutLE16(slot + kTimeBytes, 0);
    send.write = send.Advance(send.write);
  }
  while (!send.Empty()) {
    uint8_t* slot = send.At(send.read);
    int total = kLengthBytes + static_cast<int>(GetLE16(slot + kTimeBytes));
    // Resumes where the last send stopped: with 60 of 102 bytes gone, it offers the remaining 42.
    // The record leaves the ring only when its total has been sent.
    int sent = SocketSend(socket, slot + kTimeBytes + sentBytes, total - sentBytes, 0, nullptr, 0);
    if (sent < 0) {
      state = kClosed;
      return;
    }
    if (sent == 0) return;
    lastSend = Tick();
    sentBytes += sent;
    if (sentBytes < total) continue;
    sentBytes = 0;
    send.read = send.Advance(send.read);
  }
}

void TcpModule::Process() {
  if (!LockTry(&lock)) return;
  if (state == kConnecting && socket && SocketInfo(socket, FourCC("stat"), nullptr, nullptr) == 1) state = kConnected;
  if (state == kListening && socket) {
    SootwireSocket* accepted = SocketAccept(socket, nullptr, nullptr);
    if (accepted) {
      // The listening socket is closed before the accepted one replaces it, so a module serves one
      // connection for each Listen.
      Close();
      Adopt(accepted);
      state = kConnected;
    }
  }
  // A full ring stops the reading, and the unread bytes wait in the socket until Recv frees a
  // slot.
  while (state == kConnected && !receive.Full() && ReceiveSome()) {
  }
  if (state == kConnected) SendSome();
  // Runs after both directions have been served, so one call reports the reasons gathered in this
  // pass, with the lock still held.
  RunNotify();
  LockLeave(&lock);
}

}  // namespace sootwire
