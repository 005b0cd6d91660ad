#pragma once
// The day the league statistics count to (players' ages) when no season is
// the current league.

#include <cstdint>

// 8 October 2003, a Wednesday: DATE_fromymd(2003, 9, 7). Constant from the
// start of the process and never written.
extern const uint16_t g_DefaultLeagueDay;
