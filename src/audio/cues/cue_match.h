#pragma once
// What the situation cues read of the match: one plain record filled from the
// running game each time a cue runs (a cue is rare; reading it whole keeps
// every cue's inputs in one place), and the bounded payload reader every cue
// uses on its event. Tests install a reader of their own.

#include <array>
#include <cstdint>

constexpr int CUE_TEAM_SKATERS = 18;
constexpr int CUE_HANDLES = 40;
constexpr int CUE_OPTION_KINDS = 14;
constexpr int CUE_SHOOTOUT_SLOTS = 5;
constexpr int CUE_STANDINGS_WORDS = 16;  // standings values at byte offsets 0, 4, ... 60
constexpr int CUE_PENALTY_ENTRIES = 10;
constexpr int CUE_GOAL_LOG = 64;

constexpr std::array<int32_t, CUE_HANDLES> CUE_NoHandles() {
  std::array<int32_t, CUE_HANDLES> none{};
  for (int32_t& handle : none) handle = -1;
  return none;
}

struct CueTeamView {
  int32_t goals = 0;
  int32_t goalsAgainst = 0;
  int32_t shots = 0;
  int32_t hits = 0;
  int32_t faceoffsWon = 0;
  int32_t penalties = 0;
  int32_t powerPlays = 0;
  int32_t controllers = 0;  // user controllers on the team's side
  int32_t skaters = 5;      // on the ice now
  int32_t keptSkaters = 5;  // when play last resumed
  bool netEmpty = false;
  bool goalieChanged = false;
  int32_t options[CUE_OPTION_KINDS] = {};  // controller options by kind (11: series wins, 13: series length)
  int32_t shootoutGoals = 0;               // its coach's shootout goals
  int32_t standings[CUE_STANDINGS_WORDS] = {};
  int32_t ratingCodes[CUE_TEAM_SKATERS] = {};  // 6-bit rating codes of the roster slots
  int32_t rosterCodes[20] = {};                // the code byte of each roster entry
  int32_t goalieSlot = 18;                     // 18 or 19: the one with the better record
  float goalieSaveRatio = 0.0f;
  int32_t goalieGoalsAgainst = 0;
  int32_t starPoints = 0;  // points in this match of the team's star player
};

struct CuePenaltyEntry {
  int32_t handle;
  int32_t kind;
  int32_t team;
  int32_t flags;  // the entry's flag bits (0x10, 8, 4, 2)
  int32_t minutes;
};

struct CueGoalEntry {
  int32_t flags;  // 0x20 marks a goal
  int32_t team;
  int32_t slot;
};

struct CueMatchView {
  CueTeamView teams[2];
  int32_t period = 0;         // 0-2 regulation, 3 overtime, 255 shootout
  int32_t periodCounter = 0;  // periods begun, 0-based
  int32_t seconds = 1200;     // left in the period
  bool shootout = false;
  bool clockStopped = false;
  bool whistle = false;
  int32_t gameType = 0;
  int32_t gameMode = 0;
  uint32_t settingsWord = 0;  // the match settings word (overtime mode in bits 19-21)
  bool colour = true;         // ColorCommentary
  int32_t cueState = 0;       // the crowd cue player's state word
  bool endsFlag = false;
  float faceoffSpotZ = 0.0f;
  int32_t periodEndOutcome = 0;
  float saveRatio = 0.0f;  // the match core's save-ratio value
  int32_t shotSpeed = 0;   // the active shot's speed value
  int32_t playerGoals[CUE_HANDLES] = {};
  int32_t objectKind[CUE_HANDLES] = {};  // 1 for a goalie
  float positionZ[CUE_HANDLES] = {};      // along the rink
  int32_t shotRecordKind[CUE_HANDLES] = {};  // the kind of each player's shot record (131: a deflection)
  int32_t lastToucher = -1;                  // handle of the player who last touched the puck
  int32_t shotType = 0;                      // the shot type of the goal's shot record
  int32_t penaltyCount = 0;
  CuePenaltyEntry penaltyList[CUE_PENALTY_ENTRIES] = {};
  int32_t goalLogCount = 0;  // newest last
  CueGoalEntry goalLog[CUE_GOAL_LOG] = {};
  float blueLine = 1316.0f;

  // What the play-by-play cues read besides.
  bool playStopped = false;   // no live play (whistle, faceoff set-up, intermission)
  int32_t playState = 0;      // the match core's play state word
  int32_t flowState = 0;      // the match flow's state
  int32_t phase[2] = {};      // its two phase values
  int32_t clockValue = 0;     // the game clock in its own units
  int32_t clockSpeed = 0;     // the settings' clock-speed field, 0..15 (bits 2-5 of the settings word)
  int32_t powerPlaySeconds = 0;  // power-play time left
  int32_t sideValue = 0;      // the match core's side value (the side in possession)
  int32_t currentPlayer = -1; // the match core's current player (handle)
  int32_t puckCarrier = -1;   // handle, -1 loose
  int32_t markedPlayer = -1;  // the player the match core marks (handle)
  bool rulePlayer = false;    // the match core's rule player is set
  bool hornFlag = true;
  bool matchFlag = true;
  bool activeShot = false;
  int32_t activeShooter = -1;  // handle
  int32_t activeShotWord5 = 0;
  int32_t puckSpeed = 0;      // the puck's speed value
  int32_t puckDistance = 0;   // the puck's distance value from the net it goes at
  float puckX = 0.0f, puckZ = 0.0f;
  int32_t playWord192 = -1;   // the play record's word at 192
  float referenceX = 0.0f, referenceZ = 0.0f;  // the play record's reference position
  int32_t teamCount[2] = {};  // the match core's per-team count
  int32_t teamOptionWord[2] = {};  // line-change setting in bits 8-9
  int32_t goalieInNet[2] = {-1, -1};  // handles
  int32_t onIce[2][6] = {{-1, -1, -1, -1, -1, -1}, {-1, -1, -1, -1, -1, -1}};
  // Per handle.
  float positionX[CUE_HANDLES] = {};    // across the rink
  float lateralX[CUE_HANDLES] = {};     // across the rink, mirrored to the player's side
  float lengthZ[CUE_HANDLES] = {};      // along the rink toward the net he attacks
  int32_t animation[CUE_HANDLES] = {};  // the current animation
  int32_t stateWord[CUE_HANDLES] = {};  // the player's state word
  int32_t fightStyle[CUE_HANDLES] = {}; // player byte 45
  int32_t objectByte80[CUE_HANDLES] = {};
  int32_t playerFlags[CUE_HANDLES] = {};  // word 23 of the player record
  int32_t rating14[CUE_HANDLES] = {};
  bool star[CUE_HANDLES] = {};
  bool user[CUE_HANDLES] = {};      // under a user's control
  bool inClose[CUE_HANDLES] = {};   // within 144 to either side and 192 in front of the net he attacks
  bool wide[CUE_HANDLES] = {};      // beyond the lateral limit and not flagged
  bool boardsFacing[CUE_HANDLES] = {};  // the player object's direction test toward the boards
  std::array<int32_t, CUE_HANDLES> partner = CUE_NoHandles();  // the partner his record links to (-1 none)
  int32_t storyState[CUE_HANDLES] = {}; // the state of his story 3
  int32_t statByte6[CUE_HANDLES] = {};  // byte 6 of his match statistics record

  // What the story actions and the presentations' commentary read besides.
  int32_t shootoutAttempt = 0;   // the match flow's shootout attempt number
  int32_t featuredPlayer = -1;   // handle
  int32_t shootoutShooters[2][CUE_SHOOTOUT_SLOTS] = {{-1, -1, -1, -1, -1}, {-1, -1, -1, -1, -1}};  // handles
  int32_t language = 0;          // 0 English, 1 Swedish, 2 German, 3 Finnish, 4 French
  int32_t stoppageCause = 0;     // the match flow's stoppage cause
  // The colour lines' player values, per handle: byte ratings 0-11, the
  // position code (1, 2, 4) and the third byte of the attribute block.
  int32_t byteRating[CUE_HANDLES][12] = {};
  int32_t positionCode[CUE_HANDLES] = {};
  int32_t attributeByte2[CUE_HANDLES] = {};

  // What the script sound tags read: whether the director runs the match
  // live (not a replay), each team's selected player, the camera's first
  // four highlighted players, each player's distance to the puck (NaN when
  // it cannot be measured) and the set-up's horn numbers.
  bool directorLive = true;
  int32_t selected[2] = {-1, -1};
  int32_t highlighted[4] = {-1, -1, -1, -1};
  float puckDistanceOf[CUE_HANDLES] = {};
  int32_t periodHorn = 0, goalHorn = 0;
};

using CueMatchReader = void (*)(CueMatchView* view);
// The record as the cues see it now.
const CueMatchView& AUDIO_CueMatch();
// Null puts the running game's reader back.
void AUDIO_SetCueMatchReader(CueMatchReader reader);
// The running game's reader.
void AUDIO_ReadLiveMatch(CueMatchView* view);

inline int32_t CUE_OvertimeMode(const CueMatchView& m) { return static_cast<int32_t>((m.settingsWord >> 19) & 7); }
inline bool CUE_Busy(const CueMatchView& m) { return m.cueState >= 1 && m.cueState <= 3; }
inline bool CUE_SeasonGame(const CueMatchView& m) { return m.gameType == 1 && m.gameMode == 4; }

// A payload as its event carries it: bytes past its length read as 0.
class CuePayload {
 public:
  CuePayload(const void* bytes, int32_t length)
      : bytes_(static_cast<const uint8_t*>(bytes)), length_(bytes ? length : 0) {}
  uint8_t Byte(int32_t at) const { return at >= 0 && at < length_ ? bytes_[at] : 0; }
  int8_t Signed(int32_t at) const { return static_cast<int8_t>(Byte(at)); }
  int16_t Half(int32_t at) const { return static_cast<int16_t>(Byte(at) | Byte(at + 1) << 8); }
  int32_t Word(int32_t at) const {
    return static_cast<int32_t>(static_cast<uint32_t>(Byte(at)) | static_cast<uint32_t>(Byte(at + 1)) << 8 |
                                static_cast<uint32_t>(Byte(at + 2)) << 16 | static_cast<uint32_t>(Byte(at + 3)) << 24);
  }
  float Float(int32_t at) const;
  int32_t Length() const { return length_; }

 private:
  const uint8_t* bytes_;
  int32_t length_;
};

// A handle from a payload, or -1 when it names no player of the roster.
inline int32_t CUE_CheckedHandle(int32_t handle) { return handle >= 0 && handle < CUE_HANDLES ? handle : -1; }
