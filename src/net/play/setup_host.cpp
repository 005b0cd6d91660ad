/*
 * Answers a joining machine during a networked set-up and applies the changes it asks for to the
 * host's own block. OnData only keeps the reader; Poll later drains it, passes whole messages to
 * Handle and then flushes. Replies go through one outbox in order, whichever channel they use, so
 * what a stream refuses waits for a later flush. The phase decides which messages count: kWaiting,
 * kJoined, kStarting, kHandshake and kLaunched follow one another, and kLeft marks a set-up that
 * was broken off.
 */
#include "net/play/setup_host.h"

#include <cstring>
#include <new>

#include "net/nil/address.h"
#include "net/nil/session_connection.h"
#include "net/nil/stream_buffer.h"
#include "net/play/comm.h"
#include "net/play/setup_record.h"
#include "net/play/sync/remote_input_peer.h"
#include "net/play/team_record.h"
#include "platform/files/pack.h"
#include "platform/runtime/byte_cursor.h"
#include "platform/runtime/print.h"

namespace {

constexpr int32_t kRequestBytes = 16;

bool inRange(int32_t value, int32_t low, int32_t high) { return value >= low && value <= high; }

}  // namespace

// Filters numbers from the other machine before they reach the set-up code. Bounds are inclusive:
// level 3 passes and 4 does not. Arguments that a change does not use go unchecked, and an
// unlisted change number is refused.
bool SETUPHOST_ValidRequest(const int32_t (&request)[4]) {
  const int32_t a0 = request[1], a1 = request[2], a2 = request[3];
  switch (request[0]) {
    case SETUPCHANGE_HOME_TEAM:
    case SETUPCHANGE_AWAY_TEAM: return inRange(a0, 0, 254);
    case SETUPCHANGE_SWAP_TEAMS:
    case SETUPCHANGE_DEFAULT_RULES:
    case SETUPCHANGE_DEFAULT_AI_OPTIONS: return true;
    case SETUPCHANGE_LEVEL: return inRange(a0, 0, 3);
    case SETUPCHANGE_RULE: return inRange(a0, 0, NETSETUP_RULE_SUBTYPES - 1) && inRange(a1, 0, 15);
    case SETUPCHANGE_TEAM_RULE: return inRange(a0, 0, 5) && inRange(a1, -15, 15) && inRange(a2, 0, 15);
    case SETUPCHANGE_TWEAK: return inRange(a0, 0, NETSETUP_TWEAKS - 1) && inRange(a1, 0, 15);
    case SETUPCHANGE_ASSIGN_CONTROLLER:
    case SETUPCHANGE_RELEASE_CONTROLLER:
    case SETUPCHANGE_SLOT_FLAG: return inRange(a0, 0, 1) && inRange(a1, 0, 5) && inRange(a2, 0, 5);
    default: return false;
  }
}

// An early return or a refused stream leaves a writer null, which Valid() shows; the caller has to
// check it before use.
CSetupHost::CSetupHost(CZYVComm* owner, GameSetupBlock* setUp) : comm(owner), block(setUp) {
  NILSession* session = Session();
  if (!session || !block) return;
  block->data.localPlayerId = SETUPHOST_PEER;
  setupWriter = OpenStream(session->streams, CONCLIENT_SETUP_CHANNEL, 1, NILXStreamBufferAllocNoPartials::Shared(),
                           kQueueSize, this);
  typedWriter = OpenStream(session->streams, CONCLIENT_TYPED_CHANNEL, 0, NILXStreamBufferAllocNoPartials::Shared(),
                           kQueueSize, this);
  listening = session->AddListener(this);
}

CSetupHost::~CSetupHost() {
  NILSession* session = Session();
  if (!session) return;
  if (listening) session->RemoveListener(this);
  if (setupWriter) CloseStream(session->streams, setupWriter->stream);
  if (typedWriter) CloseStream(session->streams, typedWriter->stream);
}

NILSession* CSetupHost::Session() const { return comm ? comm->Session() : nullptr; }

bool CSetupHost::CreateReceiver(NILAddress* address, Receiver* receiver) {
  NILSession* session = Session();
  // Only the joiner's messages: the host's own come back to nobody.
  if (!session || !address || (session->localAddress && address->id == session->localAddress->id)) return false;
  auto* buffer = new NILXStreamBufferAlloc();
  if (!buffer) return false;
  *receiver = {buffer, 4, this};
  return true;
}

// The messages themselves are taken later, in Poll. For another channel the answer is 0 and the
// reader kept so far stays in place.
int32_t CSetupHost::OnData(NILXStreamReader* from) {
  if (!from->HasMessage() || from->Current().channel != CONCLIENT_SETUP_CHANNEL) return 0;
  reader = from;
  return 1;
}

void CSetupHost::UserEvent(int32_t code, NILAddress*) {
  if (code == 1 && phase != kLaunched) phase = kLeft;
}

// Copies the payload, so callers may pass local buffers. Nothing is sent until Flush; a length of
// 0 queues a message without bytes.
void CSetupHost::Queue(int32_t channel, int32_t type, const void* payload, int32_t length) {
  Outgoing message{channel, type, {}};
  if (length > 0) message.bytes.assign(static_cast<const uint8_t*>(payload), static_cast<const uint8_t*>(payload) + length);
  outbox.push_back(std::move(message));
  PRINT_print(PRINT_NET, "net - host sends %s %d (%d bytes)\n", channel == CONCLIENT_TYPED_CHANNEL ? "typed" : "record",
              type, length);
}

// PACK_bound sizes the buffer for the worst case, and only the bytes really written are queued.
// After a failed pack nothing is queued.
void CSetupHost::QueuePacked(const void* payload, int32_t length) {
  std::vector<uint8_t> packed(PACK_bound(static_cast<size_t>(length)));
  const int32_t size = LZPACK_writeheader(payload, length, packed.data());
  if (size <= 0) {
    PRINT_print(PRINT_NET, "CSetupHost - %d bytes cannot be packed\n", length);
    return;
  }
  Queue(CONCLIENT_SETUP_CHANNEL, 0, packed.data(), size);
}

void CSetupHost::QueueValues(int32_t type, int32_t a, int32_t b, int32_t c) {
  uint8_t payload[12];
  PutLE32(payload, static_cast<uint32_t>(a));
  PutLE32(payload + 4, static_cast<uint32_t>(b));
  PutLE32(payload + 8, static_cast<uint32_t>(c));
  Queue(CONCLIENT_TYPED_CHANNEL, type, payload, sizeof payload);
}

// Stops at the first refused send and erases only what went out, so the order holds across both
// channels. With three messages waiting and the second refused, sent is 1: the first is erased and
// the other two are tried again next time.
void CSetupHost::Flush() {
  NILSession* session = Session();
  if (!session) return;
  size_t sent = 0;
  for (; sent < outbox.size(); ++sent) {
    const Outgoing& message = outbox[sent];
    NILXStreamWriter* writer = message.channel == CONCLIENT_TYPED_CHANNEL ? typedWriter : setupWriter;
    const int32_t length = static_cast<int32_t>(message.bytes.size());
    if (writer->Send(NILAll(), message.type, length ? message.bytes.data() : nullptr, length) != 0) break;
  }
  outbox.erase(outbox.begin(), outbox.begin() + static_cast<std::ptrdiff_t>(sent));
}

// Works on a copy, because the peer byte sent must name the joiner while the host's own block
// keeps SETUPHOST_PEER.
void CSetupHost::SendRecord() {
  GameData record;
  std::memcpy(&record, &block->data, sizeof record);
  record.localPlayerId = SETUPHOST_JOINER_PEER;
  QueuePacked(&record, sizeof record);
}

void CSetupHost::SendTeam(int side) {
  NetTeamRecord record{};
  record.teamId = block->data.teams[side].teamId;
  record.peer = SETUPHOST_PEER;
  std::memcpy(record.team, &block->data.teams[side], sizeof record.team);
  QueuePacked(&record, NETTEAM_SENT_BYTES);
}

void CSetupHost::Start() {
  if (phase != kJoined) return;
  Queue(CONCLIENT_TYPED_CHANNEL, 4, nullptr, 0);
  phase = kStarting;
}

// Flushes at once, so that the abort does not depend on a later Poll.
void CSetupHost::Leave() {
  Queue(CONCLIENT_TYPED_CHANNEL, 14, nullptr, 0);
  Flush();
  phase = kLeft;
}

// Changes the host's block through the local set-up session, then queues the fields concerned.
// They are read from the record after the change, so the joiner gets the host's result and not an
// echo of its request.
void CSetupHost::Apply(const int32_t (&request)[4]) {
  ConClient* local = ConClient::Instance();
  if (!local || local->Role() != CONCLIENT_LOCAL || !SETUPHOST_ValidRequest(request)) {
    PRINT_print(PRINT_NET, "CSetupHost - change request %d (%d, %d, %d) refused\n", request[0], request[1], request[2],
                request[3]);
    return;
  }
  const int32_t args[SETUPCHANGE_ARGUMENTS] = {request[1], request[2], request[3]};
  GameData& record = block->data;
  // The joiner's controllers are owned by its peer number, never by one from the request.
  record.localPlayerId = SETUPHOST_JOINER_PEER;
  local->ApplyChangeLocally(request[0], args);
  record.localPlayerId = SETUPHOST_PEER;
  uint8_t words[NETSETUP_CONTROLLER_BYTES + NETSETUP_PAD_OWNER_BYTES];
  switch (request[0]) {
    case SETUPCHANGE_HOME_TEAM:
    case SETUPCHANGE_AWAY_TEAM:
    case SETUPCHANGE_SWAP_TEAMS:
      // A swap announces both sides, a single team change only its own. The change number is
      // compared with the side number, so this relies on home being 0 and away 1.
      for (int side = 0; side < 2; ++side)
        if (request[0] == SETUPCHANGE_SWAP_TEAMS || request[0] == side)
          QueueValues(1 + side, 0, record.teams[side].teamId, SETUPHOST_PEER);
      break;
    case SETUPCHANGE_LEVEL:
      QueueValues(0, 0, static_cast<int32_t>(record.rulesWord & 3), 0);
      Queue(CONCLIENT_TYPED_CHANNEL, 7, record.sliders, sizeof record.sliders);
      break;
    case SETUPCHANGE_RULE:
    case SETUPCHANGE_DEFAULT_RULES: Queue(CONCLIENT_TYPED_CHANNEL, 8, &record.rulesWord, 4); break;
    case SETUPCHANGE_TEAM_RULE: Queue(CONCLIENT_TYPED_CHANNEL, 9, record.teamSettings, 8); break;
    case SETUPCHANGE_TWEAK:
    case SETUPCHANGE_DEFAULT_AI_OPTIONS: Queue(CONCLIENT_TYPED_CHANNEL, 7, record.sliders, 16); break;
    default:
      // The whole pad and controller tables are sent, since one assignment can free one slot and
      // fill another.
      std::memcpy(words, record.slotPads, NETSETUP_CONTROLLER_BYTES);
      std::memcpy(words + NETSETUP_CONTROLLER_BYTES, record.slotControllers, NETSETUP_PAD_OWNER_BYTES);
      Queue(CONCLIENT_TYPED_CHANNEL, 3, words, sizeof words);
      break;
  }
}

// Type 0 depends on the phase: in kWaiting it is the join request, in kHandshake a step of the
// start. In other phases it has no effect.
void CSetupHost::Handle(int32_t type, const uint8_t* payload, int32_t length) {
  switch (type) {
    case 0:
      if (phase == kWaiting) {
        SendRecord();
        phase = kJoined;
      } else if (phase == kHandshake) {
        if (handshakeSteps == 0)
          SendRecord();
        else
          Queue(CONCLIENT_SETUP_CHANNEL, 0, nullptr, 0);
        // The first step gets the record, the second and third an empty message; the third also
        // gets ready signal 6 and launches the match.
        if (++handshakeSteps == 3) {
          Queue(CONCLIENT_TYPED_CHANNEL, 6, nullptr, 0);
          phase = kLaunched;
          // The match link is put in place before the start change is applied; a link that exists
          // already is kept.
          if (comm && !comm->MatchLink()) comm->SetMatchLink(new CRemoteInputPeer(0));
          const int32_t none[SETUPCHANGE_ARGUMENTS] = {};
          if (ConClient* local = ConClient::Instance()) local->ApplyChangeLocally(SETUPCHANGE_START, none);
        }
      }
      break;
    case 1:
      if (phase == kStarting) {
        // The joiner fixes the record it gets in the hand-shake this way: so does the host, so that both play one set-up.
        if (block->data.floatOption == 0.0f) block->data.floatOption = 1.0f;
        NetSetup_NormaliseTeamNames(&block->data);
        Queue(CONCLIENT_TYPED_CHANNEL, 5, nullptr, 0);
        phase = kHandshake;
        handshakeSteps = 0;
      }
      break;
    case 3:
      // Requests count only in kJoined: once the start has begun, the joiner can no longer alter
      // the record.
      if (length == kRequestBytes && (phase == kJoined)) {
        int32_t request[4];
        for (int i = 0; i < 4; ++i) request[i] = static_cast<int32_t>(GetLE32(payload + 4 * i));
        PRINT_print(PRINT_NET, "net - host takes change request %d (%d, %d, %d)\n", request[0], request[1],
                    request[2], request[3]);
        Apply(request);
      } else {
        PRINT_print(PRINT_NET, "CSetupHost - a change request of %d bytes dropped\n", length);
      }
      break;
    case 5:
    case 6: SendTeam(type - 5); break;
    default: PRINT_print(PRINT_NET, "CSetupHost - message %d of %d bytes passed over\n", type, length); break;
  }
}

void CSetupHost::Poll() {
  while (reader && reader->HasMessage()) {
    const int32_t channel = reader->Current().channel;
    const int32_t type = reader->Current().type;
    const int32_t total = reader->Current().total;
    // The joiner's messages on channel 2 are empty, a change request or a packed team record or bundle.
    if (channel != CONCLIENT_SETUP_CHANNEL || total < 0 || total > NILConnectionSession::kLargestMessage) {
      // The message has to be stepped over, or the loop would meet it again and not end.
      reader->Next();
      continue;
    }
    std::vector<uint8_t> bytes(static_cast<size_t>(total));
    int32_t length = 0;
    if (total > 0)
      reader->Read(bytes.data(), total, &length);
    else
      reader->Next();
    // A message read short is dropped, so Handle can rely on payload holding length bytes.
    if (length == total) Handle(type, bytes.data(), total);
  }
  Flush();
}
