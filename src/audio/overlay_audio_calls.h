#pragma once
// The commentary's colour line the overlays ask for on a statistics card.

// The colour commentary on a statistics card (player -1: the team); true
// when a line was asked for.
bool AUDIO_ColourRequest(int team, int slot);
