#pragma once
// What the in-game synchronisation reads of the match: the game-state
// checksum and the clock value the consistency records carry, the hash of
// the final match state each machine prints at the match end, and the match
// end's call into the in-game peer.

#include <cstdint>
#include <string>

#include "net/play/online_session.h"

// A 32-bit sum over the simulation clock and every active object's position
// (the float bits); -1 while no match world exists.
int32_t NETSYNC_GameChecksum();
// The simulation clock's value.
int32_t NETSYNC_ClockValue();
// Points the input-sync object's sampling at the two values above.
void NETSYNC_BindSources();
// FNV-1a over the bytes of a snapshot of the match state; false when no
// snapshot can be taken.
bool NETSYNC_StateHash(uint64_t* hash);
// The hash as the "net" channel prints it.
std::string NETSYNC_StateHashLine(uint64_t hash);
// The finished match as the online session's report reads it: the
// executor's team statistics, the period the clock stands in, and whether
// the opponent left while the match was played (the comm object's in-game
// flag 1).
COnlineMatchResult* NETSYNC_MatchResult();
// The longest the match end waits for the other machine's end.
constexpr int NETSYNC_END_WAIT_MS = 10000;
// The match end of a network match: the in-game peer's link ends, the final
// state hash is printed on the "net" channel, the online session reports the
// result and goes, and once the other machine is done with the match too (at
// most NETSYNC_END_WAIT_MS) the session is closed and the comm object
// destroyed. Nothing without a connected comm object.
void NETSYNC_MatchEnd();
// A mismatch of the input checks: its kind and the state streams' desync text on the "net" channel.
void NETSYNC_ReportDesync(int result);
