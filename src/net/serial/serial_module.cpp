/*
 * Carries numbered, acknowledged records over one serial line, with a worker thread beside the
 * callers' threads. Send queues a record, Transmit frames what the window allows, Flush writes the
 * frames, and Release drops records once the peer acknowledges them. The worker waits on the line,
 * turns bytes into frames and gives them to Handle, which runs the connection's state and passes
 * records through Deliver to the ring that Peek and Recv empty. One lock guards state, rings and
 * buffers between the threads; to close, a caller sets a state and waits for the worker to leave
 * it.
 */
#include "net/serial/serial_module.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "host/modem/modem_data.h"
#include "host/serial/serial_line.h"
#include "host/system/thread.h"
#include "platform/runtime/print.h"

namespace sootwire {
namespace {

constexpr int kWorkerNice = -10;
constexpr int kWaitMs = 100;
// Reads a pass may take before it acknowledges: enough for a whole window
// and its stragglers, bounded so a busy line still gets its turn to send.
constexpr int kReadsPerPass = 8;
constexpr int kResolveMinimum = 64;
constexpr const char* kPortNames[] = {"COM1", "COM2", "COM3", "COM4"};

void yieldBriefly() { host::sleepMs(1); }

}  // namespace

SerialModule* SerialModule::Create(int maximumRecord, int receiveSlots, int sendSlots) {
  if (maximumRecord < 1 || maximumRecord > kSerialFrameMaximumPayload || receiveSlots < 2 || sendSlots < 2) {
    PRINT_print(PRINT_CONNECTION, "SerialModule::Create - unusable sizes (records of %d bytes, at most %d)\n",
                maximumRecord, kSerialFrameMaximumPayload);
    return nullptr;
  }
  auto* module = new SerialModule(maximumRecord);
  if (!module) return nullptr;
  module->maximum = maximumRecord;
  std::strcpy(module->tag, "SERIAL");
  LockInit(&module->lock);
  module->wakeDescriptor = host::SerialWakeCreate();
  if (module->wakeDescriptor < 0 || !AllocateRings(&module->receive, &module->send, maximumRecord + kRecordSlotHeader,
                                                   receiveSlots, sendSlots, "SerialModule::Create")) {
    delete module;
    return nullptr;
  }
  try {
    module->worker = std::thread([module] { module->Work(); });
  } catch (const std::system_error&) {
    PRINT_print(PRINT_CONNECTION, "SerialModule::Create - the worker thread did not start\n");
    delete module;
    return nullptr;
  }
  return module;
}

CommModule* SerialModule::Construct(int maximumRecord, int receiveSlots, int sendSlots) {
  return Create(maximumRecord, receiveSlots, sendSlots);
}

SerialModule::~SerialModule() {
  host::SerialWakeClose(wakeDescriptor);
  LockDelete(&lock);
}

// Polls until the worker moves the module out of the given state. The caller must not hold the
// lock, since the worker needs it to make the change.
void SerialModule::AwaitState(int leaving) {
  for (;;) {
    {
      LockHold hold(&lock);
      if (state != leaving) return;
    }
    yieldBriefly();
  }
}

// A connected module first goes through kClosing, so that the worker frames the farewell, and only
// then to kShuttingDown, which ends Work; setting the latter at once would skip the farewell.
// After the join the worker is gone, and CloseLine can flush and close the line.
void SerialModule::Destroy() {
  {
    LockHold hold(&lock);
    if (state == kConnected) state = kClosing;
    Wake();
  }
  AwaitState(kClosing);
  {
    LockHold hold(&lock);
    state = kShuttingDown;
    Wake();
  }
  if (worker.joinable()) worker.join();
  CloseLine();
  delete this;
}

int SerialModule::StatusOf(int moduleState) const {
  if (moduleState == kClosed || moduleState == kDisconnected) return kStatusIdle;
  if (moduleState == kConnecting || moduleState == kListening) return kStatusOpening;
  if (moduleState == kConnected || moduleState == kOpened) return kStatusConnected;
  return kStatusOther;
}

// For "localhost" lists the ports that open, such as COM1 and COM3 joined by the separator; other
// text is copied unchanged. Both results end in two zero bytes: four names, three separators and
// the zeros come to 21 bytes, within the 64 demanded.
int SerialModule::Resolve(const char* text, char* buffer, int size, char separator) {
  if (!buffer || size < 2) return kSootwireRefused;
  std::strcpy(buffer, "*");
  if (!text || !*text) return kSootwireFailed;
  size_t length = std::strlen(text);
  if (size < kResolveMinimum || length + 2 > static_cast<size_t>(size)) return kSootwireRefused;
  if (std::strcmp(text, "localhost") != 0) {
    std::memcpy(buffer, text, length);
    buffer[length] = buffer[length + 1] = '\0';
    return 1;
  }
  const host::SerialSettings settings = host::SerialCurrentSettings();
  int at = 0;
  for (const char* port : kPortNames) {
    const char* path = host::SerialPortPath(settings, port);
    int probe = path ? host::SerialOpen(path) : -1;
    if (probe < 0) continue;
    host::SerialClose(probe);
    if (at > 0) buffer[at++] = separator;
    std::memcpy(buffer + at, port, 4);
    at += 4;
  }
  buffer[at] = buffer[at + 1] = '\0';
  return 1;
}

void SerialModule::Reset() {
  receive.Reset();
  send.Reset();
  nextTransmit = 0;
  expected = nextSequence = kSerialFirstSequence;
  // One below the first sequence means nothing sent and no acknowledgement owed. Setting lastSend
  // 5000 ms back lets a connecting module send its first request without waiting out a keep-alive
  // interval.
  lastTransmitted = acknowledgementSent = kSerialFirstSequence - 1;
  lastSend = lastAccepted = Tick() - 5000;
  identifier = 0;
  resendOwed = false;
}

void SerialModule::CloseLine() {
  if (line >= 0) {
    // What was framed goes out, the farewell to the peer included; what
    // came in is dropped.
    Flush();
    if (!modemLine) {
      host::SerialPurge(line, false);
      host::SerialClose(line);
    }
  }
  line = -1;
  modemLine = false;
  reader.Clear();
  fillCount = writingCount = writingDone = 0;
  // Whatever was framed for the closed line goes again on the next one.
  nextTransmit = send.read;
}

int SerialModule::OpenPort(const char* name) {
  LockHold hold(&lock);
  return OpenLocked(name, 0);
}

// Runs under the caller's lock. A null name suspends a connected session: the line closes, but the
// rings, sequence numbers and identifier stay, and the next named open resumes in kConnected
// without a new request. From kClosed, opened names the state to enter, with 0 meaning kOpened.
int SerialModule::OpenLocked(const char* name, int opened) {
  if (!name) {
    if (state != kConnected) return kSootwireBusy;
    state = kOpened;
    CloseLine();
    return 0;
  }
  if (state != kClosed && state != kOpened) return kSootwireBusy;
  size_t length = strnlen(name, kSerialPortNameBytes);
  if (length >= static_cast<size_t>(kSerialPortNameBytes)) {
    PRINT_print(PRINT_CONNECTION, "SerialModule::OpenPort - the name \"%.32s...\" is longer than %d characters\n",
                name, kSerialPortNameBytes - 1);
    return kSootwireNoSocket;
  }
  char field[kSerialPortNameBytes];
  std::memcpy(field, name, length + 1);
  char* options = std::strchr(field, ':');
  if (options) *options++ = '\0';
  int descriptor = -1;
  bool fromModem = std::strncmp(field, "TAPI", 4) == 0;
  host::SerialOptions parsed;
  if (fromModem) {
    char* end = nullptr;
    long handle = std::strtol(field + 4, &end, 10);
    if (end == field + 4 || *end || handle < 0 || handle > 0x7FFFFFFF) {
      PRINT_print(PRINT_CONNECTION, "SerialModule::OpenPort - \"%s\" names no device handle\n", field);
      return kSootwireNoSocket;
    }
    descriptor = static_cast<int>(handle);
    if (!host::SerialSetRaw(descriptor, nullptr)) return kSootwireNoSocket;
  } else {
    const char* path = host::SerialPortPath(host::SerialCurrentSettings(), field);
    if (!path) {
      PRINT_print(PRINT_CONNECTION, "SerialModule::OpenPort - no device is set for \"%s\"\n", field);
      return kSootwireNoSocket;
    }
    if (!host::SerialParseOptions(options, &parsed)) return kSootwireNoSocket;
    descriptor = host::SerialOpen(path);
    if (descriptor < 0) return kSootwireNoSocket;
    if (!host::SerialSetRaw(descriptor, &parsed)) {
      host::SerialClose(descriptor);
      return kSootwireNoSocket;
    }
  }
  // No member has changed up to here, so a failed open leaves the module as it was. Resuming must
  // skip Reset, or unacknowledged records would be lost and the numbering would no longer match
  // the peer's.
  bool resuming = state == kOpened;
  if (!resuming) Reset();
  // A modem's line still carries its own commands and responses: the modem
  // layer reads those and hands over the call's data.
  if (!fromModem) host::SerialPurge(descriptor);
  line = descriptor;
  modemLine = fromModem;
  reader.Clear();
  if (resuming) {
    // The new call starts a fresh silence count and answers at once.
    lastAccepted = Tick();
    lastSend = lastAccepted - 5000;
  }
  state = resuming ? kConnected : kOpened;
  if (state == kOpened && opened) state = opened;
  Wake();
  return 0;
}

int SerialModule::Listen(const char* text) {
  if (!text) return kSootwireWrongState;
  LockHold hold(&lock);
  if (state != kClosed) return kSootwireWrongState;
  return OpenLocked(text, kListening);
}

int SerialModule::Connect(const char* text) {
  if (!text) return kSootwireWrongState;
  LockHold hold(&lock);
  if (state != kClosed) return kSootwireWrongState;
  return OpenLocked(text, kConnecting);
}

// Work turns kStopping into kClosed outside Pass, so once that state is left the worker is no
// longer waiting on the descriptor that CloseLine closes. A connected module passes through
// kClosing first, so that a disconnect frame is made for the peer.
void SerialModule::Unlisten() {
  {
    LockHold hold(&lock);
    if (state == kClosed) return;
    if (state == kConnected) state = kClosing;
    Wake();
  }
  AwaitState(kClosing);
  {
    LockHold hold(&lock);
    state = kStopping;
    Wake();
  }
  AwaitState(kStopping);
  LockHold hold(&lock);
  CloseLine();
}

void SerialModule::Unconnect() { Unlisten(); }

int SerialModule::Descriptor() {
  LockHold hold(&lock);
  return line;
}

int SerialModule::DroppedFrames() {
  LockHold hold(&lock);
  return reader.Dropped();
}

// Returns the number of records queued, this one included, or 0 when the ring is full. A length of
// 0 queues nothing and reports the count one more record would bring: 4 with three waiting. In
// kOpened records are only queued, to go out once connected.
int SerialModule::Send(const void* data, int length, int) {
  LockHold hold(&lock);
  if (state != kConnected && state != kOpened) return kSootwireWrongState;
  if (send.Full()) return 0;
  if (length == 0) return send.Count() + 1;
  if (length < 0 || length > maximum || !data) return kSootwireRefused;
  WriteRecordSlot(send.At(send.write), {static_cast<uint32_t>(length), Tick(), nextSequence++, expected - 1}, data);
  send.write = send.Advance(send.write);
  if (state == kConnected) {
    // Write on the caller's thread: waking the worker to do it would add a
    // thread switch to every record's way out. The worker only takes what the
    // line would not accept now.
    Transmit();
    Flush();
    if (OutputPending()) Wake();
  }
  return std::max(send.Count(), 1);
}

// Returns the record's full length even when less is copied: a 40-byte record read into 16 bytes
// returns 40, and with remove set the other 24 are gone. The state is not checked, so records
// received before a disconnect can still be read.
int SerialModule::Take(void* destination, int size, uint32_t* time, bool remove) {
  LockHold hold(&lock);
  if (receive.Empty()) return kSootwireOther;
  const uint8_t* at = receive.At(receive.read);
  RecordSlot slot = ReadRecordSlot(at);
  if (time) *time = slot.time;
  if (destination && size > 0)
    std::memcpy(destination, at + kRecordSlotHeader, std::min<size_t>(static_cast<size_t>(size), slot.length));
  if (remove) {
    receive.read = receive.Advance(receive.read);
    // The freed slot is what the owed resend request was waiting for, so the worker need not sleep
    // out its wait.
    if (resendOwed) Wake();
  }
  return static_cast<int>(slot.length);
}

int SerialModule::Peek(void* destination, int size, uint32_t* time) { return Take(destination, size, time, false); }

int SerialModule::Recv(void* destination, int size, uint32_t* time) { return Take(destination, size, time, true); }

void SerialModule::Wake() { host::SerialWakeRaise(wakeDescriptor); }

// Appends one frame to the buffer being filled; nothing reaches the line until Flush. On -1 the
// buffer had no room and nothing was counted as sent, so Transmit leaves its position where it
// was.
int SerialModule::FrameOut(uint32_t sequence, uint32_t acknowledgement, const uint8_t* payload, int length) {
  int written = WriteSerialFrame(writeBuffers[filling] + fillCount, kSerialWriteBufferBytes - fillCount, sequence,
                                 acknowledgement, payload, length);
  if (written < 0) return -1;
  // In control frames this word carries an identifier or a resend position, not an
  // acknowledgement, so it must not count as one.
  if (sequence >= kSerialFirstSequence) acknowledgementSent = acknowledgement;
  fillCount += written;
  lastSend = Tick();
  bytesSent.fetch_add(static_cast<uint32_t>(written), std::memory_order_relaxed);
  packetsSent.fetch_add(1, std::memory_order_relaxed);
  return written;
}

uint32_t SerialModule::NextUntransmitted() {
  return nextTransmit == send.write ? nextSequence : GetLE32(send.At(nextTransmit) + 8);
}

bool SerialModule::OutputPending() const { return fillCount > 0 || writingDone < writingCount; }

// Two buffers alternate: one takes new frames while the other drains to the line. They swap only
// when the draining one is done, which keeps the bytes in order. If the line takes 100 of 300
// bytes, writingDone stays at 100 and the next call continues there. The second round writes what
// the first swapped in.
void SerialModule::Flush() {
  if (line < 0) return;
  for (int round = 0; round < 2; ++round) {
    while (writingDone < writingCount) {
      int put = host::SerialWrite(line, writeBuffers[filling ^ 1] + writingDone, writingCount - writingDone);
      if (put <= 0) return;
      writingDone += put;
    }
    if (fillCount == 0) return;
    writingCount = fillCount;
    writingDone = 0;
    filling ^= 1;
    fillCount = 0;
  }
}

void SerialModule::Transmit() {
  if (line < 0) return;
  int inFlight = 0;
  for (int at = send.read; at != nextTransmit; at = send.Advance(at)) inFlight += static_cast<int>(GetLE32(send.At(at)));
  int budget = kSerialWindowBytes - inFlight;
  uint32_t now = Tick();
  while (nextTransmit != send.write) {
    uint8_t* at = send.At(nextTransmit);
    RecordSlot slot = ReadRecordSlot(at);
    // With nothing in flight a record goes whatever its size, so one longer than the window cannot
    // stall the queue. Otherwise, with 30 bytes of budget left, a 40-byte record waits, and so do
    // those behind it, because order is kept.
    if (nextTransmit != send.read && static_cast<int>(slot.length) > budget) break;
    PutLE32(at + 12, expected - 1);
    if (sendHook) sendHook(this, at + kRecordSlotHeader, static_cast<int>(slot.length), now);
    if (FrameOut(slot.sequence, expected - 1, at + kRecordSlotHeader, static_cast<int>(slot.length)) < 0) break;
    // A resend goes back to lower sequences, so the highest one must be kept for the check in
    // Release.
    lastTransmitted = std::max(lastTransmitted, slot.sequence);
    nextTransmit = send.Advance(nextTransmit);
    budget -= static_cast<int>(slot.length);
  }
}

// The farewell is only framed here, and before the identifier it carries is cleared. The flush
// that ends Pass, or Work while the state is kDisconnected, writes it to the line.
void SerialModule::Disconnect() {
  if (state != kClosed && state != kDisconnected) FrameOut(kSerialDisconnect, identifier, nullptr, 0);
  identifier = 0;
  state = kDisconnected;
}

void SerialModule::Release(uint32_t acknowledged) {
  // Only what was transmitted can have been received: an acknowledgement past
  // it is corrupt, and would drop records the peer never saw.
  if (acknowledged > lastTransmitted) {
    PRINT_print(PRINT_CONNECTION, "SerialModule::Release - acknowledgement %u past the last record sent, %u\n",
                acknowledged, lastTransmitted);
    return;
  }
  while (send.read != send.write && GetLE32(send.At(send.read) + 8) <= acknowledged) {
    // After a resend has rewound nextTransmit to the oldest record, a late acknowledgement may
    // release that record; the transmit position must move along or it would fall outside the
    // queued range.
    if (nextTransmit == send.read) nextTransmit = send.Advance(nextTransmit);
    send.read = send.Advance(send.read);
  }
}

void SerialModule::Deliver(const SerialFrame& frame) {
  if (receive.Full()) {
    // Dropped for want of room: ask for it again once the reader makes room,
    // rather than leave the sender's window stalled until its keep-alive.
    resendOwed = true;
    return;
  }
  // With 107 expected, 105 is a duplicate and is dropped, 109 shows a gap and asks for everything
  // from 107, and 107 is stored. An empty frame numbered 107 stores nothing and leaves expected
  // unchanged, so the real record can still use that number.
  if (frame.sequence < expected) return;
  if (frame.sequence > expected) {
    FrameOut(kSerialResend, expected, nullptr, 0);
    return;
  }
  if (frame.length == 0) return;
  uint32_t now = Tick();
  uint8_t* at = receive.At(receive.write);
  WriteRecordSlot(at, {static_cast<uint32_t>(frame.length), now, frame.sequence, frame.acknowledgement},
                  frame.payload);
  receive.write = receive.Advance(receive.write);
  ++expected;
  notifyReasons |= kNotifyRecords;
  if (receiveHook) receiveHook(this, at + kRecordSlotHeader, frame.length, now);
}

// Needs the lock held. Frames that do not fit the state return before lastAccepted moves, so they
// do not put off the silence limit in Pass.
void SerialModule::Handle(const SerialFrame& frame) {
  uint32_t now = Tick();
  packetsReceived.fetch_add(1, std::memory_order_relaxed);
  if (state == kListening) {
    if (frame.length == 0 && frame.acknowledgement != 0 && frame.sequence == kSerialRequest) {
      identifier = frame.acknowledgement;
      state = kConnected;
      FrameOut(kSerialAccept, identifier, nullptr, 0);
      lastAccepted = now;
    }
    return;
  }
  if (state != kConnecting && state != kConnected) return;
  if (frame.sequence >= kSerialRequest && frame.sequence <= kSerialDisconnect) {
    // A control frame must name this connection, or one left over from an earlier link could end
    // the present one.
    if (frame.length != 0 || identifier == 0 || frame.acknowledgement != identifier) return;
    lastAccepted = now;
    if (frame.sequence == kSerialRequest) {
      // A repeated request suggests that the earlier accept was lost, so it is answered again.
      FrameOut(kSerialAccept, identifier, nullptr, 0);
    } else if (frame.sequence == kSerialAccept) {
      if (state == kConnecting) state = kConnected;
    } else if (state == kConnected) {
      identifier = 0;
      state = kDisconnected;
    }
    return;
  }
  if (state != kConnected) return;
  if (frame.sequence == kSerialResend) {
    // A resend from 105 also acknowledges everything up to 104. A word of 0 wraps to the largest
    // value when 1 is taken off and is refused here.
    if (frame.acknowledgement - 1 > lastTransmitted) {
      PRINT_print(PRINT_CONNECTION, "SerialModule::Handle - resend from %u, past the last record sent, %u\n",
                  frame.acknowledgement, lastTransmitted);
      return;
    }
    Release(frame.acknowledgement - 1);
    // Going back to the oldest kept record repeats all that followed the gap, since Deliver stores
    // nothing that arrives out of order.
    nextTransmit = send.read;
    Transmit();
  } else if (frame.sequence >= kSerialFirstSequence) {
    Release(frame.acknowledgement);
    Deliver(frame);
  } else {
    return;
  }
  lastAccepted = now;
}

void SerialModule::TakeLineBytes(const uint8_t* bytes, int length) {
  LockHold hold(&lock);
  SerialFrame frame;
  while (length > 0) {
    // Append takes no more than the buffer has room for, but Next leaves less than one frame
    // behind, so each turn takes at least one byte and the loop ends.
    int taken = reader.Append(bytes, length);
    bytes += taken;
    length -= taken;
    while (reader.Next(&frame)) Handle(frame);
  }
  if (state == kConnected && nextTransmit != send.write) Transmit();
  Flush();
}

bool SerialModule::ReadLine() {
  if (line < 0 || reader.Room() == 0) return false;
  int got = modemLine ? host::ModemDataRead(line, reader.Space(), reader.Room())
                      : host::SerialRead(line, reader.Space(), reader.Room());
  if (got <= 0) return false;
  reader.Added(got);
  bytesReceived.fetch_add(static_cast<uint32_t>(got), std::memory_order_relaxed);
  return true;
}

void SerialModule::Pass() {
  int descriptor;
  bool pending;
  {
    LockHold hold(&lock);
    descriptor = line;
    pending = OutputPending();
  }
  // The wait runs without the lock, on values copied under it, so that callers of Send and Recv
  // are not held up for as long as 100 ms.
  host::SerialWait(descriptor, wakeDescriptor, pending, kWaitMs);
  LockHold hold(&lock);
  ReadLine();
  Flush();
  uint32_t now = Tick();
  if (state == kConnected && now - lastAccepted > kSerialSilenceMs) {
    PRINT_print(PRINT_CONNECTION, "SerialModule::Pass - no frame for %u ms: the link ends\n", now - lastAccepted);
    state = kClosing;
  }
  if (state == kClosing) Disconnect();
  if (state == kConnected && nextTransmit != send.write) Transmit();
  if (state == kConnecting && now - lastSend > kSerialKeepAliveMs) {
    // The identifier is chosen once and repeated in later requests, so an accept that answers an
    // earlier one still matches.
    if (identifier == 0) identifier = previousIdentifier = NewConnectionIdentifier(now, this, previousIdentifier);
    FrameOut(kSerialRequest, identifier, nullptr, 0);
  }
  // Everything the line holds is taken before acknowledging: a window split
  // across two reads would otherwise cost a second acknowledgement, and the
  // sender would refill the window one record at a time.
  SerialFrame frame;
  // The read before the loop counts as the first, so a pass makes at most eight.
  for (int reads = 1;; ++reads) {
    while (reader.Next(&frame)) Handle(frame);
    if (reads == kReadsPerPass || !ReadLine()) break;
  }
  if (resendOwed && state == kConnected && !receive.Full()) {
    resendOwed = false;
    FrameOut(kSerialResend, expected, nullptr, 0);
  }
  // Acknowledgements just read free room in the window: use it now rather
  // than at the next pass, which may be a whole wait away.
  if (state == kConnected && nextTransmit != send.write) Transmit();
  // An empty record numbered as the next record to go out: a keep-alive
  // after a quiet second, or at once an acknowledgement of records no frame
  // has acknowledged yet. It also goes while records wait for room in the
  // window: two full windows would otherwise never hear their
  // acknowledgements, and a lost frame at a window's end never be missed.
  if (state == kConnected && (now - lastSend > kSerialKeepAliveMs || expected - 1 != acknowledgementSent))
    FrameOut(NextUntransmitted(), expected - 1, nullptr, 0);
  Flush();
  notifyReasons = 0;
}

void SerialModule::Work() {
  host::setCurrentThreadNice(kWorkerNice);
  for (;;) {
    int now;
    bool pending = false;
    {
      LockHold hold(&lock);
      now = state;
      if (now == kStopping) state = kClosed;
      // Pass does not run in this state, so what is left of the farewell is written here, and
      // tried again after 25 ms rather than 50 while bytes were pending.
      if (now == kDisconnected) {
        pending = OutputPending();
        Flush();
      }
    }
    switch (now) {
      case kShuttingDown:
        return;
      case kConnecting:
      case kListening:
      case kConnected:
      case kClosing:
        Pass();
        break;
      case kDisconnected:
        host::SerialWait(-1, wakeDescriptor, false, pending ? 25 : 50);
        break;
      default:
        host::SerialWait(-1, wakeDescriptor, false, 50);
        break;
    }
  }
}

}  // namespace sootwire
