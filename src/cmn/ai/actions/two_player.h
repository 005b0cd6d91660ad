#pragma once
// The two-player animation tables.

void TWOPLAYER_ResetTables();
