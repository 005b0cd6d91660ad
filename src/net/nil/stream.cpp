/*
 * Queues messages in a ring and hands them to readers, each with its own position. Send stores the
 * bytes through the buffer, fills the node at head and wakes the readers, which seek a message
 * addressed to them and tell their listener. Passing a node raises its consumed count, and once
 * that reaches the number of readers the node is released from the tail. A release makes room, so
 * it also resends the message of a blocked sender, which may wake readers again. Calls therefore
 * nest, with the NIL lock taken again on the same thread, and the busy flag keeps a reader from
 * being woken inside itself.
 */
#include "net/nil/stream.h"

#include <cstring>

#include "net/nil/nil.h"
#include "net/nil/polling_receiver.h"
#include "platform/runtime/debug_break.h"
#include "platform/runtime/print.h"

int32_t NILXStreamWriter::Send(NILAddress* destination, int32_t type, const void* data, int32_t length,
                               NILXBlockedOwner* blockedOwner) {
  return stream->Send(sender, destination, type, data, length, length, blockedOwner);
}

// One node stays empty to tell a full ring from an empty one, so a queue size of 4 allocates 5
// nodes.
NILXStream::NILXStream(int32_t streamChannel, int32_t streamKind, NILXStreamBuffer* messageBuffer, int32_t queueSize,
                       int32_t readerLimit)
    : channel(streamChannel),
      kind(streamKind),
      nodeCount(queueSize + 1),
      buffer(messageBuffer),
      maxReaders(readerLimit) {
  if (queueSize < 1) {
    DebugBreakIfDebugged("Cannot have a queue size of 0\n");
    // Nodes and readers stay null, so Valid() is false and Send answers kSendClosed. The count of
    // 1 keeps the modulo in Queued from dividing by zero.
    nodeCount = 1;
    return;
  }
  nodes = static_cast<Node*>(NILAlloc("NILXStream::Node", static_cast<int32_t>(sizeof(Node)) * nodeCount));
  if (nodes) std::memset(nodes, 0, sizeof(Node) * static_cast<size_t>(nodeCount));
  if (maxReaders < 1) maxReaders = 1;
  readers = static_cast<NILXStreamReader**>(
      NILAlloc("NILXStreamReaderArray", static_cast<int32_t>(sizeof(NILXStreamReader*)) * maxReaders));
}

// Messages no reader passed yet are released too: the allocating buffers own
// their copies.
NILXStream::~NILXStream() {
  if (nodes && buffer) {
    for (int32_t index = tail; index != head; index = (index + 1) % nodeCount)
      buffer->Release(nodes[index].stored, nodes[index].total);
  }
  NILFree(nodes);
  for (int32_t i = 0; readers && i < readerCount; ++i) delete readers[i];
  NILFree(readers);
  delete writer;
  // The buffer goes last because the releases above still call it. A shared one is left alone.
  if (buffer && buffer->OwnedByStream()) delete buffer;
}

int32_t NILXStream::Send(NILAddress* sender, NILAddress* destination, int32_t type, const void* data, int32_t length,
                         int32_t total, NILXBlockedOwner* blockedOwner) {
  NILLockHold hold;
  if (Closed() || !Valid()) return kSendClosed;
  if (readerCount == 0) return kSendNoReaders;
  // Remembers one blocked sender at a time. A second one still gets the result but is not
  // recorded, so the next release will not resend its message.
  auto block = [&](int32_t result) {
    if (blockedOwner && blocked && blocked != blockedOwner)
      DebugBreakIfDebugged("NILXStream::Send - a second sender blocked on channel %d\n", channel);
    else if (blockedOwner)
      blocked = blockedOwner;
    return result;
  };
  // Tested before Store, so the buffer never keeps a message that has no node. With 2 nodes and
  // one message queued, head is 1 and tail 0: (1 + 1) % 2 is 0, so the ring is full.
  if ((head + 1) % nodeCount == tail) return block(kSendQueueFull);
  void* stored = nullptr;
  int32_t result = buffer->Store(data, length, total, &stored);
  if (result == kStoreNoRoom) return block(kStoreNoRoom);
  // The buffer has dealt with the message itself: the sender sees success, and no node is queued.
  if (result == kStoreElsewhere) return kStoreWhole;
  // A piece that does not finish its message also leaves here, so readers see nothing until the
  // last piece is stored.
  if (result != kStoreWhole) return result;
  if (!stored && total > 0) {
    PRINT_print(PRINT_CONNECTION, "NILXStream::Send - %d-byte message on channel %d kept no bytes: dropped\n", total,
                channel);
    return kStoreRefused;
  }
  nodes[head] = {channel, sender, destination, type, stored, total, 0};
  // Head moves before the readers are woken, because Seek stops at head and would miss the new
  // node.
  head = (head + 1) % nodeCount;
  WakeReaders();
  return kStoreWhole;
}

// A listener may remove readers while it is told: the array is read again
// after every call.
void NILXStream::WakeReaders() {
  for (int32_t i = 0; i < readerCount;) {
    NILXStreamReader* reader = readers[i];
    reader->Wake();
    // If the reader removed itself, the next one has shifted into slot i, so the index stays. The
    // pointer is only compared here, not followed.
    if (i < readerCount && readers[i] == reader) ++i;
  }
}

int32_t NILXStream::ResendBlocked(NILXBlockedOwner* owner) {
  if (Closed()) {
    DebugBreakIfDebugged("NILXStream::ResendBlocked - the stream is closed\n");
    return kSendClosed;
  }
  NILXPendingMessage* message = owner ? owner->pending : nullptr;
  // Nothing left to send counts as success, so ReleaseFromTail goes on to notify the owner and can
  // clear it.
  if (!message) return kStoreWhole;
  return Send(message->sender, message->destination, message->type, message->data, message->length,
              message->length, owner);
}

NILXStreamReader* NILXStream::CreateReader(NILAddress* address, NILXStreamListener* listener) {
  NILLockHold hold;
  if (Closed() || !Valid() || readerCount >= maxReaders) {
    DebugBreakIfDebugged("NILXStream::CreateReader - stream %d closed or at its %d readers\n", channel, maxReaders);
    return nullptr;
  }
  auto* reader = new NILXStreamReader(this, address, listener, head);
  if (!reader) return nullptr;
  // The new reader starts at head and will never pass the queued nodes, yet it raises the reader
  // count. Counting it on them now keeps them releasable: a node at 0 of 1 becomes 1 of 2 and
  // still waits for the old reader alone.
  for (int32_t index = tail; index != head; index = (index + 1) % nodeCount) ++nodes[index].consumed;
  readers[readerCount++] = reader;
  return reader;
}

// The nodes the reader passed already count it as a consumer: they are
// uncounted, so that the remaining readers alone decide their release.
bool NILXStream::RemoveReader(NILXStreamReader* reader) {
  NILLockHold hold;
  int32_t slot = 0;
  while (slot < readerCount && readers[slot] != reader) ++slot;
  if (slot == readerCount) {
    DebugBreakIfDebugged("NILXStream::RemoveReader - not a reader of stream %d\n", channel);
    return false;
  }
  for (int32_t index = tail; index != reader->readIndex; index = (index + 1) % nodeCount) --nodes[index].consumed;
  for (int32_t i = slot; i + 1 < readerCount; ++i) readers[i] = readers[i + 1];
  --readerCount;
  delete reader;
  // The removed reader may have been the last one a node waited for. With no readers left, every
  // queued node is released.
  ReleaseFromTail();
  if (Closed() && readerCount == 0 && !writer) {
    delete this;
    return true;
  }
  return false;
}

NILXStreamWriter* NILXStream::CreateWriter(NILAddress* sender) {
  NILLockHold hold;
  if (Closed()) {
    DebugBreakIfDebugged("NILXStream::CreateWriter - the stream is closed\n");
    return nullptr;
  }
  if (writer) {
    PRINT_print(PRINT_CONNECTION, "Error: A writer has already been created\n");
    return nullptr;
  }
  writer = new NILXStreamWriter(this, sender);
  return writer;
}

int32_t NILXStream::Advance(int32_t index) {
  NILLockHold hold;
  return AdvanceHeld(index);
}

int32_t NILXStream::AdvanceHeld(int32_t index) {
  // At head there is no message to pass, so the index comes back unchanged and Next on an empty
  // queue does no harm.
  if (Closed() || !Valid() || index == head) return index;
  ++nodes[index].consumed;
  ReleaseFromTail();
  return (index + 1) % nodeCount;
}

// Releases every node at the tail that all readers have passed; a sender
// blocked meanwhile is sent again, and told once its message went out.
void NILXStream::ReleaseFromTail() {
  bool released = false;
  // Stops at the first node some reader still needs, even if later ones are fully passed, so nodes
  // are released in the order they were queued.
  while (tail != head && nodes[tail].consumed >= readerCount) {
    buffer->Release(nodes[tail].stored, nodes[tail].total);
    nodes[tail] = {};
    tail = (tail + 1) % nodeCount;
    released = true;
  }
  if (!released || !blocked) return;
  NILXBlockedOwner* owner = blocked;
  if (ResendBlocked(owner) != kStoreWhole) return;
  owner->Notify();
  // Notify may give the owner a new pending message. It then stays recorded, and the next release
  // sends that one.
  if (!owner->pending && blocked == owner) blocked = nullptr;
}

NILXStreamReader::~NILXStreamReader() { NILXUtilPollingForget(this); }

bool NILXStreamReader::Read(void* destination, int32_t size, int32_t* length) {
  NILLockHold hold;
  *length = 0;
  if (!destination) {
    DebugBreakIfDebugged("NILXStreamReader::Read - no destination\n");
    return false;
  }
  if (!current) return false;
  // The offset lasts between calls: a 10-byte message read 4 bytes at a time gives 4, 4 and 2,
  // answering true, true and false. An empty message gives length 0 and false, and the reader
  // still moves on.
  int32_t remaining = current->total - offset;
  int32_t count = size < remaining ? size : remaining;
  if (count > 0) {
    std::memcpy(destination, static_cast<const uint8_t*>(current->stored) + offset, static_cast<size_t>(count));
    offset += count;
    *length = count;
  }
  if (offset < current->total) return true;
  NextHeld();
  return false;
}

// While the reader moves, a release may resend a blocked message and wake
// the readers again: this reader is busy then, and finds that message itself.
void NILXStreamReader::Next() {
  NILLockHold hold;
  NextHeld();
}

void NILXStreamReader::NextHeld() {
  // Next may be called by a listener inside Wake, where busy is already set. Restoring the old
  // value instead of clearing it keeps that outer loop protected.
  const bool wasBusy = busy;
  busy = true;
  offset = 0;
  // Cleared before advancing, because the node may be released and reused for another message
  // during the call.
  current = nullptr;
  readIndex = stream->AdvanceHeld(readIndex);
  Seek();
  busy = wasBusy;
}

void NILXStreamReader::Seek() {
  while (readIndex != stream->Head()) {
    const NILXStream::Node& node = stream->NodeAt(readIndex);
    // The match is tried from both sides. A message for someone else is passed at once, so this
    // reader does not hold its node in the ring.
    if ((node.destination && node.destination->Matches(address)) || (address && address->Matches(node.destination))) {
      // Seeking again onto the same message keeps a partly read offset.
      if (current != &node) offset = 0;
      current = &node;
      return;
    }
    readIndex = stream->AdvanceHeld(readIndex);
  }
  current = nullptr;
  offset = 0;
}

// A listener that answers 0 has consumed the message: the reader moves on
// unless the listener moved it already (reading a message whole moves it).
// Messages sent while the listener runs (its own answers on a loopback) are
// told by this same loop.
void NILXStreamReader::Wake() {
  if (busy) return;
  busy = true;
  for (;;) {
    if (!current) Seek();
    // Without a listener the message stays current, to be fetched through Read or Next.
    if (!current || !listener) break;
    const int32_t index = readIndex;
    const int32_t answer = listener->OnData(this);
    const bool moved = !current || readIndex != index;
    // A non-zero answer without a move leaves the reader on this message. The listener is asked
    // again at the next wake, or its owner calls Next.
    if (answer == 0 && !moved)
      NextHeld();
    else if (answer != 0 && !moved)
      break;
  }
  busy = false;
}

bool AppendString(char* buffer, int32_t* length, int32_t capacity, const char* text) {
  const size_t size = std::strlen(text) + 1;
  // The sum has to stay below capacity: with a capacity of 8, a first "abc" takes 4 bytes, and a
  // second is refused because 4 + 4 is not less than 8.
  if (*length < 0 || static_cast<size_t>(*length) + size >= static_cast<size_t>(capacity)) {
    DebugBreakIfDebugged("AppendString - %zu bytes at %d do not fit %d\n", size, *length, capacity);
    return false;
  }
  std::memcpy(buffer + *length, text, size);
  *length += static_cast<int32_t>(size);
  return true;
}

const char* NextString(const char** cursor, const char* end) {
  const char* text = *cursor;
  if (!text || text >= end) return nullptr;
  // The search is bounded by end, and the cursor does not move when no terminator is found. An
  // empty text gives a pointer to its terminator, not null.
  const void* terminator = std::memchr(text, 0, static_cast<size_t>(end - text));
  if (!terminator) return nullptr;
  *cursor = static_cast<const char*>(terminator) + 1;
  return text;
}
