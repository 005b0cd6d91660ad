#pragma once
// The transport's uniform module record: one medium (TCP, SRP, reliable UDP,
// modem, serial) behind one set of operations, moving whole records through a
// receive ring and a send ring of fixed slots and telling its user about
// activity through one notify function.

#include <atomic>
#include <cstdint>

#include "net/socket/sootwire.h"
#include "net/socket/sootwire_lock.h"
#include "platform/runtime/byte_cursor.h"

namespace sootwire {

class CommModule;
struct SootwireLink;

// Notify reasons.
constexpr int kNotifyRecords = 1;
constexpr int kNotifyInstalled = 2;
constexpr int kNotifyTick = 4;

// Status answers.
constexpr int kStatusIdle = 1;
constexpr int kStatusOpening = 2;
constexpr int kStatusConnected = 3;
constexpr int kStatusOther = 4;

// Send flag: the record may be lost (modules that tell the two kinds apart).
constexpr int kSendUnreliable = 1;

using NotifyFunction = void (*)(CommModule* module, int reasons);
using RecordHook = void (*)(CommModule* module, const void* data, int length, uint32_t time);

class CommModule : public SootwireRecord {
 public:
  virtual ~CommModule() = default;

  // A new module of the same kind.
  virtual CommModule* Construct(int maximumRecord, int receiveSlots, int sendSlots) = 0;
  // Closes the module and frees it.
  virtual void Destroy() = 0;
  // A user-typed address as connectable text into buffer: 1 written, 0 left "*", -8 busy.
  virtual int Resolve(const char* text, char* buffer, int size, char separator);
  virtual void Unresolve() {}
  virtual int Listen(const char* text) = 0;
  virtual void Unlisten() = 0;
  virtual int Connect(const char* text) = 0;
  virtual void Unconnect() = 0;
  // Installs the notify function (null: none) and marks reason 2.
  virtual void Callback(NotifyFunction function);
  // 1 idle or closed, 2 connecting or listening, 3 connected, 4 anything else.
  virtual int Status();
  virtual uint32_t Tick();
  // Queues one record: the records queued (at least 1), 0 when full, -2 in the
  // wrong state, -6 too long; length 0 answers the records queued plus 1.
  virtual int Send(const void* data, int length, int flags) = 0;
  // The oldest received record's length (copied, as far as size allows), or -7.
  virtual int Peek(void* destination, int size, uint32_t* time) = 0;
  // As Peek, then takes the record.
  virtual int Recv(void* destination, int size, uint32_t* time) = 0;

  RecordHook sendHook = nullptr;
  RecordHook receiveHook = nullptr;
  std::atomic<SootwireLink*> link{nullptr};
  char tag[8] = {};
  std::atomic<uint32_t> bytesSent{0};
  std::atomic<uint32_t> bytesReceived{0};
  std::atomic<uint32_t> packetsSent{0};
  std::atomic<uint32_t> packetsReceived{0};

  // The module's own state number.
  int State();
  // The local address of the module's socket (zero without one).
  SockAddr LocalAddress();

 protected:
  // The lock that guards the module's state.
  virtual SootwireLock* ModuleLock() { return &lock; }
  // The Status answer for a state of the module's own numbering.
  virtual int StatusOf(int moduleState) const = 0;

  SootwireSocket* socket = nullptr;
  SockAddr peer{};
  int state = 0;
  // The module lock and the notify state every module keeps.
  SootwireLock lock;
  int notifyDepth = 0;
  int notifyReasons = 0;
  NotifyFunction notify = nullptr;
  bool resolveBusy = false;

  // Calls the notify function with the pending reasons, never re-entered.
  void RunNotify();
};

// Status answers for a module's numbering of its states.
int MapStatus(int state, int idle, int closed, int connecting, int listening, int connected);

// Texts of the datagram modules. Connect: "address:port[:port]" gives the
// peer and the local port: without a second port the peer's port is the given
// one and the local port the next; with it, local first and peer second.
// False without an address and ":".
bool ParseDatagramConnect(const char* text, SockAddr* peer, uint32_t* localPort);
// Listen: "[address]:port[:port]" gives the local port and, when an address is
// named, the peer at the second port or the local port + 1 (else the peer
// stays zero). False without ":".
bool ParseDatagramListen(const char* text, uint32_t* localPort, SockAddr* peer);
// Binds the socket to port on every interface.
int BindPort(SootwireSocket* socket, uint32_t port);

// A ring of fixed-size slots; one slot is never used so that full and empty differ.
class SlotRing {
 public:
  // A counted "Sootwire" block of slotCount slots; false (reported) without room.
  bool Allocate(int slotSize, int slotCount);
  void Reset() { write = read = 0; }
  int SlotSize() const { return slotSize; }
  int Advance(int offset) const { return (offset + slotSize) % ringSize; }
  int Back(int offset) const { return (offset - slotSize + ringSize) % ringSize; }
  // Records between two offsets.
  int Between(int from, int to) const { return ((to - from + ringSize) % ringSize) / slotSize; }
  int Count() const { return Between(read, write); }
  bool Full() const { return Advance(write) == read; }
  bool Empty() const { return write == read; }
  int Free() const { return ringSize / slotSize - 1 - Count(); }
  uint8_t* At(int offset) { return buffer + offset; }

  int write = 0;
  int read = 0;

 private:
  int slotSize = 0;
  int ringSize = 0;
  uint8_t* buffer = nullptr;

 public:
  SlotRing() = default;
  ~SlotRing();
  SlotRing(const SlotRing&) = delete;
  SlotRing& operator=(const SlotRing&) = delete;
};

// A module's two rings; false (reported for who) when either finds no room.
bool AllocateRings(SlotRing* receive, SlotRing* send, int slotSize, int receiveSlots, int sendSlots, const char* who);

// The slot of a numbered-record ring (reliable UDP, serial lines): length,
// time, sequence word and acknowledgement word, 32 bits each, then the payload.
constexpr int kRecordSlotHeader = 16;
struct RecordSlot {
  uint32_t length;
  uint32_t time;
  uint32_t sequence;
  uint32_t acknowledgement;
};
inline RecordSlot ReadRecordSlot(const uint8_t* at) {
  return {GetLE32(at), GetLE32(at + 4), GetLE32(at + 8), GetLE32(at + 12)};
}
void WriteRecordSlot(uint8_t* at, const RecordSlot& slot, const void* payload);

// A fresh non-zero connection identifier, mixed from the time and the
// module's address, never the previous one.
uint32_t NewConnectionIdentifier(uint32_t now, const void* module, uint32_t previous);

}  // namespace sootwire
