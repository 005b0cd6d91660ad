// Least play-record readers: the current play, match state and team records
// are not kept yet, so every byte reads 0.
#include "cmn/ai/play_records.h"

uint8_t CURRENTPLAY_FocusPlayer() { return 0; }

uint8_t MATCH_PlayState() { return 0; }

uint8_t TEAM_RecordByte32(int) { return 0; }
