#pragma once
// The arena announcer: game events 24, 52, 61, 71, 81, 92 and 102 post
// announcer events (class 7, sub 7) through the post hook and flush the
// announcer's channel (streams ducked while it is serviced). Awards are
// announced from an award record; the match's game event 72 is the penalty
// summary (PenaltySummaryAnnouncement, 16 bytes) and holds no awards.

#include <cstdint>

#include "cmn/ai/events/event_broadcaster.h"

constexpr uint32_t ANNOUNCER_CLASS = 7;
constexpr uint32_t ANNOUNCER_SUB = 7;
// Words of an award record: player, second player or -1, five award codes,
// their five variants.
constexpr int ANNOUNCER_AWARD_WORDS = 13;

// The audio group's handler of the match's game events.
void AUDIO_OnGameEvent(const GameEvent& event);
// Game event 70: the announcer names the team of the payload's first word
// (its team word, -1 while the announcer's banks are not ready), then speaks.
void AUDIO_OnTeamSong(const GameEvent& event);
void AUDIO_RegisterAnnouncer();
void AUDIO_UnregisterAnnouncer();
// Announces a player's awards (0xE011) and the second player (0xE013).
void AUDIO_AnnounceAwards(const int32_t (&record)[ANNOUNCER_AWARD_WORDS]);
// Award code c (21..45) with its variant: the table's value, -1 for other codes.
int32_t AUDIO_AwardValue(int32_t code, int32_t variant);
// Moves each value after a -1 one place forward, once per place from the first to the fourth.
void AUDIO_CloseUpAwards(int32_t (&values)[5]);
// Forgets when event 52 was last announced (a new match).
void AUDIO_ResetAnnouncer();
