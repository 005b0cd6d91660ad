#pragma once
// The two-player choreography: checks, fights and other moves two players make together.

void CHOREO_initialize();
bool CHOREO_isinitialized();
