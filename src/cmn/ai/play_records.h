#pragma once
// What the cameras read of the match's play records: the player the focus
// point follows while the puck is controlled (byte 24 of the current play
// record), the byte the match's state record points to (5: a two-player
// situation) and byte 32 of each team record.

#include <cstdint>

uint8_t CURRENTPLAY_FocusPlayer();
uint8_t MATCH_PlayState();
// Team 0 or 1; 0 for another.
uint8_t TEAM_RecordByte32(int team);
