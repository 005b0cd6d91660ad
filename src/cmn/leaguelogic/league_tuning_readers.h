#pragma once
// The readers of the league tuning texts in "db/tuning.viv": each walks its
// file's keys in order and overwrites what they name in its tables; a
// missing file or key leaves the tables as they are. Values past a table's
// end, and out-of-range settings, are dropped or clamped with a debug print.

#include <string_view>

#include "cmn/leaguelogic/gm_brain.h"

// "tuneTrading.txt": the draft-pick chance (kept to 1..100), the offer
// influence, the minimum games, the best pick value and the pick table rows.
void LeagueTuning_LoadTrading();
// The same over a text given in memory (tests, tools).
void LeagueTuning_LoadTradingText(std::string_view text);

// "tuneUpgradeEffects.txt": "scouting1:" .. "lockerRoom10:", one value each,
// as the area's value at upgrade level 0..9; other numbers are dropped.
void LeagueTuning_LoadUpgradeEffects();
void LeagueTuning_LoadUpgradeEffectsText(std::string_view text);
// "tunePlayerMoralModel.txt": the morale model's lists (keys compared
// without their colon).
void LeagueTuning_LoadMoraleModel();
void LeagueTuning_LoadMoraleModelText(std::string_view text);
// "gm_contract_logic.txt": the three general-manager categories.
void LeagueTuning_LoadGMContractLogic();
void LeagueTuning_LoadGMContractLogicText(std::string_view text);
// "tuneDayEffect.txt": five rows of three values.
void LeagueTuning_LoadDayEffect();
void LeagueTuning_LoadDayEffectText(std::string_view text);
// "tuneAttendance.txt" (keys compared without their colon).
void LeagueTuning_LoadAttendance();
void LeagueTuning_LoadAttendanceText(std::string_view text);
// "tuneRookies.txt": potentials and the archetypes' attribute rows.
void LeagueTuning_LoadRookies();
void LeagueTuning_LoadRookiesText(std::string_view text);

// The general managers' two tuning files are read by GMBrain::LoadAccomplishments
// and GMBrain::LoadTVContract.
