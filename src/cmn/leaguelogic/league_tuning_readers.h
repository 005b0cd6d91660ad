#pragma once
// The readers of the league tuning texts in "db/tuning.viv": each walks its
// file's keys in order and overwrites what they name in its tables; a
// missing file or key leaves the tables as they are. Values past a table's
// end, and out-of-range settings, are dropped or clamped with a debug print.

#include <string_view>

// "tuneTrading.txt": the draft-pick chance (kept to 1..100), the offer
// influence, the minimum games, the best pick value and the pick table rows.
void LeagueTuning_LoadTrading();
// The same over a text given in memory (tests, tools).
void LeagueTuning_LoadTradingText(std::string_view text);
