/*
 * Opens and closes streams on a session's channels, and keeps its listeners and user queries.
 * BufferedStream makes a creator and a buffer and passes both to OpenStream, which builds the
 * stream, records it in the channel table and adds readers for the peers. CloseStream undoes this:
 * readers are detached first, then the peers are told, and the stream is deleted last. Opening,
 * closing and GetUsers take the NIL lock themselves; the listener methods do not.
 */
#include "net/nil/session.h"

#include "net/nil/nil.h"
#include "platform/runtime/debug_break.h"
#include "platform/runtime/print.h"

namespace {

// A null address matches nothing, not even another null.
bool sameUser(const NILAddress* a, const NILAddress* b) { return a && b && a->id == b->id; }

// count blocks of size bytes, or the shared pass-through buffer for size 0;
// null when the blocks cannot be had.
NILXStreamBuffer* bufferFor(int32_t count, int32_t size) {
  if (size == 0) return NILXStreamBufferPassThrough::Shared();
  auto* fixed = new NILXStreamBufferFixedSize(count, size);
  if (fixed && fixed->Valid()) return fixed;
  delete fixed;
  return nullptr;
}

}  // namespace

bool NILXPeer::KeepReader(NILXStreamReader* reader) {
  if (!reader || readerCount >= kMaxReaders) return false;
  readers[readerCount++] = reader;
  return true;
}

void NILXPeer::DetachReaders(NILXStream* stream) {
  for (int32_t i = 0; i < readerCount;) {
    NILXStreamReader* reader = readers[i];
    if (reader->Stream() != stream) {
      ++i;
      continue;
    }
    // The last reader fills the gap and i stays put, so the moved one is tested next. With A, B, C
    // and A on the stream, C lands in slot 0 and is checked before B.
    readers[i] = readers[--readerCount];
    stream->RemoveReader(reader);
  }
}

int32_t NILSession::GetUsers(NILAddress** addresses, int32_t maximum) {
  NILLockHold hold;
  int32_t count = 0;
  for (int32_t i = 0; i < userEntryCount && count < maximum && count < userCount; ++i)
    if (users[i].state == NILUserEntry::kPresent) addresses[count++] = &users[i].address;
  return count;
}

uint32_t NILSession::GetLatency(const NILAddress* address) {
  // The id serves directly as the index into the entries, hence the range check.
  if (!address || address->id < 0 || address->id >= userEntryCount) return 0;
  return users[address->id].latency;
}

bool NILSession::AddListener(NILXSessionListener* listener) {
  if (listenerCount >= kMaxListeners) {
    PRINT_print(PRINT_CONNECTION, "NILSession::AddListener - %d listeners already\n", kMaxListeners);
    return false;
  }
  listeners[listenerCount++] = listener;
  // Only the new listener hears of the users already present; the others were told earlier or at
  // their own adding.
  for (int32_t i = 0; i < userEntryCount; ++i)
    if (users[i].state == NILUserEntry::kPresent) listener->UserEvent(0, &users[i].address);
  return true;
}

void NILSession::RemoveListener(NILXSessionListener* listener) {
  for (int32_t i = 0; i < listenerCount; ++i) {
    if (listeners[i] != listener) continue;
    for (int32_t j = i; j + 1 < listenerCount; ++j) listeners[j] = listeners[j + 1];
    --listenerCount;
    // Keeps a running TellListeners from skipping one. With A, B, C and B removing itself at
    // cursor 1, C moves to 1, the cursor drops to 0 and the loop's increment brings it back to C.
    if (i <= cursor) --cursor;
    return;
  }
}

void NILSession::TellListeners(int32_t code, NILAddress* address) {
  // The cursor is a member so that RemoveListener can correct it during a run. After the outermost
  // run it is -1 again, and removals then leave it alone.
  const int32_t outer = cursor;
  for (cursor = 0; cursor < listenerCount; ++cursor) listeners[cursor]->UserEvent(code, address);
  cursor = outer;
}

bool NILSession::IsLocalHost() const { return sameUser(localAddress, hostAddress); }

NILXStreamWriter* OpenStream(NILXStreamTable* table, int32_t channel, int32_t kind, NILXStreamBuffer* buffer,
                             int32_t queueSize, NILXStreamCreator* creator) {
  NILLockHold hold;
  // No stream holds the buffer or the creator yet, so a refusal deletes whichever of them is
  // marked to go with the stream. Callers must not use these after a null answer.
  auto refuse = [&](const char* why) -> NILXStreamWriter* {
    DebugBreakIfDebugged("OpenStream - channel %d, kind %d: %s\n", channel, kind, why);
    if (buffer && buffer->OwnedByStream()) delete buffer;
    if (creator && creator->DeleteWithStream()) delete creator;
    return nullptr;
  };
  // Channel 0 is refused: with a channelCount of 8, channels 1 to 7 can be opened.
  if (!table || !buffer || channel <= 0 || channel >= table->channelCount || kind < 0) return refuse("out of range");
  if (table->channels[channel].stream) return refuse("open already");
  // One reader for each peer and one for the observer: three peers with an observer give a limit
  // of 4.
  const int32_t readerLimit = table->peerCount + (table->observer ? 1 : 0);
  auto* stream = new NILXStream(channel, kind, buffer, queueSize, readerLimit);
  if (!stream) return refuse("no room");
  NILXStreamWriter* writer = stream->Valid() ? stream->CreateWriter(table->session->localAddress) : nullptr;
  if (!writer) {
    // The buffer was handed to the stream, so this path deletes the stream and the creator but
    // leaves the buffer alone.
    delete stream;
    if (creator && creator->DeleteWithStream()) delete creator;
    return nullptr;
  }
  // Recorded before the observer and peers are told, so the channel already counts as open during
  // their calls.
  table->channels[channel] = {stream, creator};
  NILSession* session = table->session;
  if (table->observer) table->observer->StreamOpened(stream, creator, table->observer->Address());
  for (int32_t p = 0; p < table->peerCount; ++p) {
    NILXStream* carrier = table->peers[p]->StreamOpened(stream, creator, session->localAddress);
    if (!carrier) continue;
    for (int32_t q = 0; q < table->peerCount; ++q) {
      NILXPeer* peer = table->peers[q];
      // A peer with the local user's address gets no reader, so local messages are not read back
      // through it.
      if (sameUser(peer->Address(), session->localAddress)) continue;
      NILXStreamReader* reader = carrier->CreateReader(peer->Address(), peer->Receiver());
      // DetachReaders finds only readers in the peer's list, so one that does not fit is removed
      // at once; otherwise closing would miss it.
      if (reader && !peer->KeepReader(reader)) carrier->RemoveReader(reader);
    }
  }
  return writer;
}

void CloseStream(NILXStreamTable* table, NILXStream* stream) {
  NILLockHold hold;
  // Found by the table, not by the stream's channel: a closed stream has none.
  int32_t channel = 1;
  while (table && stream && channel < table->channelCount && table->channels[channel].stream != stream) ++channel;
  if (!table || !stream || channel >= table->channelCount) {
    DebugBreakIfDebugged("CloseStream - the stream's channel is not open\n");
    return;
  }
  NILXStreamTable::Channel& entry = table->channels[channel];
  // Copied out because the entry is cleared before the creator is last used.
  NILXStreamCreator* creator = entry.creator;
  if (table->observer) {
    table->observer->DetachReaders(stream);
    table->observer->StreamClosed(stream, creator);
  }
  // All peers let go of their readers before any peer hears of the closing, and both passes finish
  // before the stream is deleted.
  for (int32_t p = 0; p < table->peerCount; ++p) table->peers[p]->DetachReaders(stream);
  for (int32_t p = 0; p < table->peerCount; ++p) table->peers[p]->StreamClosed(stream, creator);
  entry = {};
  delete stream;
  if (creator && creator->DeleteWithStream()) delete creator;
}

bool NILXUtilBufferedStreamCreator::CreateReceiver(NILAddress* address, Receiver* receiver) {
  // The host receives from every user, other machines only from the host. The local user's own
  // address is refused quietly; any other sender is reported, with -2 printed for a null address.
  if (!session->IsLocalHost() && !sameUser(address, session->hostAddress)) {
    if (!sameUser(address, session->localAddress))
      DebugBreakIfDebugged("NILXUtilBufferedStreamCreator::CreateReceiver - sender %d is neither host nor local\n",
                           address ? address->id : -2);
    return false;
  }
  // Each call asks for its own buffer when messageSize is not 0; size 0 gives the shared one. On
  // failure the receiver description is left untouched.
  NILXStreamBuffer* buffer = bufferFor(bufferCount, messageSize);
  if (!buffer) return false;
  *receiver = {buffer, bufferCount, owner};
  return true;
}

bool NILXUtilBufferedStreamCreator::AcceptsSender(NILAddress* address) {
  // Applies the same rule as CreateReceiver, but makes no buffer.
  if (session->IsLocalHost() || sameUser(address, session->hostAddress)) return true;
  if (!sameUser(address, session->localAddress))
    DebugBreakIfDebugged("NILXUtilBufferedStreamCreator::AcceptsSender - sender %d is neither host nor local\n",
                         address ? address->id : -2);
  return false;
}

NILXStreamWriter* BufferedStream(NILXStreamTable* table, int32_t channel, int32_t kind, int32_t messageSize,
                                 NILXStreamListener* owner, int32_t queueSize, int32_t receiveBufferCount) {
  if (!table) return nullptr;
  auto* creator = new NILXUtilBufferedStreamCreator(table->session, receiveBufferCount, messageSize, owner);
  if (!creator) return nullptr;
  // The sending side gets queueSize blocks, while each receiver later gets receiveBufferCount.
  // Until OpenStream is called the creator belongs to this function, so a failure here must delete
  // it.
  NILXStreamBuffer* buffer = bufferFor(queueSize, messageSize);
  if (!buffer) {
    delete creator;
    return nullptr;
  }
  return OpenStream(table, channel, kind, buffer, queueSize, creator);
}
