#pragma once
// The match set-up session: while a match is prepared, every change of
// teams, level, rules, AI options, team rules and controllers goes through
// the one session, which writes it into the game set-up block and fires the
// change's page event. This build runs the local role (0), in which every
// change applies at once; the set-up provider opens it for each match set-up
// and closes it when the set-up ends.
//
// In the networked role (1) the session is the joining side of a set-up two
// machines share through the comm object: it fetches the set-up record from
// the host, sends the user's change requests there, applies the typed
// messages the host sends back, supplies the team records and created data
// the host asks for, waits for the host's ready signals and finally starts
// the in-game link and tells the pages to run the match. Messages travel on
// two channels of the comm object's session:
//   channel 2 (the host's records; every payload the host sends is packed):
//     type 0  the set-up record (3712 bytes), a team record (its first 1712
//             bytes) or a created-data bundle, by the session's state
//   channel 3 (typed messages, one slot per type 0..15; values 32-bit LE):
//     0 {-, level, -}  1, 2, 10, 11 {-, team id, peer}  3 40 bytes (controller
//     block, pad owners)  4, 5, 6, 14, 15 empty  7 16 bytes (AI options)
//     8 4 bytes (rules word)  9 8 bytes (team-rule words)  12, 13 124 bytes
//     (created-data request lists)
// The session sends on its own channel 2: type 0 and 1 (empty) steps of the
// join and start, 2, 5, 6 (empty) team fetches, 3 a change request {type,
// three arguments}, 9, 10 team records and 11, 12 bundles (packed).

#include <cstdint>

#include "cmn/ai/game_setup.h"
#include "net/nil/nil_alloc.h"
#include "net/nil/session.h"
#include "net/play/data_cache.h"
#include "net/play/team_record.h"

class CZYVComm;

// Change types of ChangeSetting (arguments a0, a1, a2):
enum SetupChange : int32_t {
  SETUPCHANGE_HOME_TEAM = 0,     // a0 team id
  SETUPCHANGE_AWAY_TEAM = 1,     // a0 team id
  SETUPCHANGE_SWAP_TEAMS = 2,
  SETUPCHANGE_LEVEL = 3,         // a0 level
  SETUPCHANGE_RULE = 4,          // a0 rule 0..13, a1 value
  SETUPCHANGE_TEAM_RULE = 5,     // a0 0 start line, 1 jersey, 2 player bias, 3 goalie bias, 4 line changes, 5 shot aim
  SETUPCHANGE_TWEAK = 6,         // a0 tweak 0..30, a1 level
  SETUPCHANGE_DEFAULT_RULES = 7,
  SETUPCHANGE_DEFAULT_AI_OPTIONS = 8,
  SETUPCHANGE_ASSIGN_CONTROLLER = 9,   // a0 side, a1 controller, a2 position
  SETUPCHANGE_RELEASE_CONTROLLER = 10, // a0 side, a1 controller, a2 position
  SETUPCHANGE_SLOT_FLAG = 11,          // a0 side, a1 flag, a2 position
  SETUPCHANGE_START = 12,
  SETUPCHANGE_NOTHING = 13,
};
constexpr int SETUPCHANGE_ARGUMENTS = 3;
constexpr int32_t CONCLIENT_LOCAL = 0;
constexpr int32_t CONCLIENT_NETWORKED = 1;
// Creator bytes: home team id, away team id, home-is-local-team, away-is-local-team.
constexpr int CONCLIENT_CREATOR_BYTES = 4;

// Receives the name of each page event the session fires.
using SetupEventFirer = void (*)(const char* name);

// States of the networked role.
enum ConClientState : int32_t {
  CONSTATE_JOINING = 1,
  CONSTATE_IDLE = 3,
  CONSTATE_CLOSED = 4,
  CONSTATE_ABORTING = 5,
  CONSTATE_CHEATER = 6,
  CONSTATE_START_REQUESTED = 7,
  CONSTATE_HANDSHAKE = 8,
  CONSTATE_LAUNCHING = 9,
  CONSTATE_HOME_FETCH = 10,
  CONSTATE_AWAY_FETCH = 11,
  CONSTATE_HOME_SUPPLY = 14,
  CONSTATE_AWAY_SUPPLY = 15,
  CONSTATE_DATA_SUPPLY_1 = 16,
  CONSTATE_DATA_SUPPLY_2 = 17,
  CONSTATE_HOME_ANNOUNCE = 18,
  CONSTATE_AWAY_ANNOUNCE = 19,
};
constexpr int32_t CONCLIENT_SETUP_CHANNEL = 2;
constexpr int32_t CONCLIENT_TYPED_CHANNEL = 3;
constexpr int CONCLIENT_TYPED_SLOTS = 16;
// The empty typed slot, and the pending type that means nothing is prepared.
constexpr int32_t CONCLIENT_NO_TYPE = 16;
constexpr int32_t CONCLIENT_NOTHING_PENDING = 13;
// The longest created-data bundle a peer's packed block may unpack to.
constexpr int32_t CONCLIENT_MAX_BUNDLE = 1 << 20;
// The payload length a typed message of type t must have; -1 outside 0..15.
int32_t CONCLIENT_TypedLength(int32_t type);

class ConClient : public NILCounted<ConClient>,
                  public NILXStreamCreator,
                  public NILXStreamListener,
                  public NILXSessionListener {
 public:
  static constexpr const char* kTag = "ConClient";
  using NILCounted<ConClient>::operator new;
  using NILCounted<ConClient>::operator delete;

  // Creates the session unless one exists (false, the first untouched). The
  // networked role needs a connected comm object. Events go to firer (null:
  // the front-end host's page events).
  static bool Create(int32_t role, GameSetupBlock* block, const uint8_t* creatorBytes,
                     SetupEventFirer firer = nullptr);
  static ConClient* Instance();
  // Destroys the session, when one exists. The local role first hands the
  // set-up to the current league and normalises the team names.
  static void Destroy();
  // The periodic task: polls the session when one exists.
  static int PollTask(int argument, int ticksLate);

  // Without an executor, creates the match executor; then, with a loaded
  // league and an executor, lets the league set the match up (value: the
  // league's game kind), else loads the default AI options into the record.
  static void AttachExecutor(GameSetupBlock* block, int32_t value);

  // The change as the role handles it; false means refused for now (callers
  // retry). The local role applies it at once and answers true.
  bool ChangeSetting(int32_t changeType, const int32_t (&args)[SETUPCHANGE_ARGUMENTS]);
  // Writes the change into the set-up block and fires its page events; types
  // and subtypes outside the table change nothing and fire nothing. True.
  bool ApplyChangeLocally(int32_t changeType, const int32_t (&args)[SETUPCHANGE_ARGUMENTS]);

  // Networked role. The state step, then (outside states 4, 5, 6 and 9) what
  // arrived on channels 2 and 3 and the typed slots; never re-entered.
  void Poll();
  // Sends the change request to the host (type 3) once the session is idle;
  // false while it is busy, true once sent or when the session has ended.
  bool RequestChange(int32_t changeType, const int32_t (&args)[SETUPCHANGE_ARGUMENTS]);
  // Unless the state is the final 4: saves the pair, enters state s at substate 0.
  void SetState(int32_t s);
  // Keeps the reader of channel 2 or 3; 1, so that the message waits for the poll.
  int32_t OnStreamData(NILXStreamReader* reader);
  // A user left (code 1): the host, or anyone in game types 1 and 2, aborts the set-up.
  void OnConnectionEvent(int32_t code, NILAddress* address);
  // The receivers of the session's streams: a gathering buffer of 4 messages read here.
  bool MakeStreamBuffer(NILAddress* address, Receiver* out);

  int32_t State() const { return state; }
  int32_t Substate() const { return substate; }
  int32_t ReadyLevel() const { return readyLevel; }
  int32_t LocalPeer() const { return localPeer; }
  // The typed message waiting in slot type (CONCLIENT_NO_TYPE when empty).
  int32_t SlotType(int type) const { return slots[type].type; }

  bool CreateReceiver(NILAddress* address, Receiver* receiver) override { return MakeStreamBuffer(address, receiver); }
  bool AcceptsSender(NILAddress*) override { return true; }
  bool DeleteWithStream() override { return false; }
  int32_t OnData(NILXStreamReader* reader) override { return OnStreamData(reader); }
  void UserEvent(int32_t code, NILAddress* address) override { OnConnectionEvent(code, address); }

  int32_t Role() const { return role; }
  // The peer whose team record fills side 0 (home) or 1 (away).
  int32_t TeamSource(int side) const { return side == 0 ? homeTeamSource : awayTeamSource; }
  GameSetupBlock* Block() const { return block; }
  const uint8_t* CreatorBytes() const { return creator; }

 private:
  ConClient(int32_t role, GameSetupBlock* block, const uint8_t* creatorBytes, SetupEventFirer firer);
  ~ConClient() override;
  ConClient(const ConClient&) = delete;
  ConClient& operator=(const ConClient&) = delete;

  void Fire(const char* name);
  void FireSided(const char* format, int side);
  void ChangeTeam(int side, int32_t teamId);
  void ApplyRule(int32_t subtype, int32_t value);
  void ApplyTeamRule(int32_t subtype, int32_t a1, int32_t a2);
  void ApplyTweak(int32_t tweak, int32_t level);

  // Networked role.
  bool OpenChannels();
  void CloseChannels();
  // Prepares (unless one is pending) and sends one message on channel 2;
  // types 9-12 are packed. On success the substate advances.
  bool SendMessage(const void* payload, int32_t length, int32_t type);
  void Step();
  void Receive();
  void HandleSetupData(int32_t type, const uint8_t* payload, int32_t length);
  bool StoreTypedMessage(int32_t type, const uint8_t* payload, int32_t length);
  bool HandleTypedMessage(int32_t type, const uint8_t* payload, int32_t length);
  void TakeRecord(const uint8_t* payload, bool again);
  void FixLocalTeamFlags();
  void TypedTeam(int side, int32_t teamId, int32_t peer);
  void StepTeamFetch(int side);
  void StepTeamSupply(int side);
  void StepDataSupply(int which);
  void StepLaunch();
  NILSession* Session() const;

  struct Slot {
    bool busy = false;
    int32_t type = CONCLIENT_NO_TYPE;
    uint8_t* payload = nullptr;
    int32_t length = 0;
  };

  int32_t role;
  GameSetupBlock* block;
  uint8_t creator[CONCLIENT_CREATOR_BYTES] = {};
  SetupEventFirer fire;
  int32_t homeTeamSource = 1;
  int32_t awayTeamSource = 1;

  int32_t readyLevel = 0;
  int32_t state = 0;
  int32_t substate = 0;
  int32_t savedState = 0;
  int32_t savedSubstate = 0;
  bool sendPending = false;
  uint8_t* pendingPayload = nullptr;
  int32_t pendingType = CONCLIENT_NOTHING_PENDING;
  int32_t pendingLength = 0;
  int32_t localPeer = 1;
  NILXStreamReader* setupReader = nullptr;
  NILXStreamReader* typedReader = nullptr;
  Slot slots[CONCLIENT_TYPED_SLOTS];
  CreatedDataRequestList requestsIn[2] = {};
  NetTeamRecord teamOut[2] = {};
  int32_t customTeam[2] = {};
  int32_t announceTeam[2] = {};
  bool teamBlockAccepted = false;
  bool polling = false;
  CZYVComm* comm = nullptr;
  NILXStreamWriter* setupWriter = nullptr;
  NILXStreamWriter* typedWriter = nullptr;
  bool inGameHost = false;
  bool listening = false;
  bool channelsOpen = false;
};
