// The set-up session's networked role: its channels, the send with its
// retry, the receive of the host's records and typed messages, and the state
// machine from the join request to the launch of the in-game link.
#include <cstring>
#include <new>
#include <vector>

#include "net/nil/nil.h"
#include "net/nil/stream_buffer.h"
#include "net/play/callback_slot.h"
#include "net/play/comm.h"
#include "net/play/con_client.h"
#include "net/play/setup_record.h"
#include "net/play/sync/paced_input_peer.h"
#include "net/play/sync/remote_input_peer.h"
#include "platform/files/pack.h"
#include "platform/runtime/byte_cursor.h"
#include "platform/runtime/print.h"
#include "platform/runtime/synctask.h"
#include "platform/text/wordapi.h"

namespace {

constexpr int32_t kGreetingWord = 2299;
constexpr int32_t kGreetingKind = 2;
// Four 32-bit values: the change type and its three arguments.
constexpr int32_t kChangeRequestBytes = 16;
constexpr int kTeamValues = 3;

// States in which the set-up is over or about to be. ABORTING and CHEATER last until the next
// Step, which fires their event and moves on to CLOSED.
bool isFinal(int32_t state) {
  return state == CONSTATE_CLOSED || state == CONSTATE_ABORTING || state == CONSTATE_CHEATER;
}

// Reads the 32-bit value at a word index, so index 1 covers bytes 4 to 7. It checks no length;
// callers compare the message with CONCLIENT_TypedLength first.
int32_t valueAt(const uint8_t* payload, int index) { return static_cast<int32_t>(GetLE32(payload + 4 * index)); }

// The longest unpacked channel-2 payload the state expects; 0 when it expects none.
int32_t expectedLength(int32_t state, int32_t substate) {
  // In the exchanges that wait for host data, even substates send and odd ones wait. The handshake
  // waits for the record in substate 1 and for a created-data bundle in 3 and again in 5.
  if ((state == CONSTATE_JOINING || state == CONSTATE_HANDSHAKE) && substate == 1) return NETSETUP_RECORD_BYTES;
  if (state == CONSTATE_HANDSHAKE && (substate == 3 || substate == 5)) return CONCLIENT_MAX_BUNDLE;
  if ((state == CONSTATE_HOME_FETCH || state == CONSTATE_AWAY_FETCH) && substate == 1) return NETTEAM_SENT_BYTES;
  return 0;
}

}  // namespace

int32_t CONCLIENT_TypedLength(int32_t type) {
  switch (type) {
    case 0:
    case 1:
    case 2:
    case 10:
    case 11: return 4 * kTeamValues;
    case 3: return NETSETUP_CONTROLLER_BYTES + NETSETUP_PAD_OWNER_BYTES;
    case 7: return 16;
    case 8: return 4;
    case 9: return 8;
    case 12:
    // The longest typed payload, which is why Receive sizes its buffer by this struct.
    case 13: return static_cast<int32_t>(sizeof(CreatedDataRequestList));
    case 4:
    case 5:
    case 6:
    case 14:
    case 15: return 0;
    default: return -1;
  }
}

int ConClient::PollTask(int, int) {
  if (ConClient* session = Instance()) session->Poll();
  return 0;
}

NILSession* ConClient::Session() const { return comm ? comm->Session() : nullptr; }

bool ConClient::OpenChannels() {
  NILSession* session = Session();
  if (!session || !session->streams) return false;
  setupWriter = OpenStream(session->streams, CONCLIENT_SETUP_CHANNEL, 1, NILXStreamBufferAllocNoPartials::Shared(), 1,
                           this);
  typedWriter = OpenStream(session->streams, CONCLIENT_TYPED_CHANNEL, 0, NILXStreamBufferAllocNoPartials::Shared(), 1,
                           this);
  if (session->localAddress) CNetCallbackSlot::SetLocalPlayerId(session->localAddress->id);
  // Both writers are needed. If one is missing, the other stays set so that CloseChannels can
  // still close it.
  channelsOpen = setupWriter && typedWriter;
  return channelsOpen;
}

void ConClient::CloseChannels() {
  NILSession* session = Session();
  if (session && session->streams) {
    if (setupWriter) CloseStream(session->streams, setupWriter->stream);
    if (typedWriter) CloseStream(session->streams, typedWriter->stream);
  }
  setupWriter = typedWriter = nullptr;
  // The readers are forgotten along with the streams, so a later Receive has nothing to drain.
  setupReader = typedReader = nullptr;
  channelsOpen = false;
}

bool ConClient::MakeStreamBuffer(NILAddress*, Receiver* out) {
  // NILAlloc hands out raw memory, so the buffer object is constructed in place below. Passing
  // this as the listener brings its messages to OnData.
  auto* buffer = static_cast<NILXStreamBufferAlloc*>(
      NILAlloc("NILXStreamBufferAllocNoDelete", static_cast<int32_t>(sizeof(NILXStreamBufferAlloc))));
  if (!buffer) return false;
  *out = {::new (buffer) NILXStreamBufferAlloc(), 4, this};
  return true;
}

int32_t ConClient::OnStreamData(NILXStreamReader* reader) {
  if (!reader || !reader->HasMessage()) return 0;
  const int32_t channel = reader->Current().channel;
  // Just the reader is remembered; Receive drains it during the poll, which keeps state changes
  // out of the stream callback.
  if (channel == CONCLIENT_SETUP_CHANNEL) setupReader = reader;
  if (channel == CONCLIENT_TYPED_CHANNEL) typedReader = reader;
  return 1;
}

void ConClient::SetState(int32_t s) {
  // CLOSED is never left, so a late typed message or connection event cannot bring the session
  // back to life.
  if (state == CONSTATE_CLOSED) return;
  savedState = state;
  savedSubstate = substate;
  state = s;
  substate = 0;
  PRINT_print(PRINT_NET, "net - state %d\n", s);
}

// Works in two stages: the payload is copied or packed into pendingPayload once, then sent. While
// a message is pending the arguments are ignored and the prepared one goes out again, so a state
// step can simply repeat its call on each poll until it succeeds.
bool ConClient::SendMessage(const void* payload, int32_t length, int32_t type) {
  NILSession* session = Session();
  if (!setupWriter || !session) return false;
  if (!sendPending) {
    NILFree(pendingPayload);
    pendingPayload = nullptr;
    pendingLength = 0;
    if (length > 0 && payload) {
      if (type >= 9 && type <= 12) {
        const auto bound = static_cast<int32_t>(PACK_bound(static_cast<size_t>(length)));
        pendingPayload = static_cast<uint8_t*>(NILAlloc("ConClientPackSend", bound + 1024));
        if (pendingPayload) pendingLength = LZPACK_writeheader(payload, length, pendingPayload);
      } else {
        pendingPayload = static_cast<uint8_t*>(NILAlloc("ConClientSend", length));
        if (pendingPayload) {
          std::memcpy(pendingPayload, payload, static_cast<size_t>(length));
          pendingLength = length;
        }
      }
      // sendPending is still false here, so the next call prepares the message from its arguments
      // again.
      if (!pendingPayload || pendingLength <= 0) {
        PRINT_print(PRINT_NET, "ConClient::SendMessage - type %d of %d bytes cannot be prepared\n", type, length);
        NILFree(pendingPayload);
        pendingPayload = nullptr;
        return false;
      }
    }
    pendingType = type;
    sendPending = true;
  }
  const int32_t sendResult = setupWriter->Send(session->hostAddress, pendingType, pendingPayload, pendingLength);
  // The message stays pending after a failed send, and the next call retries it without a new
  // copy.
  if (sendResult != 0) return false;
  NILFree(pendingPayload);
  pendingPayload = nullptr;
  pendingLength = 0;
  pendingType = CONCLIENT_NOTHING_PENDING;
  sendPending = false;
  // This step is what moves the state machine from a sending substate to the one after it. A
  // change request sent in IDLE advances it too, which has no effect there because IDLE looks at
  // readyLevel alone.
  ++substate;
  return true;
}

bool ConClient::RequestChange(int32_t changeType, const int32_t (&args)[SETUPCHANGE_ARGUMENTS]) {
  // Callers retry on false, so an ended session answers true to stop them.
  if (isFinal(state)) return true;
  // Once the host has signalled readiness the set-up is settled, and further changes are refused.
  if (readyLevel != 0 || state != CONSTATE_IDLE) return false;
  const int32_t request[4] = {changeType, args[0], args[1], args[2]};
  PRINT_print(PRINT_NET, "net - change request %d (%d, %d, %d)\n", changeType, args[0], args[1], args[2]);
  // The send is repeated until it succeeds. Running the tasks between tries lets the state turn
  // final in the meantime, which releases the caller.
  while (!SendMessage(request, kChangeRequestBytes, 3) && !isFinal(state)) {
    SYNCTASK_run(0);
    NILSleep(10);
  }
  return true;
}

void ConClient::Poll() {
  // A page event fired inside the poll may lead to RequestChange, whose loop runs the tasks again;
  // the flag turns that inner poll away.
  if (polling) return;
  polling = true;
  if (comm && comm->InGameFlag() > 0 && !isFinal(state)) SetState(CONSTATE_ABORTING);
  // The state from before the step decides whether to receive, so the poll that moves HANDSHAKE to
  // LAUNCHING still reads what has arrived, and the next one does not.
  const int32_t stepped = state;
  Step();
  if (!isFinal(stepped) && stepped != CONSTATE_LAUNCHING) Receive();
  polling = false;
}

void ConClient::Step() {
  switch (state) {
    case CONSTATE_JOINING:
      if (substate == 0) {
        SendMessage(nullptr, 0, 0);
      } else if (substate == 2) {
        // The block now holds the host's record, so the pages refresh everything shown from it.
        // The test keeps the events from firing again when the send below has to be retried.
        if (!sendPending)
          for (const char* name :
               {"LevelChanged", "AIOptionsChanged", "ControlsChanged", "HomeTeamChanged", "AwayTeamChanged"})
            Fire(name);
        SendMessage(nullptr, 0, 0);
      } else if (substate == 3) {
        SetState(CONSTATE_IDLE);
      }
      break;
    case CONSTATE_IDLE:
      // Ready levels 1, 2 and 3 come from the typed messages 4, 5 and 6, and each one releases a
      // later stage: the start request, the handshake and the launch.
      if (readyLevel == 1) {
        Fire("StartGame");
        SetState(CONSTATE_START_REQUESTED);
      }
      break;
    case CONSTATE_ABORTING:
      // The state is closed before the event fires, so a handler that asks for another change gets
      // an immediate answer instead of a send.
      SetState(CONSTATE_CLOSED);
      Fire("AbortGame");
      break;
    case CONSTATE_CHEATER:
      SetState(CONSTATE_CLOSED);
      Fire("CheaterInGame");
      break;
    case CONSTATE_START_REQUESTED:
      if (substate == 0)
        SendMessage(nullptr, 0, 1);
      else if (readyLevel == 2)
        SetState(CONSTATE_HANDSHAKE);
      break;
    case CONSTATE_HANDSHAKE:
      // Each empty message asks for the next item: the record, then two bundles. Substate 6 has
      // them all and waits for the host's last ready signal.
      if (substate == 0 || substate == 2 || substate == 4)
        SendMessage(nullptr, 0, 0);
      else if (substate == 6 && readyLevel == 3)
        SetState(CONSTATE_LAUNCHING);
      break;
    case CONSTATE_LAUNCHING: StepLaunch(); break;
    case CONSTATE_HOME_FETCH: StepTeamFetch(0); break;
    case CONSTATE_AWAY_FETCH: StepTeamFetch(1); break;
    case CONSTATE_HOME_SUPPLY: StepTeamSupply(0); break;
    case CONSTATE_AWAY_SUPPLY: StepTeamSupply(1); break;
    case CONSTATE_DATA_SUPPLY_1: StepDataSupply(0); break;
    case CONSTATE_DATA_SUPPLY_2: StepDataSupply(1); break;
    case CONSTATE_HOME_ANNOUNCE:
    case CONSTATE_AWAY_ANNOUNCE:
      if (substate == 0) {
        const int side = state == CONSTATE_HOME_ANNOUNCE ? 0 : 1;
        // The side doubles as the change type, 0 for the home team and 1 for the away team, so
        // this is an ordinary team change with the local peer as its second argument.
        const int32_t request[4] = {side, announceTeam[side], localPeer, 0};
        SendMessage(request, kChangeRequestBytes, 3);
      } else {
        SetState(CONSTATE_IDLE);
      }
      break;
    default: break;
  }
}

void ConClient::StepLaunch() {
  // The launch runs once; substate 1 then holds the state still.
  if (substate != 0) return;
  // A match link that already exists is kept. Modes 1 and 2 take the remote input peer and 3 and 4
  // the paced one; with any other mode no link is set, yet the match is still announced.
  if (comm && !comm->MatchLink()) {
    const uint8_t mode = NETSETUP_GameMode(&block->data);
    CNetMatchLink* peer = nullptr;
    if (mode == 1 || mode == 2) {
      inGameHost = mode == 1;
      peer = new CRemoteInputPeer(1);
    } else if (mode == 3 || mode == 4) {
      peer = new CPacedInputPeer(1);
    }
    if (peer) comm->SetMatchLink(peer);
  }
  Fire("ExecuteGame");
  substate = 1;
}

void ConClient::StepTeamFetch(int side) {
  if (substate == 0) {
    SendMessage(nullptr, 0, side == 0 ? 5 : 6);
  } else if (substate == 2) {
    // A team record that could not be filled in is answered with an empty type 2, and substate 3
    // then returns to IDLE without a team event. An accepted one fires the event and sends
    // nothing.
    if (!teamBlockAccepted) {
      SendMessage(nullptr, 0, 2);
    } else {
      Fire(side == 0 ? "HomeTeamChanged" : "AwayTeamChanged");
      SetState(CONSTATE_IDLE);
    }
  } else if (substate == 3) {
    SetState(CONSTATE_IDLE);
  }
}

void ConClient::StepTeamSupply(int side) {
  if (substate == 0) {
    // The record is built for the first try alone, because SendMessage already holds a packed copy
    // while a send is pending.
    if (!sendPending)
      NetSetup_BuildTeamRecordUnlessSkipped(customTeam[side], localPeer, &teamOut[side],
                                            NETSETUP_GameType(&block->data) == 2);
    SendMessage(&teamOut[side], NETTEAM_SENT_BYTES, side == 0 ? 9 : 10);
  } else {
    SetState(CONSTATE_IDLE);
  }
}

void ConClient::StepDataSupply(int which) {
  if (substate == 0) {
    std::vector<uint8_t> bundle;
    // On a retry the bundle stays empty, which does no harm because SendMessage ignores its
    // arguments then. A bundle that is empty on the first try goes out as an empty message, so the
    // host still gets its answer.
    if (!sendPending) NetSetup_BuildCreatedDataBundle(&requestsIn[which], &bundle);
    SendMessage(bundle.data(), static_cast<int32_t>(bundle.size()), which == 0 ? 11 : 12);
  } else if (which == 1 && readyLevel == 1) {
    SetState(CONSTATE_START_REQUESTED);
    // Resuming at substate 1 skips the type 1 message of substate 0 and goes on waiting for ready
    // level 2.
    substate = 1;
  } else {
    SetState(CONSTATE_IDLE);
  }
}

void ConClient::Receive() {
  while (setupReader && setupReader->HasMessage()) {
    const int32_t type = setupReader->Current().type;
    const int32_t total = setupReader->Current().total;
    std::vector<uint8_t> bytes(static_cast<size_t>(total > 0 ? total : 0));
    int32_t length = 0;
    if (total > 0)
      setupReader->Read(bytes.data(), total, &length);
    else
      setupReader->Next();
    if (length != total) continue;
    // Empty messages have nothing to unpack. They still matter, since an empty answer counts as a
    // bundle without data during the handshake.
    if (type != 0 || total == 0) {
      HandleSetupData(type, bytes.data(), total);
      continue;
    }
    const int32_t limit = expectedLength(state, substate);
    const uint32_t size = PACK_size(bytes.data(), bytes.size());
    // The size the block claims is checked before memory is taken for it. While joining, substate
    // 1 lets 3712 bytes through and drops a block that claims 3713.
    if (limit == 0 || size == 0 || size > static_cast<uint32_t>(limit)) {
      PRINT_print(PRINT_NET, "ConClient::Receive - a packed block of %u bytes dropped in state %d.%d\n", size, state,
                  substate);
      continue;
    }
    std::vector<uint8_t> unpacked(size + 1024);
    size_t consumed = 0;
    const uint32_t got = LZPACK_unpack(bytes.data(), bytes.size(), &consumed, unpacked.data(), unpacked.size());
    if (got != size) {
      PRINT_print(PRINT_NET, "ConClient::Receive - a packed block that does not unpack dropped\n");
      continue;
    }
    HandleSetupData(type, unpacked.data(), static_cast<int32_t>(size));
  }
  while (typedReader && typedReader->HasMessage()) {
    const int32_t type = typedReader->Current().type;
    const int32_t total = typedReader->Current().total;
    // The length must match exactly, which also proves that the type is a valid slot index and
    // that the payload fits the buffer below.
    if (CONCLIENT_TypedLength(type) < 0 || total != CONCLIENT_TypedLength(type)) {
      PRINT_print(PRINT_NET, "ConClient::Receive - typed message %d of %d bytes dropped\n", type, total);
      typedReader->Next();
      continue;
    }
    uint8_t payload[sizeof(CreatedDataRequestList)];
    int32_t length = 0;
    if (total > 0 && typedReader->Read(payload, total, &length)) continue;
    if (!StoreTypedMessage(type, payload, total)) break;
    // An empty message was never read, so it has to be stepped past here.
    if (total == 0) typedReader->Next();
  }
  // Slots are handled in type order, not in order of arrival. If messages 1 and 2 wait together
  // and 1 starts a home team fetch, 2 is refused and stays in its slot until the session is idle
  // again.
  for (Slot& slot : slots) {
    if (slot.type == CONCLIENT_NO_TYPE) continue;
    // While busy is set, StoreTypedMessage refuses the slot, so the payload in use cannot be freed
    // under the handler.
    slot.busy = true;
    if (HandleTypedMessage(slot.type, slot.payload, slot.length)) {
      NILFree(slot.payload);
      slot.payload = nullptr;
      slot.type = CONCLIENT_NO_TYPE;
    }
    slot.busy = false;
  }
}

bool ConClient::StoreTypedMessage(int32_t type, const uint8_t* payload, int32_t length) {
  Slot& slot = slots[type];
  if (slot.busy) return false;
  uint8_t* copy = nullptr;
  if (length > 0) {
    copy = static_cast<uint8_t*>(NILAlloc("ConClientReceiveData", length));
    // The copy is made before the old payload is freed, so a failed allocation leaves the waiting
    // message intact. A newer message of the same type otherwise replaces an unhandled one.
    if (!copy) return false;
    std::memcpy(copy, payload, static_cast<size_t>(length));
  }
  NILFree(slot.payload);
  slot.payload = copy;
  slot.length = length;
  slot.type = type;
  return true;
}

void ConClient::FixLocalTeamFlags() {
  GameData& record = block->data;
  if (comm && comm->Kind() == COMM_HOSTING) {
    // Bytes 2 and 3 of the creator data are the home and away local-team flags. When this machine
    // is not hosting, the received flags change places instead, so {1, 0} becomes {0, 1}.
    record.canSelectSide[0] = creator[2];
    record.canSelectSide[1] = creator[3];
  } else {
    std::swap(record.canSelectSide[0], record.canSelectSide[1]);
  }
}

// Copies the host's record over the whole block and then restores what differs on this machine.
// The first record, from joining, supplies the local peer number; the handshake's record (again)
// has that number written back into it.
void ConClient::TakeRecord(const uint8_t* payload, bool again) {
  std::memcpy(&block->data, payload, NETSETUP_RECORD_BYTES);
  GameData& record = block->data;
  if (!again) {
    localPeer = record.localPlayerId;
    FixLocalTeamFlags();
    Fire("ReceivedGameSetup");
    if (localPeer == 1 && comm && comm->MainChat()) {
      // A word table not loaded answers its placeholder, which is no greeting for a peer.
      const char* greeting = WORDAPI_text(0, kGreetingWord);
      if (!greeting || !*greeting || std::strcmp(greeting, WORDAPI_MISSING) == 0) {
        PRINT_print(PRINT_NET, "ConClient::TakeRecord - word %d is not loaded: no greeting\n", kGreetingWord);
      } else {
        comm->MainChat()->Chat()->SendText(NILAll(), kGreetingKind, greeting);
        PRINT_print(PRINT_NET, "net - greeting sent\n");
      }
    }
    return;
  }
  if (localPeer != 1) {
    // For peers other than 1, kind 1 becomes 2 and kind 4 becomes 3. Neither result matches the
    // other test, so a kind changes at most once.
    if (record.networkSessionKind == 1) record.networkSessionKind = 2;
    if (record.networkSessionKind == 4) record.networkSessionKind = 3;
  }
  record.localPlayerId = static_cast<uint8_t>(localPeer);
  FixLocalTeamFlags();
  // A zero option from the host is replaced by 1.
  if (record.floatOption == 0.0f) record.floatOption = 1.0f;
  NetSetup_NormaliseTeamNames(&record);
}

void ConClient::HandleSetupData(int32_t type, const uint8_t* payload, int32_t length) {
  // What a payload means follows from the state and substate; the message type is just printed. A
  // payload that does not fit leaves the substate alone, so the wait goes on.
  const bool expected = expectedLength(state, substate) > 0;
  bool handled = false;
  if (expected && substate == 1 && (state == CONSTATE_JOINING || state == CONSTATE_HANDSHAKE)) {
    if (length == NETSETUP_RECORD_BYTES) {
      TakeRecord(payload, state == CONSTATE_HANDSHAKE);
      handled = true;
    }
  } else if (expected && state == CONSTATE_HANDSHAKE) {
    if (length > 0) NetSetup_StoreCreatedDataBundle(payload, static_cast<size_t>(length));
    handled = true;
  } else if (expected) {
    if (length == NETTEAM_SENT_BYTES) {
      // Just the first part of a team record travels, so the rest is zeroed here.
      NetTeamRecord record{};
      std::memcpy(&record, payload, NETTEAM_SENT_BYTES);
      const int side = state == CONSTATE_HOME_FETCH ? 0 : 1;
      teamBlockAccepted = NetSetup_FillTeamBlock(&block->data, side, &record);
      (side == 0 ? homeTeamSource : awayTeamSource) = record.peer;
      handled = true;
    }
  }
  if (!handled) {
    PRINT_print(PRINT_NET, "ConClient::HandleSetupData - type %d of %d bytes dropped in state %d.%d\n", type, length,
                state, substate);
    return;
  }
  // Leaves the waiting substate, so that the next Step sends the following request or finishes the
  // exchange.
  ++substate;
}

void ConClient::TypedTeam(int side, int32_t teamId, int32_t peer) {
  // The local peer's own team is built on this machine and needs no fetch. In game type 2 the
  // block is left as it is and the event alone fires.
  if (peer == localPeer) {
    if (NETSETUP_GameType(&block->data) != 2) {
      NetTeamRecord record{};
      if (NetSetup_BuildTeamRecord(teamId, localPeer, &record)) {
        NetSetup_FillTeamBlock(&block->data, side, &record);
        (side == 0 ? homeTeamSource : awayTeamSource) = localPeer;
      }
    }
    Fire(side == 0 ? "HomeTeamChanged" : "AwayTeamChanged");
    return;
  }
  // A team from another peer has to be fetched from the host. The id -1 means no team: if this
  // machine may select the side, it announces its own creator team, otherwise it returns to IDLE.
  if (teamId != -1) {
    SetState(side == 0 ? CONSTATE_HOME_FETCH : CONSTATE_AWAY_FETCH);
  } else if (!block->data.canSelectSide[side]) {
    SetState(CONSTATE_IDLE);
  } else {
    announceTeam[side] = creator[side];
    SetState(side == 0 ? CONSTATE_HOME_ANNOUNCE : CONSTATE_AWAY_ANNOUNCE);
  }
}

bool ConClient::HandleTypedMessage(int32_t type, const uint8_t* payload, int32_t length) {
  // False keeps the message in its slot for a later poll. Other states are in the middle of an
  // exchange of their own, which a message handled now could cut short.
  if (state != CONSTATE_IDLE && state != CONSTATE_START_REQUESTED && state != CONSTATE_HANDSHAKE) return false;
  if (length != CONCLIENT_TypedLength(type)) return true;
  PRINT_print(PRINT_NET, "net - typed message %d\n", type);
  GameData& record = block->data;
  switch (type) {
    case 0:
      NetSetup_SetLevel(&record, valueAt(payload, 1));
      Fire("LevelChanged");
      break;
    case 1:
    case 2: TypedTeam(type - 1, valueAt(payload, 1), valueAt(payload, 2)); break;
    case 3:
      // The payload is two blocks end to end, and their sizes add up to the length already
      // checked.
      std::memcpy(record.slotPads, payload, NETSETUP_CONTROLLER_BYTES);
      std::memcpy(record.slotControllers, payload + NETSETUP_CONTROLLER_BYTES, NETSETUP_PAD_OWNER_BYTES);
      Fire("ControlsChanged");
      break;
    case 4:
    case 5:
    case 6: readyLevel = type - 3; break;
    case 7:
      std::memcpy(record.sliders, payload, sizeof record.sliders);
      Fire("AIOptionsChanged");
      break;
    case 8:
      std::memcpy(&record.rulesWord, payload, sizeof record.rulesWord);
      Fire("GameRulesChanged");
      break;
    case 9:
      std::memcpy(record.teamSettings, payload, sizeof record.teamSettings);
      Fire("TeamRulesChanged");
      break;
    case 10:
    case 11:
      // A request that names another peer is used up without an answer.
      if (valueAt(payload, 2) == localPeer) {
        customTeam[type - 10] = valueAt(payload, 1);
        SetState(type == 10 ? CONSTATE_HOME_SUPPLY : CONSTATE_AWAY_SUPPLY);
      }
      break;
    case 12:
    case 13:
      // The list is copied because the slot's payload is freed once this returns, while the supply
      // state reads it on a later poll.
      std::memcpy(&requestsIn[type - 12], payload, sizeof(CreatedDataRequestList));
      SetState(type == 12 ? CONSTATE_DATA_SUPPLY_1 : CONSTATE_DATA_SUPPLY_2);
      break;
    case 14: SetState(CONSTATE_ABORTING); break;
    case 15: SetState(CONSTATE_CHEATER); break;
    default: break;
  }
  return true;
}

void ConClient::OnConnectionEvent(int32_t code, NILAddress* address) {
  // The role test matters because a local session can also be registered as a listener.
  if (code != 1 || role != CONCLIENT_NETWORKED || state == CONSTATE_CLOSED) return;
  NILSession* session = Session();
  const bool host = address && session && session->hostAddress && address->id == session->hostAddress->id;
  const uint8_t gameType = NETSETUP_GameType(&block->data);
  // This only sets the state; the next poll fires AbortGame, so no page event runs inside the
  // network callback.
  if (host || gameType == 1 || gameType == 2) SetState(CONSTATE_ABORTING);
}
