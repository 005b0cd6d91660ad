/*
 * Runs both ends of the start barrier over one buffered stream. The client goes from idle to
 * waiting on Begin and back to idle when a message ends the cycle. The server counts ready reports
 * in a bit set keyed by sender id and broadcasts the release once the count matches. Being a
 * client itself, it hands message types other than ready and cancel to the client's handler.
 */
#include "net/nil/sync.h"

#include "net/nil/nil.h"
#include "platform/runtime/print.h"

NILXUtilSyncClient::NILXUtilSyncClient(NILXStreamTable* streams, int32_t channel, int32_t kind) : table(streams) {
  writer = BufferedStream(table, channel, kind, 0, this, 4, 4);
}

NILXUtilSyncClient::~NILXUtilSyncClient() {
  if (writer) CloseStream(table, writer->stream);
}

int32_t NILXUtilSyncClient::Begin(NILXSyncCallback* done) {
  if (state != kIdle) return state;
  if (!writer) return kSendClosed;
  callback = done;
  state = kWaiting;
  return writer->Send(table->session->hostAddress, kReady, nullptr, 0);
}

void NILXUtilSyncClient::Cancel() {
  if (state != kWaiting || !writer) return;
  state = kCancelling;
  writer->Send(table->session->hostAddress, kCancel, nullptr, 0);
}

void NILXUtilSyncClient::Finish(int32_t type) {
  NILXSyncCallback* done = callback;
  if (!done) return;
  // Cleared before the call, so a further message in the same cycle finds no callback and reports
  // nothing.
  callback = nullptr;
  done->Done(type);
  state = kIdle;
}

int32_t NILXUtilSyncClient::OnData(NILXStreamReader* reader) {
  Finish(reader->Current().type);
  return 0;
}

NILXUtilSyncServer::NILXUtilSyncServer(NILXStreamTable* streams, int32_t channel, int32_t kind, bool withHost)
    : NILXUtilSyncClient(streams, channel, kind), includeHost(withHost) {
  if (table && table->session) table->session->AddListener(this);
}

NILXUtilSyncServer::~NILXUtilSyncServer() {
  if (table && table->session) table->session->RemoveListener(this);
}

bool NILXUtilSyncServer::EveryoneReady() const {
  const int32_t expected = expectedOverride > 0 ? expectedOverride : table->session->userCount;
  if (includeHost) return readyCount == expected;
  // Without the host one report fewer is needed: with 4 users, 3 release the barrier. The test for
  // more than zero keeps a session of one user, where 0 equals 1 - 1, from releasing with nobody
  // ready.
  return readyCount > 0 && readyCount == expected - 1;
}

// Sender ids come from the network: an id outside the 32 the bit set holds is
// dropped, not shifted.
int32_t NILXUtilSyncServer::OnData(NILXStreamReader* reader) {
  NILLockHold hold;
  const NILXStream::Node& message = reader->Current();
  if (message.type != kReady && message.type != kCancel) return NILXUtilSyncClient::OnData(reader);
  // Sender and type are copied out because the reader moves on before they are used.
  const int32_t sender = message.sender ? message.sender->id : -1;
  const int32_t type = message.type;
  reader->Next();
  if (sender < 0 || sender >= kMaxUsers) {
    PRINT_print(PRINT_CONNECTION, "NILXUtilSyncServer::OnData - sender id %d outside 0-31, message dropped\n", sender);
    return 8;
  }
  const uint32_t bit = 1u << sender;
  if (type == kReady) {
    if (readyBits & bit) {
      PRINT_print(PRINT_CONNECTION, "Why is this client synching again\n");
      return 8;
    }
    readyBits |= bit;
    ++readyCount;
    if (EveryoneReady()) ReleaseAll();
  } else if (readyBits & bit) {
    readyBits &= ~bit;
    --readyCount;
    writer->Send(NILAll(), kCancelled, nullptr, 0);
  }
  return 8;
}

void NILXUtilSyncServer::ReleaseAll() {
  readyCount = 0;
  readyBits = 0;
  if (writer) writer->Send(NILAll(), kReleased, nullptr, 0);
}

void NILXUtilSyncServer::UserEvent(int32_t code, NILAddress* address) {
  if (code != 1 || !address) return;
  if (address->id >= 0 && address->id < kMaxUsers && (readyBits & 1u << address->id)) {
    // Withdraws the user's report, so readyCount keeps matching the number of bits set.
    readyBits &= ~(1u << address->id);
    --readyCount;
  }
  // A smaller user count can complete the barrier without a new report.
  if (EveryoneReady()) ReleaseAll();
}
