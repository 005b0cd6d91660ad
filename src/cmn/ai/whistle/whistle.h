#pragma once
// Whistles: whatever wants play stopped files a request that the game flow
// turns into a stoppage at its next check; fouls are counted, queued for the
// penalties and announced; the stop-play routine chooses the restart dot by
// cause and stops play; the referee's call filter while play is stopped.

#include <cstdint>

constexpr int WHISTLE_NO_TEAM = -1;
// Causes.
constexpr int WHISTLE_CAUSE_CLOCK = 3;
constexpr int WHISTLE_CAUSE_DELAYED = 19;
constexpr int WHISTLE_LAST_STOPPAGE = 20;
constexpr int WHISTLE_CAUSE_PENALTY_SHOT = 33;
// Game events.
constexpr int WHISTLE_FOUL_EVENT = 47;
constexpr int WHISTLE_CALL_EVENT = 49;
constexpr int WHISTLE_FOUL_STOP_EVENT = 50;

// The called-penalty record of event 49 (72 bytes after zero-filling).
struct CalledPenalty {
  int32_t word;  // bit 0 the delayed-call flag, bits 1-6 the player's handle
  int32_t team;
  int32_t otherGoalie;  // the other team's goalie in net, -1 none
  int32_t cause;
  int32_t flags;
  uint8_t lastHit[40];  // the payload of the latest body check (event 90)
  uint8_t zero[12];
};
static_assert(sizeof(CalledPenalty) == 72);

// Player: a skater handle, -1 none. Causes up to 20 are stoppages, 33 the
// penalty shot, causes above 20 fouls (which need a player).
void GAMEFLOW_RequestWhistle(int player, int cause, int flags);
// The pending whistle record's player word: the player a stoppage is about
// (the offside player, the goalie whose net the puck rests on), -1 none.
void GAMEFLOW_SetWhistlePlayer(int player);
int GAMEFLOW_GetWhistlePlayer();
void PENALTY_AnnounceCall(int delayed, int player, int cause, int flags);
// The stop-play routine: dot, game-flow stoppage, referee, foul event and
// crowd; only the cause is used.
void GAMEFLOW_StopPlay(int player, int cause, int flags);
// The rules' name for the same routine; team is the team the whistle goes against.
void GAME_BlowWhistle(int team, int cause, int flags);
void FACEOFF_ChooseSpot(int cause);
// The referee's call filter while play is stopped: true when the call is
// made; it may change the kind and set the severity.
bool REFCALL_AdjustForStoppage(int* kind, int* severity);
// The crowd value of a foul stoppage (causes 21-32), 0 for other causes.
uint32_t WHISTLE_CrowdValue(int cause);
// The crowd value the deferred crowd task is still to send, 0 none.
uint32_t WHISTLE_PendingCrowdValue();
// A new match: no crowd reaction is waiting.
void WHISTLE_Reset();
