/*
 * Keeps the single match set-up session and applies set-up changes to the game set-up block.
 * Create builds the instance and Destroy tears it down, and both the constructor and the
 * destructor branch on the role. A change enters through ChangeSetting: the local role passes it
 * to ApplyChangeLocally, which writes the block and then reports to the pages through Fire, while
 * the networked role sends it to the host and leaves the block alone until the host answers. The
 * block is borrowed from the caller and must outlive the session, because the local role's
 * destructor still works on it.
 */
#include "net/play/con_client.h"

#include <cstdio>
#include <cstring>

#include "cmn/gameinterface/executor_manager.h"
#include "cmn/gameinterface/setup_layout.h"
#include "cmn/league/league_holder.h"
#include "net/play/comm.h"
#include "net/play/setup_record.h"
#include "net/play/team_record.h"
#include "platform/app/frontend.h"
#include "platform/runtime/print.h"
#include "platform/runtime/synctask.h"

namespace {

ConClient* instance = nullptr;

// Change 5 subtypes.
enum TeamRuleChange : int32_t {
  START_LINE = 0,
  JERSEY = 1,
  PLAYER_BIAS = 2,
  GOALIE_BIAS = 3,
  LINE_CHANGES = 4,
  SHOT_AIM = 5,
};

constexpr int32_t kLocalPeer = 1;
constexpr int kEventBytes = 64;

// Any value but 0 reads as Away, so ApplyTeamRule checks isSide before it builds a name from a
// caller's argument.
const char* sideName(int side) { return side == 0 ? "Home" : "Away"; }

bool isSide(int32_t side) { return side == 0 || side == 1; }

}  // namespace

ConClient::ConClient(int32_t role, GameSetupBlock* block, const uint8_t* creatorBytes, SetupEventFirer firer)
    : role(role), block(block), fire(firer ? firer : FEHOST_fireevent), comm(CZYVComm::Instance()) {
  // Without creator bytes the four values stay zero.
  if (creatorBytes) std::memcpy(creator, creatorBytes, sizeof(creator));
  if (role == CONCLIENT_NETWORKED) {
    state = CONSTATE_JOINING;
    PRINT_print(PRINT_NET, "net - state %d\n", state);
    // The task is added once both channels are open; otherwise channelsOpen stays false and Create
    // destroys the session again. PollTask finds the session through Instance(), so a tick that
    // comes before Create has stored the pointer does nothing.
    if (OpenChannels()) SYNCTASK_add(PollTask, 6, 6);
  }
  // Either role can register here. The flag remembers it, so that the destructor removes a
  // registration that was really made.
  if (comm && comm->IsConnected() && Session()) listening = Session()->AddListener(this);
}

ConClient::~ConClient() {
  if (listening && Session()) Session()->RemoveListener(this);
  if (role != CONCLIENT_LOCAL) {
    NILFree(pendingPayload);
    for (Slot& slot : slots) NILFree(slot.payload);
    CloseChannels();
    SYNCTASK_remove(PollTask);
    // StepLaunch sets inGameHost for game mode 1, so a set-up that ended before the launch never
    // restarts the comm object.
    if (inGameHost && comm && comm->Kind() == COMM_JOINED_HOSTING) comm->RestartAsServer();
    if (comm && comm->MainChat()) comm->MainChat()->ResetCounter();
    return;
  }
  NetSetup_HandOverCurrentGame();
  NetSetup_NormaliseTeamNames(&block->data);
}

bool ConClient::Create(int32_t role, GameSetupBlock* block, const uint8_t* creatorBytes, SetupEventFirer firer) {
  if (instance) return false;
  if (!block) {
    PRINT_print(PRINT_SETUP, "ConClient::Create - no set-up block\n");
    return false;
  }
  if (role != CONCLIENT_LOCAL && role != CONCLIENT_NETWORKED) {
    PRINT_print(PRINT_SETUP, "ConClient::Create - role %d refused\n", role);
    return false;
  }
  CZYVComm* comm = CZYVComm::Instance();
  if (role == CONCLIENT_NETWORKED && (!comm || !comm->IsConnected() || !comm->Session())) {
    PRINT_print(PRINT_SETUP, "ConClient::Create - the networked role needs a connected comm object\n");
    return false;
  }
  NETSETUP_NameChannel();
  NET_NameChannel();
  instance = new ConClient(role, block, creatorBytes, firer);
  if (!instance) {
    PRINT_print(PRINT_SETUP, "ConClient::Create - no memory for the session\n");
    return false;
  }
  // A constructor cannot report failure, so the flag left by OpenChannels is checked here, and
  // Destroy also closes a channel that did open.
  if (role == CONCLIENT_NETWORKED && !instance->channelsOpen) {
    PRINT_print(PRINT_SETUP, "ConClient::Create - the set-up channels cannot be opened\n");
    Destroy();
    return false;
  }
  return true;
}

ConClient* ConClient::Instance() { return instance; }

void ConClient::Destroy() {
  ConClient* session = instance;
  // The pointer is cleared before the delete, so that a PollTask or Instance call made while the
  // destructor runs finds no session instead of one half taken down.
  instance = nullptr;
  delete session;
}

void ConClient::AttachExecutor(GameSetupBlock* block, int32_t value) {
  CGameExecutorManager* manager = CGameExecutorManager::Get();
  if (manager && !manager->GetExecutor()) manager->CreateExecutor(GAMEEXEC_MATCH);
  IGameExecutor* executor = manager ? manager->GetExecutor() : nullptr;
  LeagueHolder* holder = League_GetCurrent();
  League* league = holder ? holder->league : nullptr;
  if (league && executor) {
    league->SetUpGame(executor, value);
  } else if (block) {
    NetSetup_LoadDefaultAIOptions(&block->data);
  }
}

bool ConClient::ChangeSetting(int32_t changeType, const int32_t (&args)[SETUPCHANGE_ARGUMENTS]) {
  // This path can hold the caller for a while, because RequestChange repeats its send until the
  // message is out or the session ends.
  if (role == CONCLIENT_NETWORKED) return RequestChange(changeType, args);
  return ApplyChangeLocally(changeType, args);
}

void ConClient::Fire(const char* name) {
  PRINT_print(PRINT_SETUP, "setup - event %s\n", name);
  fire(name);
}

void ConClient::FireSided(const char* format, int side) {
  char name[kEventBytes];
  std::snprintf(name, sizeof(name), format, sideName(side));
  Fire(name);
}

void ConClient::ChangeTeam(int side, int32_t teamId) {
  NetTeamRecord record;
  // When no record can be built, the block and the team's source peer keep their old values;
  // ApplyChangeLocally fires the team event either way.
  if (NetSetup_BuildTeamRecord(teamId, kLocalPeer, &record)) {
    NetSetup_FillTeamBlock(&block->data, side, &record);
    (side ? awayTeamSource : homeTeamSource) = kLocalPeer;
  }
}

void ConClient::ApplyRule(int32_t subtype, int32_t value) {
  const char* name = NETSETUP_RuleName(subtype);
  if (!name) return;
  NETSETUP_WriteRule(&block->data, subtype, value);
  char event[kEventBytes];
  std::snprintf(event, sizeof(event), "%sChanged", name);
  Fire(event);
}

void ConClient::ApplyTeamRule(int32_t subtype, int32_t a1, int32_t a2) {
  GameData* record = &block->data;
  int32_t home = 0, away = 0;
  switch (subtype) {
    case PLAYER_BIAS:
    case GOALIE_BIAS: {
      const int kind = subtype == PLAYER_BIAS ? TEAMRULE_PLAYER_BIAS : TEAMRULE_GOALIE_BIAS;
      // One value carries the bias of both teams: a1 is split into a home and an away share, and
      // a2 is not used.
      NETSETUP_SplitBias(a1, &home, &away);
      NETSETUP_WriteTeamRule(record, 0, kind, home);
      NETSETUP_WriteTeamRule(record, 1, kind, away);
      Fire(subtype == PLAYER_BIAS ? "PlayerBiasChanged" : "GoalieBiasChanged");
      return;
    }
    case START_LINE:
    case JERSEY:
    case LINE_CHANGES:
    case SHOT_AIM: {
      if (!isSide(a1)) return;
      // The table is indexed by the subtype itself, so the two empty entries hold the places of
      // the bias subtypes 2 and 3. Subtype 1 with a1 = 1, for example, writes the away side's
      // jersey and fires "AwayJerseyChanged".
      static const struct {
        int kind;
        const char* event;
      } kSided[] = {{TEAMRULE_START_LINE, "%sStartLineChanged"},
                    {TEAMRULE_JERSEY, "%sJerseyChanged"},
                    {0, nullptr},
                    {0, nullptr},
                    {TEAMRULE_LINE_CHANGES, "%sLineChangesChanged"},
                    {TEAMRULE_SHOT_AIM, "%sShotAimChanged"}};
      NETSETUP_WriteTeamRule(record, a1, kSided[subtype].kind, a2);
      FireSided(kSided[subtype].event, a1);
      return;
    }
    default: return;
  }
}

void ConClient::ApplyTweak(int32_t tweak, int32_t level) {
  const char* name = NETSETUP_TweakName(tweak);
  if (!name) return;
  NETSETUP_WriteTweak(&block->data, tweak, level);
  char event[kEventBytes];
  std::snprintf(event, sizeof(event), "%sChanged", name);
  Fire(event);
}

bool ConClient::ApplyChangeLocally(int32_t changeType, const int32_t (&args)[SETUPCHANGE_ARGUMENTS]) {
  PRINT_print(PRINT_SETUP, "setup - change %d (%d, %d, %d)\n", changeType, args[0], args[1], args[2]);
  GameData* record = &block->data;
  switch (changeType) {
    case SETUPCHANGE_HOME_TEAM:
    case SETUPCHANGE_AWAY_TEAM:
      // The change types 0 and 1 serve directly as the side numbers, so their values must not be
      // renumbered.
      ChangeTeam(changeType, args[0]);
      Fire(changeType == SETUPCHANGE_HOME_TEAM ? "HomeTeamChanged" : "AwayTeamChanged");
      break;
    case SETUPCHANGE_SWAP_TEAMS: {
      // Both ids are read before either team is written, since ChangeTeam fills the same record.
      // With home 5 and away 9, side 0 gets 9 and side 1 gets 5.
      const int32_t home = record->homeTeamChoice;
      const int32_t away = record->awayTeamChoice;
      ChangeTeam(0, away);
      ChangeTeam(1, home);
      Fire("HomeTeamChanged");
      Fire("AwayTeamChanged");
      break;
    }
    case SETUPCHANGE_LEVEL:
      NetSetup_SetLevel(record, args[0]);
      Fire("AIOptionsChanged");
      Fire("LevelChanged");
      break;
    case SETUPCHANGE_RULE: ApplyRule(args[0], args[1]); break;
    case SETUPCHANGE_TEAM_RULE: ApplyTeamRule(args[0], args[1], args[2]); break;
    case SETUPCHANGE_TWEAK: ApplyTweak(args[0], args[1]); break;
    case SETUPCHANGE_DEFAULT_RULES:
      NetSetup_LoadDefaultRules(record);
      Fire("GameRulesChanged");
      break;
    case SETUPCHANGE_DEFAULT_AI_OPTIONS:
      NetSetup_LoadDefaultAIOptions(record);
      Fire("AIOptionsChanged");
      break;
    case SETUPCHANGE_ASSIGN_CONTROLLER:
      NETSETUP_AssignController(record, args[0], args[1], args[2]);
      Fire("ControlsChanged");
      break;
    case SETUPCHANGE_RELEASE_CONTROLLER:
      NETSETUP_ReleaseSlot(record, args[0], args[1], args[2]);
      Fire("ControlsChanged");
      break;
    case SETUPCHANGE_SLOT_FLAG:
      NETSETUP_SetSlotFlag(record, args[0], args[1], args[2]);
      Fire("ControlsChanged");
      break;
    case SETUPCHANGE_START:
      NETSETUP_PrintSummary(record);
      // Locally the two events follow each other at once; the networked role fires them from
      // separate states, with the handshake in between.
      Fire("StartGame");
      Fire("ExecuteGame");
      break;
    default: break;
  }
  return true;
}
