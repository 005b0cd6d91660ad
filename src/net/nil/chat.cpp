/*
 * Sends texts through a stream writer and keeps received ones in a ring of fixed-size entries. The
 * constructor opens the stream with the chat as listener only when there is a ring to fill. OnData
 * then writes at nextIndex under the network lock, and GetMessage turns an age into a ring
 * position from count and nextIndex.
 */
#include "net/nil/chat.h"

#include <cstring>

#include "net/nil/nil.h"
#include "platform/runtime/debug_break.h"
#include "platform/runtime/print.h"

NILXUtilChat::NILXUtilChat(NILXStreamTable* streams, int32_t channel, int32_t kind, int32_t maximum, int32_t entries)
    : table(streams), maximumLength(maximum < 1 ? 1 : maximum), capacity(entries) {
  if (!table) {
    DebugBreakIfDebugged("NILXUtilChat - no stream table\n");
    return;
  }
  if (capacity > 0) {
    ring = static_cast<Entry*>(NILAlloc("NILXUtilChatMessage", static_cast<int32_t>(sizeof(Entry)) * capacity));
    if (!ring) return;
    for (int32_t i = 0; i < capacity; ++i) {
      // An entry whose text could not be allocated stays in the ring with a null text, so readers
      // must check it.
      ring[i] = {static_cast<char*>(NILAlloc("NILChatMessage", maximumLength + 1)), 0, 0};
      if (ring[i].text) ring[i].text[0] = 0;
    }
    writer = BufferedStream(table, channel, kind, maximumLength, this, 8, 1);
  } else {
    writer = BufferedStream(table, channel, kind, maximumLength, nullptr, 8, 8);
  }
}

NILXUtilChat::~NILXUtilChat() {
  // The stream goes first, since OnData on it writes into the ring freed below.
  if (writer) CloseStream(table, writer->stream);
  for (int32_t i = 0; ring && i < capacity; ++i) NILFree(ring[i].text);
  NILFree(ring);
}

bool NILXUtilChat::SendText(NILAddress* destination, int32_t type, const char* text) {
  if (!writer || !text) return false;
  return writer->Send(destination, type, text, static_cast<int32_t>(std::strlen(text) + 1)) == 0;
}

int32_t NILXUtilChat::OnData(NILXStreamReader* reader) {
  NILLockHold hold;
  while (reader->HasMessage()) {
    if (reader->Current().type == kRefusedType) {
      PRINT_print(PRINT_CONNECTION, "NILXUtilChat::OnData - message of type %d dropped\n", kRefusedType);
      reader->Next();
      continue;
    }
    // A message without a sender is recorded with id -1.
    const int32_t sender = reader->Current().sender ? reader->Current().sender->id : -1;
    const int32_t type = reader->Current().type;
    bool more = true;
    // One pass fills one entry, so the parts of a long text share sender and type.
    while (more) {
      if (capacity <= 0 || !ring) {
        reader->Next();
        break;
      }
      Entry& entry = ring[nextIndex];
      int32_t length = 0;
      char scratch[1];
      more = reader->Read(entry.text ? entry.text : scratch, entry.text ? maximumLength : 0, &length);
      if (entry.text) entry.text[length] = 0;
      entry.sender = sender;
      entry.type = type;
      if (count < capacity) ++count;
      ++written;
      nextIndex = (nextIndex + 1) % capacity;
      if (observer) observer->OnEntry(entry);
    }
  }
  return 0;
}

const NILXUtilChat::Entry* NILXUtilChat::GetMessage(int32_t i) const {
  if (i < 0 || i >= count) {
    DebugBreakIfDebugged("NILXUtilChat::GetMessage - entry %d of %d\n", i, count);
    return nullptr;
  }
  // Until the ring is full, entry 0 sits at index 0. Afterwards nextIndex is the oldest: with
  // capacity 4 and 6 entries written it is 2, so entry 0 is ring[2] and entry 3 is ring[1].
  return count < capacity ? &ring[i] : &ring[(nextIndex + i) % capacity];
}
