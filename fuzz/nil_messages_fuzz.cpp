// Messages as hostile peers could send them into the host's chat and start
// barrier streams and into a stream that gathers pieces: sender ids outside the barrier's bit set, pieces that
// overrun their announced totals, refused types, texts longer than a chat
// entry. Every message is bounded or dropped; afterwards every reader is
// drained and the session closes with nothing left allocated.
//
// Input: see tests/support/nil_messages_input.h (the seeds are written by the
// layer's tests from what the chat and the barrier send).
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "net/nil/chat.h"
#include "net/nil/nil_alloc.h"
#include "net/nil/sync.h"
#include "nil_test_session.h"

namespace {

struct Ignore final : NILXSyncCallback {
  void Done(int32_t) override {}
};

// Reads every message whole, in small pieces.
struct Drain final : NILXStreamListener {
  int32_t OnData(NILXStreamReader* reader) override {
    uint8_t piece[48];
    int32_t length = 0;
    while (reader->Read(piece, sizeof(piece), &length)) {
    }
    return 0;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const int32_t liveBefore = NILAllocCount.load();
  // Destinations by id; the nodes keep pointers to them until read.
  static NILAddress destinations[256];
  for (int i = 0; i < 256; ++i) destinations[i].id = i - 128;
  {
    NilTestSession session(4);
    NILXUtilChat chat(&session.table, kChatChannel, 0, 80, 4);
    NILXUtilSyncServer barrier(&session.table, kBarrierChannel, 0, true);
    Ignore done;
    barrier.Begin(&done);
    Drain drain;
    auto* gathering = new NILXStream(5, 0, new NILXStreamBufferAlloc, 4, 1);
    gathering->CreateReader(NILAll(), &drain);
    for (size_t at = 0; at + 8 <= size;) {
      const int target = data[at] % 3;
      const auto sender = static_cast<int8_t>(data[at + 1]);
      const auto destinationId = static_cast<int8_t>(data[at + 2]);
      const auto type = static_cast<int8_t>(data[at + 3]);
      const int32_t total = data[at + 4] | data[at + 5] << 8;
      size_t length = data[at + 6] | static_cast<size_t>(data[at + 7]) << 8;
      at += 8;
      if (length > size - at) length = size - at;
      const int user = static_cast<uint8_t>(sender) % 3 + 1;
      session.entries[user].address.id = sender;
      NILAddress* destination = destinationId == -1 ? NILAll() : &destinations[destinationId + 128];
      if (target == 2)
        gathering->Send(&session.entries[user].address, destination, type, data + at, static_cast<int32_t>(length),
                        total, nullptr);
      else
        session.Deliver(target == 1 ? kBarrierChannel : kChatChannel, user, destination, type, data + at,
                        static_cast<int32_t>(length), total);
      session.entries[user].address.id = user;
      at += length;
    }
    for (int user = 1; user < 4; ++user) {
      for (NilTestSession::Peer::Receive& receive : session.peer(user)->receives) {
        if (!receive.stream) continue;
        for (int32_t r = 0; r < receive.stream->ReaderCount(); ++r)
          while (receive.stream->Reader(r)->HasMessage()) receive.stream->Reader(r)->Next();
        if (receive.stream->Queued() != 0) std::abort();
      }
    }
    if (gathering->Queued() != 0) std::abort();
    delete gathering;
    for (int i = 0; i < chat.MessageCount(); ++i)
      if (!chat.GetMessage(i)->text) std::abort();
  }
  if (NILAllocCount.load() != liveBefore) std::abort();
  return 0;
}
