#pragma once
// The game set-up block: the one record that describes the match to play
// (GameData) followed by its running statistics (GameDynamicStats). It is
// written whole into saved matches and highlight files, so its layout is
// fixed to the byte; every offset below is from the start of the block,
// little-endian, texts zero-terminated.

#include <cstddef>
#include <cstdint>

// Start kinds of a match (the set-up's save kind).
constexpr uint16_t GAMESETUP_NEW_MATCH = 0;
constexpr uint16_t GAMESETUP_SAVED_MATCH = 1;
constexpr uint16_t GAMESETUP_HIGHLIGHT = 2;

constexpr int GAMESETUP_TEAM_PLAYERS = 20;
constexpr int GAMESETUP_PLAYER_BYTES = 76;
constexpr int GAMESETUP_LINE_BLOCK_BYTES = 65;
constexpr int GAMESETUP_SLOTS_PER_SIDE = 6;
constexpr int GAMESETUP_SLOTS = 2 * GAMESETUP_SLOTS_PER_SIDE;
// Pads, owners and the slot state word: what a controller-assignment command carries.
constexpr int GAMESETUP_CONTROLLER_BYTES = 28;
constexpr int GAMESETUP_SLIDER_BYTES = 16;

// Player entry of a team record (76 bytes).
struct GameSetupPlayer {
  uint32_t flags;     // 0: bits 0-2 position, 3-15 player options (see the executors' kind tables)
  int32_t playerId;   // 4
  int32_t option3;    // 8
  int32_t option2;    // 12
  char firstName[16]; // 16
  char lastName[16];  // 32
  uint32_t ratings[5];  // 48: the rating words, read as ratings or as traits
  uint32_t word;        // 68: jersey, hero, duplicate last name and more
  uint8_t reserved72[4];
};
static_assert(sizeof(GameSetupPlayer) == GAMESETUP_PLAYER_BYTES);
static_assert(offsetof(GameSetupPlayer, playerId) == 4);
static_assert(offsetof(GameSetupPlayer, option3) == 8);
static_assert(offsetof(GameSetupPlayer, option2) == 12);
static_assert(offsetof(GameSetupPlayer, firstName) == 16);
static_assert(offsetof(GameSetupPlayer, lastName) == 32);
static_assert(offsetof(GameSetupPlayer, ratings) == 48);
static_assert(offsetof(GameSetupPlayer, word) == 68);

// The roster-entry view every AI reader uses. The roster words W0 to W5 are
// the entry's words at offsets 48, 52, 56, 60, 64 and 68 (the four rating
// words, then the player word). W0 holds the height (bits 0-9, inches) and
// the weight (bits 10-19, pounds); W5 the jersey (bits 1-7) and the hero bit
// (18). The flags word at offset 0 keeps in its free bits 16-31 the injury
// (bits 20-24 body part, 25-27 outcome), the handedness (30) and the
// instigator mark (31).
constexpr int ROSTER_WORDS = 6;
// Word n (0 to 5), 0 outside.
uint32_t ROSTER_Word(const GameSetupPlayer& entry, int n);
inline int ROSTER_Height(const GameSetupPlayer& entry) { return static_cast<int>(entry.ratings[0] & 0x3FF); }
inline int ROSTER_Weight(const GameSetupPlayer& entry) { return static_cast<int>((entry.ratings[0] >> 10) & 0x3FF); }
inline int ROSTER_Jersey(const GameSetupPlayer& entry) { return static_cast<int>((entry.word >> 1) & 0x7F); }
inline bool ROSTER_IsHero(const GameSetupPlayer& entry) { return ((entry.word >> 18) & 1) != 0; }
inline int ROSTER_InjuryBodyPart(const GameSetupPlayer& entry) { return static_cast<int>((entry.flags >> 20) & 0x1F); }
inline int ROSTER_InjuryOutcome(const GameSetupPlayer& entry) { return static_cast<int>((entry.flags >> 25) & 7); }
inline int ROSTER_Handedness(const GameSetupPlayer& entry) { return static_cast<int>((entry.flags >> 30) & 1); }
inline bool ROSTER_IsInstigator(const GameSetupPlayer& entry) { return ((entry.flags >> 31) & 1) != 0; }

// Bit 19 of a player entry's word: another player of the team has the same last name.
constexpr uint32_t GAMESETUP_DUPLICATE_NAME_BIT = 1u << 19;

// Team record (1704 bytes).
struct GameSetupTeam {
  uint32_t flags;        // 0: bits 0-3 jersey set, 4-7 and 8-11 team options 7 and 6
  int32_t teamId;        // 4
  int32_t option1;       // 8
  int32_t option8;       // 12: the uniform number
  int32_t option9;       // 16
  char fullName[28];     // 20
  char abbreviation[8];  // 48
  char name[22];         // 56
  char secondName[20];   // 78
  uint8_t reserved98[2];
  // 100: lines and units as player indexes: forward lines (100), defence
  // pairs (112), special-team units (118, 128, 138, 146), a list of 2 (136),
  // goalies (152: in net, backup), a list of 5 (154), a list of 9 (159).
  uint8_t lines[68];
  GameSetupPlayer players[GAMESETUP_TEAM_PLAYERS];  // 168
  uint32_t lineWordB;  // 1688: line options 10-19, 3 bits each
  uint32_t lineWordA;  // 1692: line options 0-9
  uint8_t reserved1696[8];
};
static_assert(sizeof(GameSetupTeam) == 1704);
static_assert(offsetof(GameSetupTeam, teamId) == 4);
static_assert(offsetof(GameSetupTeam, option1) == 8);
static_assert(offsetof(GameSetupTeam, option8) == 12);
static_assert(offsetof(GameSetupTeam, option9) == 16);
static_assert(offsetof(GameSetupTeam, fullName) == 20);
static_assert(offsetof(GameSetupTeam, abbreviation) == 48);
static_assert(offsetof(GameSetupTeam, name) == 56);
static_assert(offsetof(GameSetupTeam, secondName) == 78);
static_assert(offsetof(GameSetupTeam, lines) == 100);
static_assert(offsetof(GameSetupTeam, players) == 168);
static_assert(offsetof(GameSetupTeam, lineWordB) == 1688);
static_assert(offsetof(GameSetupTeam, lineWordA) == 1692);

// GameData (3712 bytes): the set-up.
struct GameData {
  GameSetupTeam teams[2];  // 0 home, 1704 away
  uint8_t reserved3408[4];
  uint32_t sliders[4];  // 3412: 4-bit sliders
  uint32_t savedFileTag;     // 3428
  uint16_t savedDataFlag;    // 3432
  uint16_t saveSlot;         // 3434
  uint32_t savedFileNumber;  // 3436
  char description[32];      // 3440
  uint8_t reserved3472[10];
  uint8_t localPlayerId;  // 3482
  uint8_t gameType;       // 3483: 0 to 5
  uint8_t gameMode;       // 3484: 0 to 9
  uint8_t reserved3485[3];
  uint32_t matchSeed;  // 3488
  uint8_t reserved3492[6];
  uint16_t saveKind;           // 3498: the start kind (new, saved match, highlight)
  uint8_t networkSessionKind;  // 3500: non-zero suppresses the saved-match scan
  uint8_t reserved3501[2];
  uint8_t homeTeamChoice;  // 3503
  uint8_t awayTeamChoice;  // 3504
  uint8_t reserved3505[3];
  uint32_t colours[12];      // 3508
  uint8_t canSelectSide[2];  // 3556
  uint8_t reserved3558[10];
  uint32_t rulesWord;        // 3568: bits 17-18 the rink type (the two-bit option)
  uint32_t teamSettings[2];  // 3572 home, 3576 away: the teams' option words
  char arenaName[34];        // 3580
  char cityName[20];         // 3614
  uint8_t reserved3634[2];
  float floatOption;        // 3636
  int16_t option16;         // 3640: the set-up's 16-bit value
  uint16_t cityPicture;     // 3642
  uint8_t byteOptions[23];  // 3644
  uint8_t reserved3667;
  uint8_t slotPads[GAMESETUP_SLOTS];    // 3668: six per side, home first
  uint8_t slotOwners[GAMESETUP_SLOTS];  // 3680
  uint32_t slotState;                   // 3692
  uint8_t slotControllers[GAMESETUP_SLOTS];  // 3696
  uint32_t stateBlock;                       // 3708: memory only
};
static_assert(sizeof(GameData) == 3712);
static_assert(offsetof(GameData, teams[1]) == 1704);
static_assert(offsetof(GameData, sliders) == 3412);
static_assert(offsetof(GameData, savedFileTag) == 3428);
static_assert(offsetof(GameData, savedDataFlag) == 3432);
static_assert(offsetof(GameData, saveSlot) == 3434);
static_assert(offsetof(GameData, savedFileNumber) == 3436);
static_assert(offsetof(GameData, description) == 3440);
static_assert(offsetof(GameData, localPlayerId) == 3482);
static_assert(offsetof(GameData, gameType) == 3483);
static_assert(offsetof(GameData, gameMode) == 3484);
static_assert(offsetof(GameData, matchSeed) == 3488);
static_assert(offsetof(GameData, saveKind) == 3498);
static_assert(offsetof(GameData, networkSessionKind) == 3500);
static_assert(offsetof(GameData, homeTeamChoice) == 3503);
static_assert(offsetof(GameData, awayTeamChoice) == 3504);
static_assert(offsetof(GameData, colours) == 3508);
static_assert(offsetof(GameData, canSelectSide) == 3556);
static_assert(offsetof(GameData, rulesWord) == 3568);
static_assert(offsetof(GameData, teamSettings) == 3572);
static_assert(offsetof(GameData, arenaName) == 3580);
static_assert(offsetof(GameData, cityName) == 3614);
static_assert(offsetof(GameData, floatOption) == 3636);
static_assert(offsetof(GameData, option16) == 3640);
static_assert(offsetof(GameData, cityPicture) == 3642);
static_assert(offsetof(GameData, byteOptions) == 3644);
static_assert(offsetof(GameData, slotPads) == 3668);
static_assert(offsetof(GameData, slotOwners) == 3680);
static_assert(offsetof(GameData, slotState) == 3692);
static_assert(offsetof(GameData, slotControllers) == 3696);
static_assert(offsetof(GameData, stateBlock) == 3708);

constexpr int GAMESETUP_TEAM_STATS_BYTES = 92;
constexpr int GAMESETUP_PLAYER_STATS_BYTES = 20;
constexpr int GAMESETUP_EVENT_LOG_ENTRIES = 256;
constexpr int GAMESETUP_USER_RECORD_BYTES = 284;

// GameDynamicStats (6452 bytes): the running statistics. The statistics
// entries are byte images read through the statistics object's kind maps.
struct GameDynamicStats {
  uint8_t teamStats[2][GAMESETUP_TEAM_STATS_BYTES];  // 0 home, 92 away
  // 184: team x 20 + player.
  uint8_t playerStats[2 * GAMESETUP_TEAM_PLAYERS][GAMESETUP_PLAYER_STATS_BYTES];
  uint8_t stars[3];          // 984: first, second, third
  uint8_t highlightByte;     // 987: 0 while a highlight is written
  uint8_t overtimeReached;   // 988
  uint8_t shootoutRestored;  // 989: the shootout was reached by a snapshot restore
  uint16_t eventLogCount;    // 990
  uint8_t eventLog[GAMESETUP_EVENT_LOG_ENTRIES][8];  // 992
  uint8_t userRecords[GAMESETUP_SLOTS][GAMESETUP_USER_RECORD_BYTES];  // 3040: by controller slot
  uint32_t stateBlock;  // 6448: memory only
};
static_assert(sizeof(GameDynamicStats) == 6452);
static_assert(offsetof(GameDynamicStats, playerStats) == 184);
static_assert(offsetof(GameDynamicStats, stars) == 984);
static_assert(offsetof(GameDynamicStats, highlightByte) == 987);
static_assert(offsetof(GameDynamicStats, overtimeReached) == 988);
static_assert(offsetof(GameDynamicStats, shootoutRestored) == 989);
static_assert(offsetof(GameDynamicStats, eventLogCount) == 990);
static_assert(offsetof(GameDynamicStats, eventLog) == 992);
static_assert(offsetof(GameDynamicStats, userRecords) == 3040);
static_assert(offsetof(GameDynamicStats, stateBlock) == 6448);

struct GameSetupBlock {
  GameData data;
  GameDynamicStats stats;
};
static_assert(sizeof(GameSetupBlock) == 10164);
static_assert(offsetof(GameSetupBlock, stats) == 3712);

// The twelve colours of a reset block, ARGB.
extern const uint32_t GAMESETUP_RESET_COLOURS[12];
// Controller of a slot that has none.
constexpr uint8_t GAMESETUP_NO_CONTROLLER = 6;
// Bits 16-27 of the slot state word survive a reset.
constexpr uint32_t GAMESETUP_SLOT_STATE_KEPT = 0x0FFF0000;

constexpr int ENGINE_PREFS_WORDS = 11;

extern GameSetupBlock g_GameSetup;
// The engine preferences, words 1 to 11 at indexes 0 to 10.
extern int32_t g_EnginePrefs[ENGINE_PREFS_WORDS];

class CClock;
// Words 10 and 11 of the engine preferences: the game timer's interpolated and
// real-elapsed clocks, given once the physics engine is up. They are kept
// beside the record as native pointers (the record lives only in memory, and
// a 32-bit word cannot hold an address here); indexes 9 and 10 stay 0.
struct EnginePrefsClocks {
  CClock* interpolated;
  CClock* realElapsed;
};
extern EnginePrefsClocks g_EnginePrefsClocks;

// True when the two-bit field in bits 17-18 of the set-up's rules word holds 1 or 2.
bool GAMESETUP_TwoBitOption();
// The set-up's signed 16-bit value, sign-extended.
int32_t GAMESETUP_Value();
// Team 0's or 1's uniform id (bits 12-15 of its settings word + 10 x its
// uniform number, the team block's word at 12) and logo number (the team
// block's first word for uniform numbers of 100 and up, else -1). A uniform
// number outside 0 to 998 gives -1 for both, with a debug print.
void GAMESETUP_GetUniformIds(int team, int32_t* ids, int32_t* spare);
// The number of side 0's or side 1's slots that have a pad.
int GAMESETUP_SidePadCount(int side);
// Fills the whole block with 0, then sets the reset values: saved-data flag 1,
// local player id 1, both sides selectable, no pads, owners or controllers,
// the reset colours; bits 16-27 of the slot state word keep their values.
void GAMESETUP_Reset(GameSetupBlock* block);
