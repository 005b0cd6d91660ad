/*
 * Opens three streams on a network session, sends the peer's frames and control messages to one
 * remote player, and hands arriving messages to the peer. OnData remembers the reader of each
 * channel, and Poll empties those readers, control messages before frames. A frame the peer has no
 * room for stays in its stream for a later Poll. Close needs the session to be alive still, and
 * the destructor calls it.
 */
#include "net/play/sync/peer_session.h"

#include "net/nil/stream_buffer.h"
#include "platform/runtime/print.h"

namespace {

constexpr int32_t kFirstChannel = 6;
// Entry i belongs to channel 6 + i, the same index that writers and readers use.
constexpr int32_t kKinds[3] = {2, 1, 0};
// Receivers keep two 208-byte messages.
constexpr int32_t kReceiverBlocks = 2;

}  // namespace

CPeerSessionLink::CPeerSessionLink(NILSession* session, int32_t remotePlayer, const Sizes& sizes)
    : session(session), remotePlayer(remotePlayer), sizes(sizes) {}

CPeerSessionLink::~CPeerSessionLink() { Close(); }

bool CPeerSessionLink::Open() {
  if (!session || !session->streams) {
    PRINT_print(PRINT_NET, "CPeerSessionLink::Open - no session\n");
    return false;
  }
  const int32_t queues[3] = {sizes.queue6, sizes.blocks7, sizes.blocks8};
  for (int i = 0; i < 3; ++i) {
    NILXStreamBuffer* buffer = nullptr;
    if (i == 0) {
      buffer = new NILXStreamBufferAlloc();
    } else {
      auto* fixed = new NILXStreamBufferFixedSize(queues[i], NETFRAME_MAX_PACKET);
      // An invalid buffer is deleted here, while it is still ours; writers[i] then stays null and
      // takes the failure path below.
      if (fixed && !fixed->Valid()) {
        delete fixed;
        fixed = nullptr;
      }
      buffer = fixed;
    }
    // The stream owns the buffer from here on, also when it refuses to open.
    if (buffer) writers[i] = OpenStream(session->streams, kFirstChannel + i, kKinds[i], buffer, queues[i], this);
    if (!writers[i]) {
      PRINT_print(PRINT_NET, "CPeerSessionLink::Open - channel %d did not open\n", kFirstChannel + i);
      // Closes the channels opened so far: when channel 8 fails, 6 and 7 are closed again.
      Close();
      return false;
    }
  }
  // User events are asked for last, once all three channels are open.
  listening = session->AddListener(this);
  return true;
}

CPeerSessionLink* CPeerSessionLink::OpenFor(NILSession* session, int32_t remotePlayer, const Sizes& sizes,
                                            CInputPeerReceiver* peer) {
  auto* link = new CPeerSessionLink(session, remotePlayer, sizes);
  if (!link || !link->Open()) {
    delete link;
    return nullptr;
  }
  // The peer is set only on an open link. Until then Poll and UserEvent do nothing and messages
  // wait in their streams.
  link->SetPeer(peer);
  return link;
}

// May be called again after a failed Open or by the destructor, since each step checks what is
// still open and clears it.
void CPeerSessionLink::Close() {
  if (listening) session->RemoveListener(this);
  listening = false;
  for (int i = 0; i < 3; ++i) {
    if (writers[i]) CloseStream(session->streams, writers[i]->stream);
    writers[i] = nullptr;
    readers[i] = nullptr;
  }
}

// Looked up for each send, so once the player is no longer present the sends answer false.
NILAddress* CPeerSessionLink::remoteAddress() const {
  for (int32_t i = 0; i < session->userEntryCount; ++i) {
    NILUserEntry& user = session->users[i];
    if (user.state == NILUserEntry::kPresent && user.address.id == remotePlayer) return &user.address;
  }
  return nullptr;
}

bool CPeerSessionLink::SendFrame(const uint8_t* packet, int length) {
  NILAddress* to = remoteAddress();
  // Anything less than a wholly stored message counts as not sent, and the callers then try again.
  return writers[2] && to && writers[2]->Send(to, 0, packet, length) == kStoreWhole;
}

bool CPeerSessionLink::SendControl(int kind, const uint8_t* payload, int length) {
  NILAddress* to = remoteAddress();
  return writers[1] && to && writers[1]->Send(to, kind, payload, length) == kStoreWhole;
}

bool CPeerSessionLink::CreateReceiver(NILAddress* address, Receiver* receiver) {
  // Nothing of our own comes back to us.
  if (!address || (session->localAddress && address->id == session->localAddress->id)) return false;
  auto* buffer = new NILXStreamBufferFixedSize(kReceiverBlocks, NETFRAME_MAX_PACKET);
  if (!buffer || !buffer->Valid()) {
    delete buffer;
    return false;
  }
  *receiver = {buffer, kReceiverBlocks, this};
  return true;
}

int32_t CPeerSessionLink::OnData(NILXStreamReader* reader) {
  if (!reader || !reader->HasMessage()) return 0;
  const int32_t channel = reader->Current().channel - kFirstChannel;
  if (channel < 0 || channel > 2) return 0;
  // Kept so that a Poll from the peer's own step can go on with messages that stayed behind.
  readers[channel] = reader;
  // Channel 6 carries nothing for us.
  if (channel == 0) {
    while (reader->HasMessage()) reader->Next();
    return 0;
  }
  Poll();
  // Answers 1 while messages are left, as when the peer's queue is full.
  return reader->HasMessage() ? 1 : 0;
}

void CPeerSessionLink::Poll() {
  if (!peer) return;
  uint8_t bytes[NETFRAME_MAX_PACKET];
  if (NILXStreamReader* reader = readers[1]) {
    while (reader->HasMessage()) {
      const int32_t kind = reader->Current().type;
      const int32_t total = reader->Current().total;
      int32_t length = 0;
      // Checked before Read because bytes holds 233. A dropped message must be stepped over with
      // Next, or the loop would meet it again without end.
      if (total < 0 || total > NETFRAME_MAX_PACKET) {
        PRINT_print(PRINT_NET, "CPeerSessionLink::Poll - control message of %d bytes dropped\n", total);
        reader->Next();
        continue;
      }
      reader->Read(bytes, total, &length);
      peer->OnControl(kind, bytes, length);
    }
  }
  if (NILXStreamReader* reader = readers[2]) {
    // Asked before each frame, since the frame just delivered may have filled the peer's queue.
    while (reader->HasMessage() && peer->CanTakeFrame()) {
      const int32_t total = reader->Current().total;
      int32_t length = 0;
      if (total < 0 || total > NETFRAME_MAX_PACKET) {
        PRINT_print(PRINT_NET, "CPeerSessionLink::Poll - frame of %d bytes dropped\n", total);
        reader->Next();
        continue;
      }
      reader->Read(bytes, total, &length);
      peer->OnFrame(bytes, length);
    }
  }
}

void CPeerSessionLink::UserEvent(int32_t code, NILAddress*) {
  if (code == 1 && peer) peer->OnUserLeft(session->userCount);
}
