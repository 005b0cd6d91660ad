/*
 * Presents the game set-up block to script pages as a dispatch object. Gets decode bit fields from
 * the block through a View, while most puts check their argument and pass it to ChangeRequest,
 * which hands it to the ConClient session instead of touching the block. A refused value, or a
 * request made without a session, fires the property's page event and still returns S_OK. The
 * member table is built once from the handler list and the row tables, whose row numbers are
 * template arguments. A few members do write directly: put_Level, GetSlotControllers and
 * GetJerseyNames work on the block, and SetQXSOGameParams writes the league levels.
 */
#include "automation/zyv_gamedata.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <iterator>
#include <new>
#include <utility>
#include <vector>

#include "automation/fe_text.h"
#include "automation/level_sets.h"
#include "automation/page_values.h"
#include "automation/settings_members.h"
#include "automation/setup_block_view.h"
#include "automation/type_library.h"
#include "automation/zyv_settings.h"
#include "cmn/db_/db_league_file.h"
#include "cmn/db_/db_manager.h"
#include "cmn/gameinterface/executor_manager.h"
#include "cmn/gameinterface/game_executor.h"
#include "cmn/league/records/league_rules.h"
#include "cmn/league/records/league_team_info_reader.h"
#include "cmn/leaguelogic/team_ratings.h"
#include "net/play/con_client.h"
#include "net/play/setup_record.h"
#include "platform/app/frontend.h"
#include "platform/events/event_manager.h"
#include "platform/files/fileapi.h"
#include "platform/files/file_find.h"
#include "platform/files/rawfile.h"
#include "tdb/table_image.h"
#include "platform/files/fileloc.h"
#include "platform/runtime/print.h"
#include "platform/runtime/synctask.h"
#include "platform/text/wordapi.h"

using namespace host::com;
using setupview::View;

// Belongs to the class and not to one set-up block, so every CZYVGameData object shows the same
// value, and changing it sends no change request.
int32_t CZYVGameData::realTimePenalties = 0;
// One running total for all glean objects, since it is static.
int32_t CZYVGleanData::counter = 0;

namespace {

// A roster file is one database image; none the database loads is larger
// than one table block.
constexpr size_t kLargestRosterImage = TDB_MAX_IMAGE_BLOCK;

constexpr int kSides = 2;
// Slot tables and masks number the slots of both sides in one run, side * 6 + slot: home is 0 to
// 5, away 6 to 11.
constexpr int kSlots = 6;
constexpr int kLines = 4;
constexpr int kKeyPlayers = 5;
// Key players are looked for only among the first 18 of a side's 20 entries; entries 18 and 19 are
// not scored.
constexpr int kKeyPlayerEntries = 18;
constexpr int kStrongRating = 40;
// Bias puts accept -14 to 14. The page's value is a signed home-minus-away figure, although the
// block keeps a separate field for each side.
constexpr int32_t kBiasLimit = 14;

// The cast is unchecked. It holds because the handlers here are reached through the member table
// that only the CZYVGameData constructor hands to DispatchObject.
CZYVGameData& dataOf(DispatchObject& self) { return static_cast<CZYVGameData&>(self); }
View viewOf(DispatchObject& self) { return View(dataOf(self).Block()); }

// Must pass before side is used to pick a side word or team block. It only logs and answers; the
// caller chooses the status, S_FALSE in the queries and S_OK in sidePut.
bool validSide(int32_t side, const char* member) {
  if (side == 0 || side == 1) return true;
  PRINT_print(PRINT_GENERAL, "CZYVGameData::%s - side %d is neither home nor away\n", member, side);
  return false;
}

void putInt(IDispatch* page, const char* name, int32_t value) { PagePutInt(page, name, value); }
void putBool(IDispatch* page, const char* name, bool value) { PagePutBool(page, name, value); }
void putText(IDispatch* page, const char* name, const char* text) { PagePutText(page, name, text); }

// ---- Rules word ----

struct BlockRule {
  const char* name;
  // The field occupies bits first to first + width - 1 of the rules word, so first 6 with width 3
  // means bits 6 to 8.
  int first, width;
  int32_t offset;  // page value = field + offset
  // When false, a put passes on any integer and low and high are not looked at.
  bool checked;
  // Limits in page values, both inclusive, compared before the offset is taken off.
  int32_t low, high;
  int32_t field;  // rule field of the change request
  // Fired when a put is refused and when there is no session to take the request.
  const char* event;
};

// Handlers address these rows by position, and put_Level relies on Penalties being row 1. The
// field numbers do not follow the row order (UseHero is 13, PreGame 11), so a row's position must
// not be used in their place. Bits 0-1 and 16 of the same word are absent here because levelGet
// and speedGameGet read them.
constexpr BlockRule kRules[] = {
    {"ClockSpeed", 2, 4, 5, true, 5, 20, 0, "ClockSpeedChanged"},
    {"Penalties", 6, 3, 0, true, 0, 5, 1, "PenaltiesChanged"},
    {"Fighting", 23, 2, 0, true, 0, 3, 2, "FightingChanged"},
    {"Offsides", 9, 1, 0, false, 0, 0, 3, "OffsidesChanged"},
    {"Icing", 10, 1, 0, false, 0, 0, 4, "IcingChanged"},
    {"TwoLinePass", 11, 1, 0, false, 0, 0, 5, "TwoLinePassChanged"},
    {"Injuries", 12, 1, 0, false, 0, 0, 6, "InjuriesChanged"},
    {"RefType", 25, 2, 0, false, 0, 0, 7, "RefTypeChanged"},
    {"RinkType", 17, 2, 0, false, 0, 0, 8, "RinkTypeChanged"},
    {"TieBreak", 19, 3, 0, false, 0, 0, 9, "TieBreakChanged"},
    {"MinorPenalty", 22, 1, 0, false, 0, 0, 10, "MinorPenaltyChanged"},
    {"UseHero", 13, 2, 0, false, 0, 0, 13, "UseHeroChanged"},
    {"PreGame", 15, 1, 0, false, 0, 0, 11, "PreGameChanged"},
};

// Cuts the field out of the rules word and shifts it into page values: a ClockSpeed field of 7
// with offset 5 reads as 12.
template <int Row>
HRESULT ruleGet(DispatchObject& self, uint16_t, const DispParams&, Variant* result) {
  const BlockRule& rule = kRules[Row];
  resultInt(result, static_cast<int32_t>(View::Bits(viewOf(self).RulesWord(), rule.first, rule.width)) + rule.offset);
  return S_OK;
}

// Undoes the offset of ruleGet before sending: ClockSpeed 12 is sent as 7, while 21 is above the
// limit of 20 and only fires the event. The block is not changed here, so a get straight after the
// put reads whatever the block holds at that moment.
template <int Row>
HRESULT rulePut(DispatchObject&, uint16_t, const DispParams& params, Variant*) {
  const BlockRule& rule = kRules[Row];
  int32_t value = 0;
  if (HRESULT read = argInt(params, 0, &value); FAILED(read)) return read;
  if (rule.checked && (value < rule.low || value > rule.high)) {
    FEHOST_fireevent(rule.event);
    return S_OK;
  }
  CZYVGameData::ChangeRequest(SETUPCHANGE_RULE, rule.field, value - rule.offset, 0, rule.event);
  return S_OK;
}

// Two bits give 0 to 3, the same range put_Level accepts.
HRESULT levelGet(DispatchObject& self, uint16_t, const DispParams&, Variant* result) {
  resultInt(result, static_cast<int32_t>(View::Bits(viewOf(self).RulesWord(), 0, 2)));
  return S_OK;
}

// The bit is stored inverted: a clear bit reads as 1 and a set bit as 0.
HRESULT speedGameGet(DispatchObject& self, uint16_t, const DispParams&, Variant* result) {
  resultInt(result, 1 - static_cast<int32_t>(View::Bits(viewOf(self).RulesWord(), 16, 1)));
  return S_OK;
}

// The argument is still read so that a missing or unusable one reports its error; a readable value
// is dropped.
HRESULT ignorePut(DispatchObject&, uint16_t, const DispParams& params, Variant*) {
  int32_t value = 0;
  return argInt(params, 0, &value);
}

// ---- AI options ----

// Where tweak index lives: word index / 8, bits 4 x (index mod 8); tweaks 21
// and 23 trade places in word 2.
int tweakShift(int index) {
  // By the general formula 21 would give 4 x 5 = 20 and 23 would give 4 x 7 = 28; these two
  // returns cross them. The exchange concerns only the place in the word, since tweakPut sends the
  // plain index.
  if (index == 21) return 28;
  if (index == 23) return 20;
  return 4 * (index % 8);
}

// Row is the place in kTweaks, not the tweak's index. A tweak with index 18 is read from word 2,
// bits 8 to 11.
template <int Row>
HRESULT tweakGet(DispatchObject& self, uint16_t, const DispParams&, Variant* result) {
  const int index = kTweaks[Row].index;
  resultInt(result, static_cast<int32_t>(View::Bits(viewOf(self).AIOptionWord(index / 8), tweakShift(index), 4)));
  return S_OK;
}

// The request carries the tweak's index, not its row or bit position, so the exchange made in
// tweakShift does not apply on this path.
template <int Row>
HRESULT tweakPut(DispatchObject&, uint16_t, const DispParams& params, Variant*) {
  const TweakProperty& tweak = kTweaks[Row];
  int32_t value = 0;
  if (HRESULT read = argInt(params, 0, &value); FAILED(read)) return read;
  if (value < 0 || value > kTweakHigh) {
    FEHOST_fireevent(tweak.refusedEvent);
    return S_OK;
  }
  CZYVGameData::ChangeRequest(SETUPCHANGE_TWEAK, tweak.index, value, 0, tweak.refusedEvent);
  return S_OK;
}

// Answers for the options the block has no field for, and for IsAllStarGame.
HRESULT zeroGet(DispatchObject&, uint16_t, const DispParams&, Variant* result) {
  resultInt(result, 0);
  return S_OK;
}

// A value in range is accepted and then forgotten, and zeroGet goes on answering 0. A value out of
// range still fires the option's event, as a stored option would.
template <int Row>
HRESULT unstoredPut(DispatchObject&, uint16_t, const DispParams& params, Variant*) {
  int32_t value = 0;
  if (HRESULT read = argInt(params, 0, &value); FAILED(read)) return read;
  if (value < 0 || value > kTweakHigh) FEHOST_fireevent(kUnstoredOptions[Row][1]);
  return S_OK;
}

HRESULT realTimeGet(DispatchObject&, uint16_t, const DispParams&, Variant* result) {
  resultInt(result, CZYVGameData::RealTimePenalties());
  return S_OK;
}

// Unlike the rule puts, this one has no range check or event of its own and does not go through
// the session.
HRESULT realTimePut(DispatchObject&, uint16_t, const DispParams& params, Variant*) {
  int32_t value = 0;
  if (HRESULT read = argInt(params, 0, &value); FAILED(read)) return read;
  CZYVGameData::SetRealTimePenalties(value);
  return S_OK;
}

// For requests that need no argument beyond their type. Event is a pointer to a named string
// pointer because a string literal cannot be a template argument.
template <int32_t Type, const char* const* Event>
HRESULT requestOnly(DispatchObject&, uint16_t, const DispParams&, Variant*) {
  CZYVGameData::ChangeRequest(Type, 0, 0, 0, *Event);
  return S_OK;
}

// Lets a page call the member without an error; the result is left as it was.
HRESULT nothing(DispatchObject&, uint16_t, const DispParams&, Variant*) { return S_OK; }

// Goes through the method instead of a plain rule put because a new level also changes stored
// levels, line changes and penalties.
HRESULT levelPut(DispatchObject& self, uint16_t, const DispParams& params, Variant*) {
  int32_t value = 0;
  if (HRESULT read = argInt(params, 0, &value); FAILED(read)) return read;
  return dataOf(self).put_Level(value);
}

// ---- Teams ----

template <int Side>
HRESULT teamGet(DispatchObject& self, uint16_t, const DispParams&, Variant* result) {
  resultInt(result, viewOf(self).TeamId(Side));
  return S_OK;
}

// Sends the local peer along with the team. A negative id, or a side that is not selectable, fires
// the event instead; there is no upper limit on the id here.
template <int Side>
HRESULT teamPut(DispatchObject& self, uint16_t, const DispParams& params, Variant*) {
  const char* event = Side == 0 ? "HomeTeamChanged" : "AwayTeamChanged";
  int32_t team = 0;
  if (HRESULT read = argInt(params, 0, &team); FAILED(read)) return read;
  View view = viewOf(self);
  if (team < 0 || !view.Selectable(Side)) {
    FEHOST_fireevent(event);
    return S_OK;
  }
  CZYVGameData::ChangeRequest(Side == 0 ? SETUPCHANGE_HOME_TEAM : SETUPCHANGE_AWAY_TEAM, team, view.LocalPeer(), 0,
                              event);
  return S_OK;
}

// The block's team id is the only source: the league is looked up from it at each get, so it
// follows a team change without a put of its own.
template <int Side>
HRESULT leagueGet(DispatchObject& self, uint16_t, const DispParams&, Variant* result) {
  resultInt(result, FindTeamLeagueGroup(viewOf(self).TeamId(Side)));
  return S_OK;
}

HRESULT leagueList(DispatchObject&, uint16_t, const DispParams&, Variant* result) {
  static constexpr int kWords[] = {484, 4473, 3582, 3583, 3584};
  BSTR list = nullptr;
  // The last argument is true for each item that has another one after it, and false for the final
  // item.
  for (size_t n = 0; n < std::size(kWords); ++n) AppendListText(WORDAPI_text(0, kWords[n]), &list, n + 1 < std::size(kWords));
  resultText(result, list);
  return S_OK;
}

constexpr int32_t kNoExclusion = -1;

// The side is read only so that a bad argument is reported. The list comes from group 0 and is the
// same for either side.
HRESULT teamList(DispatchObject&, uint16_t, const DispParams& params, Variant* result) {
  int32_t side = 0;
  if (HRESULT read = argInt(params, 0, &side); FAILED(read)) return read;
  BSTR list = nullptr;
  BuildTeamListText(0, &list, false, false, false, kNoExclusion);
  resultText(result, list);
  return S_OK;
}

template <bool Online>
HRESULT leagueTeamList(DispatchObject&, uint16_t, const DispParams& params, Variant* result) {
  // The page's choice is a position in this array, not the group number itself: choice 5 means
  // group 7.
  static constexpr int32_t kGroups[] = {0, 1, 2, 3, 4, 7};
  int32_t league = 0;
  if (HRESULT read = argInt(params, 0, &league); FAILED(read)) return read;
  // A choice out of range is logged and answered with S_OK and an untouched result.
  if (league < 0 || league >= static_cast<int32_t>(std::size(kGroups))) {
    PRINT_print(PRINT_GENERAL, "CZYVGameData::GetLeagueTeamList - league choice %d is not one of 0..5\n", league);
    return S_OK;
  }
  BSTR list = nullptr;
  BuildTeamListText(kGroups[league], &list, false, Online, false, kNoExclusion);
  resultText(result, list);
  return S_OK;
}

// Both sides must be selectable, since the swap changes both. Otherwise nothing is sent and no
// event is fired.
HRESULT swapTeams(DispatchObject& self, uint16_t, const DispParams&, Variant*) {
  View view = viewOf(self);
  if (view.Selectable(0) && view.Selectable(1)) CZYVGameData::ChangeRequest(SETUPCHANGE_SWAP_TEAMS, 0, 0, 0, "HomeTeamChanged");
  return S_OK;
}

// ---- Pad slots ----

template <int32_t Type, bool Lock>
HRESULT slotRequest(DispatchObject& self, uint16_t, const DispParams& params, Variant*) {
  // The page gives team, value, slot in that order, and the request keeps it. Reading stops at the
  // first argument that fails, before anything is checked or sent.
  int32_t team = 0, value = 0, slot = 0;
  for (auto [index, out] : {std::pair{0u, &team}, std::pair{1u, &value}, std::pair{2u, &slot}})
    if (HRESULT read = argInt(params, index, out); FAILED(read)) return read;
  // A lock request takes any integer, because it is reduced to 0 or 1 below; a controller number
  // must lie from 0 to GAMESETUP_NO_CONTROLLER.
  const bool valueOk = Lock || (value >= 0 && value <= GAMESETUP_NO_CONTROLLER);
  // The team test has to stand before Selectable(team): the || chain stops at the first true part,
  // so Selectable is not asked about a team other than 0 or 1.
  if ((team != 0 && team != 1) || slot < 0 || slot >= kSlots || !valueOk || !viewOf(self).Selectable(team)) {
    FEHOST_fireevent("ControlsChanged");
    return S_OK;
  }
  CZYVGameData::ChangeRequest(Type, team, Lock ? (value != 0 ? 1 : 0) : value, slot, "ControlsChanged");
  return S_OK;
}

// ---- Side values ----

struct SideValue {
  const char* name;
  // Bit position and size within the side word; home and away each have a word with the same
  // layout.
  int first, width;
  int32_t field;
  int32_t high;  // -1: below the side's jersey count
  // The %s is filled with Home or Away, giving names such as HomeShotAimChanged.
  const char* eventFormat;
};

// Rows are addressed by position, and put_Level needs LineChange at row 1. Bits 0 to 7 of the side
// word are left out because they hold the two bias fields that biasGet reads. StartingLine has
// three bits, but its puts stop at 3.
constexpr SideValue kSideValues[] = {
    {"StartingLine", 17, 3, 0, 3, "%sStartLineChanged"},
    {"LineChange", 8, 2, 4, 2, "%sLineChangesChanged"},
    {"ShotAim", 10, 1, 5, 1, "%sShotAimChanged"},
    {"TeamJersey", 12, 4, 1, -1, "%sJerseyChanged"},
};

// A side other than 0 or 1 returns S_FALSE and leaves the result unset.
template <int Row>
HRESULT sideGet(DispatchObject& self, uint16_t, const DispParams& params, Variant* result) {
  const SideValue& value = kSideValues[Row];
  int32_t side = 0;
  if (HRESULT read = argInt(params, 0, &side); FAILED(read)) return read;
  if (!validSide(side, value.name)) return S_FALSE;
  resultInt(result, static_cast<int32_t>(View::Bits(viewOf(self).SideWord(side), value.first, value.width)));
  return S_OK;
}

// Takes side and value, and sends the request as field, side, value. The limit is either fixed in
// the row or taken from the block, so a jersey put depends on the count the block holds at the
// time.
template <int Row>
HRESULT sidePut(DispatchObject& self, uint16_t, const DispParams& params, Variant*) {
  const SideValue& row = kSideValues[Row];
  int32_t side = 0, value = 0;
  if (HRESULT read = argInt(params, 0, &side); FAILED(read)) return read;
  if (HRESULT read = argInt(params, 1, &value); FAILED(read)) return read;
  // A side outside home and away would address the words beyond the two
  // side words; there is no page event for it either.
  if (!validSide(side, row.name)) return S_OK;
  char event[48];
  std::snprintf(event, sizeof event, row.eventFormat, side == 0 ? "Home" : "Away");
  // Jerseys are numbered from 0: a count of 4 allows 0 to 3. With a count of 0 the limit is -1 and
  // every value is refused.
  const int32_t high = row.high >= 0 ? row.high : viewOf(self).JerseyCount(side) - 1;
  if (value < 0 || value > high) {
    FEHOST_fireevent(event);
    return S_OK;
  }
  CZYVGameData::ChangeRequest(SETUPCHANGE_TEAM_RULE, row.field, side, value, event);
  return S_OK;
}

// First is the bit where the four-bit field starts in both side words. Home 9 and away 4 give 5;
// home 0 and away 3 give -3, which is why both parts are made signed before the subtraction.
template <int First>
HRESULT biasGet(DispatchObject& self, uint16_t, const DispParams&, Variant* result) {
  View view = viewOf(self);
  resultInt(result, static_cast<int32_t>(View::Bits(view.SideWord(0), First, 4)) -
                        static_cast<int32_t>(View::Bits(view.SideWord(1), First, 4)));
  return S_OK;
}

// Sends the signed difference as one number with no side, where sidePut has the side in the same
// argument. Splitting it into the two side fields is left to whoever handles the request.
template <int32_t Field, const char* const* Event>
HRESULT biasPut(DispatchObject&, uint16_t, const DispParams& params, Variant*) {
  int32_t value = 0;
  if (HRESULT read = argInt(params, 0, &value); FAILED(read)) return read;
  if (value < -kBiasLimit || value > kBiasLimit) {
    FEHOST_fireevent(*Event);
    return S_OK;
  }
  CZYVGameData::ChangeRequest(SETUPCHANGE_TEAM_RULE, Field, value, 0, *Event);
  return S_OK;
}

// ---- Side queries ----

HRESULT sideArgument(const DispParams& params, int32_t* side, const char* member) {
  // S_FALSE counts as success for FAILED, so callers must compare the answer with S_OK; with a
  // FAILED test they would go on with a side outside 0 and 1.
  if (HRESULT read = argInt(params, 0, side); FAILED(read)) return read;
  return validSide(*side, member) ? S_OK : S_FALSE;
}

HRESULT jerseyNumber(DispatchObject& self, uint16_t, const DispParams& params, Variant* result) {
  int32_t side = 0;
  if (HRESULT read = sideArgument(params, &side, "GetJerseyNumber"); read != S_OK) return read;
  resultInt(result, viewOf(self).JerseyCount(side));
  return S_OK;
}

// Unlike the other side queries, a side outside 0 and 1 is not logged: the call returns S_OK and
// the result stays unset.
HRESULT canSelectSide(DispatchObject& self, uint16_t, const DispParams& params, Variant* result) {
  int32_t side = 0;
  if (HRESULT read = argInt(params, 0, &side); FAILED(read)) return read;
  if (side == 0 || side == 1) resultInt(result, viewOf(self).Selectable(side));
  return S_OK;
}

// Answers 1 when the local peer owns at least one slot of the side that really has a controller;
// owning a slot marked GAMESETUP_NO_CONTROLLER is not enough.
HRESULT canAlterSide(DispatchObject& self, uint16_t, const DispParams& params, Variant* result) {
  int32_t side = 0;
  if (HRESULT read = sideArgument(params, &side, "CanAlterSide"); read != S_OK) return read;
  View view = viewOf(self);
  int32_t can = 0;
  for (int slot = 0; slot < kSlots; ++slot)
    if (view.SlotOwner(side, slot) == view.LocalPeer() && view.SlotController(side, slot) != GAMESETUP_NO_CONTROLLER)
      can = 1;
  resultInt(result, can);
  return S_OK;
}

HRESULT oneResult(DispatchObject&, uint16_t, const DispParams&, Variant* result) {
  resultInt(result, 1);
  return S_OK;
}

// Pairs consecutive word numbers with values from 0: wordOptions<943, 3> lists words 943, 944 and
// 945 with the values 0, 1 and 2.
template <int First, int Count>
HRESULT wordOptions(DispatchObject&, uint16_t, const DispParams&, Variant* result) {
  BSTR list = nullptr;
  for (int n = 0; n < Count; ++n) AppendWordItem(First + n, n, &list, n + 1 < Count);
  resultText(result, list);
  return S_OK;
}

// The answers are put on the page object passed as the second argument, so the call's own result
// is not used. The handlers for player, line and slot information work the same way.
HRESULT teamInfo(DispatchObject& self, uint16_t, const DispParams& params, Variant*) {
  int32_t side = 0;
  IDispatch* page = nullptr;
  if (HRESULT read = argInt(params, 0, &side); FAILED(read)) return read;
  if (HRESULT read = argObject(params, 1, &page); FAILED(read)) return read;
  return dataOf(self).GetTeamInfo(side, page);
}

HRESULT playerInfo(DispatchObject& self, uint16_t, const DispParams& params, Variant*) {
  int32_t side = 0, player = 0;
  IDispatch* page = nullptr;
  if (HRESULT read = argInt(params, 0, &side); FAILED(read)) return read;
  if (HRESULT read = argInt(params, 1, &player); FAILED(read)) return read;
  if (HRESULT read = argObject(params, 2, &page); FAILED(read)) return read;
  return dataOf(self).GetPlayerInfo(side, player, page);
}

HRESULT lineInfo(DispatchObject& self, uint16_t, const DispParams& params, Variant*) {
  int32_t side = 0;
  IDispatch* page = nullptr;
  if (HRESULT read = argInt(params, 0, &side); FAILED(read)) return read;
  if (HRESULT read = argObject(params, 1, &page); FAILED(read)) return read;
  return dataOf(self).GetLineInfo(side, page);
}

template <HRESULT (CZYVGameData::*method)(int32_t, BSTR*)>
HRESULT sideText(DispatchObject& self, uint16_t, const DispParams& params, Variant* result) {
  int32_t side = 0;
  if (HRESULT read = argInt(params, 0, &side); FAILED(read)) return read;
  BSTR text = nullptr;
  HRESULT status = (dataOf(self).*method)(side, &text);
  // S_OK with a null text is a valid empty list and still goes to resultText. With S_FALSE and no
  // text the result is left alone.
  if (text || status == S_OK) resultText(result, text);
  return status;
}

HRESULT slotControllers(DispatchObject& self, uint16_t, const DispParams& params, Variant*) {
  IDispatch* page = nullptr;
  if (HRESULT read = argObject(params, 0, &page); FAILED(read)) return read;
  return dataOf(self).GetSlotControllers(page);
}

template <HRESULT (CZYVGameData::*method)(IDispatch*)>
HRESULT objectMethod(DispatchObject& self, uint16_t, const DispParams& params, Variant*) {
  IDispatch* page = nullptr;
  if (HRESULT read = argObject(params, 0, &page); FAILED(read)) return read;
  return (dataOf(self).*method)(page);
}

// Visits the roster files of the roster folder in directory order, numbered
// from 1, by file name (with its extension); stops when visit answers false.
template <typename Visit>
void forEachRosterFile(Visit visit) {
  // The numbers exist only during a walk. GetChangeRosterList and ExecuteChangeRoster each walk
  // the folder anew, so a number chosen from the list means the same file only while the folder's
  // contents and order stay the same.
  const std::string pattern = FILELOC_makepath(1, false) + "*" + ".ros";
  char name[FILE_FIND_NAME];
  int32_t number = 1;
  for (bool found = dbLeagueFile_FindFirst(pattern.c_str(), name, sizeof name); found;
       found = dbLeagueFile_FindNext(name, sizeof name))
    if (!visit(name, number++)) return;
}

// The values are what ExecuteChangeRoster accepts: -1 loads nothing, 0 selects the shipped
// database, and 1 upwards are the files in walking order.
HRESULT changeRosterList(DispatchObject&, uint16_t, const DispParams&, Variant* result) {
  BSTR list = nullptr;
  AppendWordItem(16, -1, &list, true);
  AppendWordItem(15, 0, &list, true);
  forEachRosterFile([&](char* name, int32_t number) {
    const size_t length = std::strlen(name);
    // The cut is made in the walk's own buffer, which the next find fills again. A ten-character
    // name such as season.ros is cut at 6; a name shorter than four characters becomes empty.
    name[length >= 4 ? length - 4 : 0] = '\0';  // without its extension
    AppendListItem(name, number, &list, true);
    return true;
  });
  resultText(result, list);
  return S_OK;
}

// The whole roster file, at most the largest image the database loads; false
// when it cannot be read whole or is larger.
bool readRosterFile(const std::string& path, std::vector<uint8_t>* image) {
  int32_t handle = 0;
  if (!FILE_open(path.c_str(), FILE_READONLY, FILE_CALL_PRIORITY, &handle)) return false;
  const int32_t size = FILE_handlesize(handle, FILE_CALL_PRIORITY);
  bool whole = false;
  // The negative test comes first because a negative size cast to size_t would be huge. Both tests
  // must come before the resize, so that no more than one table block is ever allocated.
  if (size < 0 || static_cast<size_t>(size) > kLargestRosterImage) {
    PRINT_print(PRINT_GENERAL, "CZYVGameData::ExecuteChangeRoster - %s is not a roster image (%d bytes)\n", path.c_str(),
                static_cast<int>(size));
  } else {
    image->resize(static_cast<size_t>(size));
    // An empty file counts as not read, and so does a read that returns fewer bytes than the size
    // asked for.
    whole = size > 0 && FILE_read(handle, 0, image->data(), size, FILE_CALL_PRIORITY) == size;
  }
  // Reached on every path after a successful open, including the refused size, so the handle is
  // not left open.
  FILE_close(handle, FILE_CALL_PRIORITY);
  return whole;
}

// Hands the database manager's event to the application's handlers now, so
// that data it points to only has to live for this call.
void dispatchNow(uint16_t type, const void* data, uint16_t size) {
  EventManager* manager = EVMGR_get();
  if (!manager) {
    PRINT_print(PRINT_GENERAL, "CZYVGameData::ExecuteChangeRoster - no event manager, event %d dropped\n", int(type));
    return;
  }
  EventNode event{};
  event.Init(type);
  event.SetData(data, size);
  manager->Dispatch(&event);
}

// Named objects with static storage, because requestOnly and biasPut take their addresses as
// template arguments.
constexpr const char* kGameRulesChanged = "GameRulesChanged";
constexpr const char* kAIOptionsChanged = "AIOptionsChanged";
constexpr const char* kStartGame = "StartGame";
constexpr const char* kPlayerBiasChanged = "PlayerBiasChanged";
constexpr const char* kGoalieBiasChanged = "GoalieBiasChanged";

using Entry = typelib::Handler;

// Adds a get and a put for each row through a fold over the row numbers. A handler is a plain
// function with no room for a row argument, so each row needs its own instance and the number must
// be known at compile time.
template <int... Rows>
void addRules(std::vector<Entry>* entries, std::integer_sequence<int, Rows...>) {
  ((entries->push_back({kRules[Rows].name, typelib::G, ruleGet<Rows>}),
    entries->push_back({kRules[Rows].name, typelib::P, rulePut<Rows>})),
   ...);
}

template <int... Rows>
void addTweaks(std::vector<Entry>* entries, std::integer_sequence<int, Rows...>) {
  ((entries->push_back({kTweaks[Rows].name, typelib::G, tweakGet<Rows>}),
    entries->push_back({kTweaks[Rows].name, typelib::P, tweakPut<Rows>})),
   ...);
}

// Column 0 of kUnstoredOptions is the property name; column 1 is the event that unstoredPut fires.
template <int... Rows>
void addUnstored(std::vector<Entry>* entries, std::integer_sequence<int, Rows...>) {
  ((entries->push_back({kUnstoredOptions[Rows][0], typelib::G, zeroGet}),
    entries->push_back({kUnstoredOptions[Rows][0], typelib::P, unstoredPut<Rows>})),
   ...);
}

template <int... Rows>
void addSideValues(std::vector<Entry>* entries, std::integer_sequence<int, Rows...>) {
  ((entries->push_back({kSideValues[Rows].name, typelib::G, sideGet<Rows>}),
    entries->push_back({kSideValues[Rows].name, typelib::P, sidePut<Rows>})),
   ...);
}

// Starts with the handlers shared through StoreHandlers and adds this class's own. G, P and M mark
// a property get, a property put and a method, so a readable and writable property needs two
// entries under one name.
std::vector<Entry> entries() {
  std::vector<Entry> all = StoreHandlers<CZYVGameData>();
  all.insert(all.end(), {
      {"Level", typelib::G, levelGet},
      {"Level", typelib::P, levelPut},
      {"SpeedGame", typelib::G, speedGameGet},
      {"SpeedGame", typelib::P, ignorePut},
      {"RealTimePenalties", typelib::G, realTimeGet},
      {"RealTimePenalties", typelib::P, realTimePut},
      {"RestoreDefaultRules", typelib::M, requestOnly<SETUPCHANGE_DEFAULT_RULES, &kGameRulesChanged>},
      {"RestoreDefaultAIOptions", typelib::M, requestOnly<SETUPCHANGE_DEFAULT_AI_OPTIONS, &kAIOptionsChanged>},
      {"SaveSettings", typelib::M, nothing},
      {"HomeTeam", typelib::G, teamGet<0>},
      {"HomeTeam", typelib::P, teamPut<0>},
      {"AwayTeam", typelib::G, teamGet<1>},
      {"AwayTeam", typelib::P, teamPut<1>},
      {"HomeLeague", typelib::G, leagueGet<0>},
      {"AwayLeague", typelib::G, leagueGet<1>},
      {"GetLeagueList", typelib::M, leagueList},
      {"GetTeamList", typelib::M, teamList},
      {"GetLeagueTeamList", typelib::M, leagueTeamList<false>},
      {"GetLeagueTeamListOnline", typelib::M, leagueTeamList<true>},
      {"GetAllStarTeamList", typelib::M, nothing},
      {"GetTeamInfo", typelib::M, teamInfo},
      {"GetPlayerInfo", typelib::M, playerInfo},
      {"SwapTeams", typelib::M, swapTeams},
      {"GetSlotControllers", typelib::M, slotControllers},
      {"SetControllerToSlot", typelib::M, slotRequest<SETUPCHANGE_ASSIGN_CONTROLLER, false>},
      {"RemoveControllerFromSlot", typelib::M, slotRequest<SETUPCHANGE_RELEASE_CONTROLLER, false>},
      {"SetSlotLockStatus", typelib::M, slotRequest<SETUPCHANGE_SLOT_FLAG, true>},
      {"PlayerBias", typelib::G, biasGet<0>},
      {"PlayerBias", typelib::P, biasPut<2, &kPlayerBiasChanged>},
      {"GoalieBias", typelib::G, biasGet<4>},
      {"GoalieBias", typelib::P, biasPut<3, &kGoalieBiasChanged>},
      {"GetLineInfo", typelib::M, lineInfo},
      {"GetJerseyNumber", typelib::M, jerseyNumber},
      {"IsAllStarGame", typelib::M, zeroGet},
      {"CanSelectSide", typelib::M, canSelectSide},
      {"CanAlterSide", typelib::M, canAlterSide},
      {"CanChangeRules", typelib::M, oneResult},
      {"GetLineChangeList", typelib::M, wordOptions<943, 3>},
      {"GetShotAimList", typelib::M, wordOptions<1050, 2>},
      {"GetKeyPlayers", typelib::M, sideText<&CZYVGameData::GetKeyPlayers>},
      {"SetQXSOGameParams", typelib::M, objectMethod<&CZYVGameData::SetQXSOGameParams>},
      {"ReloadTeams", typelib::M, objectMethod<&CZYVGameData::ReloadTeams>},
      {"GetChangeRosterList", typelib::M, changeRosterList},
      {"ExecuteChangeRoster", typelib::M, memberHandler<&CZYVGameData::ExecuteChangeRoster>},
      {"GetJerseyNames", typelib::M, sideText<&CZYVGameData::GetJerseyNames>},
      {"GetJerseyLogos", typelib::M, sideText<&CZYVGameData::GetJerseyLogos>},
      {"ReadyGame", typelib::M, requestOnly<SETUPCHANGE_START, &kStartGame>},
      {"UnReadyGame", typelib::M, requestOnly<SETUPCHANGE_NOTHING, &kStartGame>},
  });
  // The row counts come from the tables themselves, so a new row gets its handlers without a
  // change here.
  addRules(&all, std::make_integer_sequence<int, static_cast<int>(std::size(kRules))>());
  addTweaks(&all, std::make_integer_sequence<int, static_cast<int>(std::size(kTweaks))>());
  addUnstored(&all, std::make_integer_sequence<int, static_cast<int>(std::size(kUnstoredOptions))>());
  addSideValues(&all, std::make_integer_sequence<int, static_cast<int>(std::size(kSideValues))>());
  return all;
}

const std::vector<DispatchObject::Member>& gameDataMembers() {
  // Built at the first call and kept for the life of the program. Each object passes only the data
  // pointer and size to DispatchObject, so this vector must not be changed or freed afterwards.
  static const std::vector<DispatchObject::Member> table =
      typelib::TYPELIB_membertable("IZYVGameData", entries(), nullptr);
  return table;
}

// "%c. %s" of an entry's names.
void shortName(const View& view, int side, int entry, char* out, size_t capacity) {
  // Only the first letter of the first name is used: Jon and Doe give "J. Doe". A result longer
  // than capacity is cut by snprintf and stays terminated.
  char first[17], last[17];
  view.FirstName(side, entry, first);
  view.LastName(side, entry, last);
  std::snprintf(out, capacity, "%c. %s", first[0], last);
}

}  // namespace

// A null argument selects the global set-up block. Only the pointer is stored, so a block passed
// in must outlive the object.
CZYVGameData::CZYVGameData(GameSetupBlock* setupBlock)
    : DispatchObject(IID_IZYVGameData, gameDataMembers().data(), gameDataMembers().size()),
      block(setupBlock ? setupBlock : &g_GameSetup) {}

// Returns null when there is no memory for the object, so the caller has to test it.
CZYVGameData* CZYVGameData::Create(GameSetupBlock* block) { return new (std::nothrow) CZYVGameData(block); }

// A request for the settings interface is answered with the game data interface, so this object
// can stand where a page expects settings.
HRESULT CZYVGameData::QueryInterface(InterfaceId id, void** object) {
  if (id == IID_IZYVSettings) return DispatchObject::QueryInterface(IID_IZYVGameData, object);
  return DispatchObject::QueryInterface(id, object);
}

// Repeats until the session accepts the change, so the call may not return at once. The event is
// fired only when there is no session; after an accepted change nothing is fired here. The meaning
// of a, b and c depends on type: a rule takes field and value, a team takes id and peer.
void CZYVGameData::ChangeRequest(int32_t type, int32_t a, int32_t b, int32_t c, const char* event) {
  const int32_t args[SETUPCHANGE_ARGUMENTS] = {a, b, c};
  for (;;) {
    // Asked for again on every pass, so a session that ends while this loop waits leads to the
    // event and a return, not to use of an old pointer.
    ConClient* session = ConClient::Instance();
    if (!session) {
      PRINT_print(PRINT_GENERAL, "CZYVGameData::ChangeRequest - no set-up session: change %d dropped\n", type);
      if (event) FEHOST_fireevent(event);
      return;
    }
    if (session->ChangeSetting(type, args)) return;
    // Runs the synchronous tasks between attempts, so that waiting here does not hold up the work
    // that may let the session accept the change.
    SYNCTASK_run(0);
  }
}

// Only the level request, line changes and penalties go through the session; the league's stored
// level and the block's AI options are updated directly. A level outside 0 to 3 stops before any
// of this.
HRESULT CZYVGameData::put_Level(int32_t level) {
  if (level < 0 || level > 3) {
    FEHOST_fireevent("LevelChanged");
    return S_OK;
  }
  ChangeRequest(SETUPCHANGE_LEVEL, level, 0, 0, "LevelChanged");
  // The settings object shows the same level.
  RuleLevelSet rules;
  // The whole set is read first and one entry replaced, because WriteLevels takes a complete set;
  // otherwise the other rule levels would be lost.
  LeagueRulesReader().ReadLevels(&rules);
  rules.Set(0, level);
  LeagueRulesWriter().WriteLevels(&rules);
  // Must follow WriteLevels: placed earlier, it would run while the league still had the old level
  // stored.
  NetSetup_LoadLeagueAIOptions(&block->data);
  // The level's usual line changes and penalties, as ordinary puts.
  constexpr int kLineChangeRow = 1;
  constexpr int kPenaltiesRow = 1;
  // The row numbers above are plain positions, so reordering either table stops the build here
  // instead of silently setting another value.
  static_assert(kSideValues[kLineChangeRow].field == 4 && kRules[kPenaltiesRow].field == 1);
  // Line changes are set to 0 for both sides at level 0 only; at levels 1 to 3 they stay as they
  // are.
  if (level == 0) {
    for (int32_t side = 0; side < kSides; ++side) {
      Variant args[2] = {variantInt(side), variantInt(0)};
      sidePut<kLineChangeRow>(*this, DISPATCH_PROPERTYPUT, DispParams{args, 2}, nullptr);
    }
  }
  // Level 0 gives penalties 0 and the others give 2. Both lie within the row's 0 to 5, so the
  // put's range check does not refuse them.
  Variant penalties = variantInt(level == 0 ? 0 : 2);
  rulePut<kPenaltiesRow>(*this, DISPATCH_PROPERTYPUT, DispParams{&penalties, 1}, nullptr);
  return S_OK;
}

// Combines four sources: names and picture numbers from the block, display names from the lookups,
// the owner from the session, and ratings computed afresh from the team id.
HRESULT CZYVGameData::GetTeamInfo(int32_t side, IDispatch* page) {
  if (!validSide(side, "GetTeamInfo") || !page) return S_FALSE;
  View view(*block);
  const size_t team = view.Team(side);
  const int32_t art = view.ArtId(side);
  // Without a session the property is not set at all, so a page may find OwnerID missing.
  if (ConClient* session = ConClient::Instance()) putInt(page, "OwnerID", session->TeamSource(side));
  char field[41];
  char looked[64];
  char shown[32];
  view.Text(team + setupview::kShortName, 22, field);
  LookupTeamFullName(looked, sizeof looked, field, art, false);
  CopyDisplayName(looked, shown, 22);
  putText(page, "Name", shown);
  view.Text(team + setupview::kFullName, 28, field);
  // The lookup's answer decides between the found name and the name in the block. The short name
  // above has no such branch and uses whatever the lookup left in looked.
  if (LookupTeamFullName(looked, sizeof looked, field, art, true)) {
    CopyDisplayName(looked, shown, 28);
    putText(page, "FullName", shown);
  } else {
    putText(page, "FullName", field);
  }
  view.Text(team + setupview::kAbbreviation, 8, field);
  LookupAbbreviation(field, looked, sizeof looked);
  putText(page, "AbbrName", looked);
  // Arena and city are read at fixed places in the block, not relative to team, so the answer is
  // the same for either side. The city picture below does not depend on the side either.
  view.Text(setupview::kArenaName, 34, field);
  putText(page, "ArenaName", field);
  view.Text(setupview::kCityName, sizeof(GameData::cityName), field);
  putText(page, "CityName", field);
  char file[32];
  // Numbers are padded to two digits: city picture 7 gives city07.jpg and art 12 gives logo12.gif.
  std::snprintf(file, sizeof file, "city%02d.jpg", view.CityPicture());
  putText(page, "sArenaFile", file);
  std::snprintf(file, sizeof file, "logo%02d.gif", art);
  putText(page, "sLogoFile", file);
  std::snprintf(file, sizeof file, "pog%02d.gif", art);
  putText(page, "sPOGFile", file);
  putInt(page, "ArtID", art);
  // Init names the team, Compute fills the fields, and Release ends the use, so the fields must be
  // read between Compute and Release. There is no early return in that stretch, which a later
  // change should keep.
  TeamRatings ratings;
  ratings.Init(view.TeamId(side));
  ratings.Compute();
  putInt(page, "Overall", ratings.overall);
  putInt(page, "Scoring", ratings.offense);
  putInt(page, "Defense", ratings.defense);
  // The page's property names differ from the rating fields: Checking shows defencePairs, and
  // Scoring shows offense.
  putInt(page, "Checking", ratings.defencePairs);
  putInt(page, "Powerplay", ratings.powerPlay);
  putInt(page, "Goaltending", ratings.goaltending);
  ratings.Release();
  return S_OK;
}

// playerID is a position among the side's block entries, the same number GetKeyPlayers lists, and
// not an id that is unique across teams.
HRESULT CZYVGameData::GetPlayerInfo(int32_t side, int32_t playerID, IDispatch* page) {
  if (!validSide(side, "GetPlayerInfo") || !page) return S_FALSE;
  if (playerID < 0 || playerID >= setupview::kEntryCount) {
    PRINT_print(PRINT_GENERAL, "CZYVGameData::GetPlayerInfo - player %d is not one of the 20 entries\n", playerID);
    return S_FALSE;
  }
  View view(*block);
  // Each name has at most 16 characters plus the terminator, so the full name needs at most 16 + 1
  // + 16 + 1 = 34 bytes of text.
  char first[17], last[17], text[48];
  view.FirstName(side, playerID, first);
  view.LastName(side, playerID, last);
  putInt(page, "nPlayerID", playerID);
  std::snprintf(text, sizeof text, "%s %s", first, last);
  putText(page, "sFullName", text);
  shortName(view, side, playerID, text, sizeof text);
  putText(page, "sName", text);
  putText(page, "sPosition", WORDAPI_text(0, PositionWordId(view.Position(side, playerID))));
  putInt(page, "nJersey", view.Jersey(side, playerID));
  putBool(page, "bIsHero", view.Hero(side, playerID));
  // One test feeds both bIsBigShooter and bIsSniper, so the two properties are equal for every
  // player.
  const bool shooter = view.Shooting(side, playerID) >= kStrongRating;
  putBool(page, "bIsBigShooter", shooter);
  putBool(page, "bIsSniper", shooter);
  putBool(page, "bIsBigHitter", view.Checking(side, playerID) >= kStrongRating);
  return S_OK;
}

// Sets a name and an image property for each of 4 x 5 line places, such as Line2Pos4Name, and one
// pair for the goalie.
HRESULT CZYVGameData::GetLineInfo(int32_t side, IDispatch* page) {
  if (!validSide(side, "GetLineInfo") || !page) return S_FALSE;
  View view(*block);
  char name[48], value[48];
  // An entry number outside the 20 entries shows empty texts.
  auto show = [&](int entry, const char* nameProperty, const char* imageProperty) {
    if (entry < 0) {
      putText(page, nameProperty, "");
      putText(page, imageProperty, "");
      return;
    }
    // value serves twice: the name has to be put on the page before the buffer is filled again
    // with the image file name.
    shortName(view, side, entry, value, sizeof value);
    putText(page, nameProperty, value);
    std::snprintf(value, sizeof value, "%04d.jpg", view.Picture(side, entry));
    putText(page, imageProperty, value);
  };
  for (int line = 0; line < kLines; ++line) {
    for (int position = 0; position < 5; ++position) {
      const int entry = position < 3 ? view.ForwardEntry(side, line, position)
                                     : view.DefenceEntry(side, line % 3, position - 3);
      char image[48];
      std::snprintf(name, sizeof name, "Line%dPos%dName", line, position);
      std::snprintf(image, sizeof image, "Line%dPos%dImage", line, position);
      show(entry, name, image);
    }
  }
  show(view.GoalieEntry(side), "GoalieName", "GoalieImage");
  return S_OK;
}

// Picks up to five entries by score and keeps them sorted as it scans, best first. The list holds
// entry numbers, not names, and is null when no entry scores.
HRESULT CZYVGameData::GetKeyPlayers(int32_t side, BSTR* playerList) {
  if (!validSide(side, "GetKeyPlayers")) return S_FALSE;
  View view(*block);
  struct Kept {
    int entry, score;
  } kept[kKeyPlayers];
  int count = 0;
  for (int entry = 0; entry < kKeyPlayerEntries; ++entry) {
    // Strong shooting and hero status count 2 each and strong checking 1, so scores run from 0 to
    // 5. Entries scoring 0 are left out even if fewer than five are found.
    const int score = (view.Shooting(side, entry) >= kStrongRating ? 2 : 0) +
                      (view.Checking(side, entry) >= kStrongRating ? 1 : 0) + (view.Hero(side, entry) ? 2 : 0);
    if (score == 0) continue;
    // Finds the first kept entry with a lower score. Because equal scores are passed over, the
    // earlier entry stays ahead: with 4, 2, 2 kept, a new 2 goes to place 3 and a new 3 to place
    // 1.
    int at = 0;
    while (at < count && kept[at].score >= score) ++at;
    // All five places are taken by scores at least as high, so the entry is dropped. Without this
    // test the store below would write past the array.
    if (at == kKeyPlayers) continue;
    if (count < kKeyPlayers) ++count;
    // Moves entries back by one, starting from the end so that none is overwritten before it is
    // copied. When five are already kept, the last one falls out.
    for (int n = count - 1; n > at; --n) kept[n] = kept[n - 1];
    kept[at] = {entry, score};
  }
  BSTR list = nullptr;
  for (int n = 0; n < count; ++n) {
    char item[16];
    std::snprintf(item, sizeof item, "%d", kept[n].entry);
    AppendListText(item, &list, n + 1 < count);
  }
  *playerList = list;
  return S_OK;
}

// Not a pure query: it may correct slot controllers in the block while it fills the page.
HRESULT CZYVGameData::GetSlotControllers(IDispatch* page) {
  if (!page) return S_FALSE;
  static constexpr const char* kPrefixes[kSides] = {"home", "away"};
  for (int side = 0; side < kSides; ++side) {
    for (int slot = 0; slot < kSlots; ++slot) {
      View view(*block);
      const int owner = view.SlotOwner(side, slot);
      // A slot nobody owns holds no controller: the block is repaired here,
      // as the page shows it.
      if (owner == 0) block->data.slotControllers[side * kSlots + slot] = GAMESETUP_NO_CONTROLLER;
      // Read after the repair above; taken earlier, it could still be the old controller of a slot
      // that has no owner.
      const int controller = view.SlotController(side, slot);
      char property[32];
      // Returns the shared property buffer, so a name is valid only until the next call. Each put
      // therefore uses its name at once: side 0, slot 2 and "Ready" give homeSlot2Ready.
      auto name = [&](const char* what) {
        std::snprintf(property, sizeof property, "%sSlot%d%s", kPrefixes[side], slot, what);
        return property;
      };
      const bool local = owner == view.LocalPeer();
      putBool(page, name("Local"), local);
      // The ready mask has 16 peers; an owner byte beyond them is never ready.
      putBool(page, name("Ready"), owner < 16 && ((view.ReadyMask() >> owner) & 1) != 0);
      char text[64] = "";
      if (local) {
        // Controller 0 has a word of its own, shown without a number; the others share word 57
        // followed by their number.
        if (controller != 0)
          std::snprintf(text, sizeof text, "%s %d", WORDAPI_text(0, 57), controller);
        else
          std::snprintf(text, sizeof text, "%s", WORDAPI_text(0, 58));
      }
      // Another peer's name needs the network session's user list, which a
      // local set-up does not have: the empty text.
      putText(page, name("Name"), text);
      putInt(page, name("Control"), controller);
      // One bit for each slot of both sides: away slot 2 is bit 1 * 6 + 2 = 8.
      putBool(page, name("Locked"), ((view.LockMask() >> (side * kSlots + slot)) & 1) != 0);
    }
  }
  return S_OK;
}

// Team value 10 of a side from the current game executor (0 without one):
// it orders the first two jerseys.
int32_t jerseyOrder(int side) {
  // Each step may be missing, and a null at one of them carries through to the answer 0, so jersey
  // lists can also be asked for outside a game.
  CGameExecutorManager* manager = CGameExecutorManager::Get();
  IGameExecutor* executor = manager ? manager->GetExecutor() : nullptr;
  IGameTeams* teams = executor ? executor->GetTeams() : nullptr;
  return teams ? teams->GetTeamOption(side, 10) : 0;
}

// The side's team record; its jersey count cut to the four bits the block keeps.
LeagueTeamRecord sideTeamRecord(const View& view, int side) {
  // Starts zeroed, so a field that ReadTeam does not fill is 0; a jersey count of 0 gives an empty
  // list.
  LeagueTeamRecord record{};
  LeagueTeamInfoReader().ReadTeam(view.TeamId(side), &record);
  // A count of 20 becomes 15. The type is spelled out because the field and the literal have
  // different types, which std::min cannot deduce together.
  record.jersey = static_cast<uint8_t>(std::min<int>(record.jersey, 15));
  return record;
}

// Also refreshes the block's jersey count, so calling it changes which values a later TeamJersey
// put accepts.
HRESULT CZYVGameData::GetJerseyNames(int32_t side, BSTR* names) {
  if (!validSide(side, "GetJerseyNames")) return S_FALSE;
  View view(*block);
  const LeagueTeamRecord record = sideTeamRecord(view, side);
  // The count the record gives is written into the team block (the page's
  // jersey puts check against it).
  block->data.teams[side].flags = (block->data.teams[side].flags & ~0xFu) | record.jersey;
  const bool homeFirst = jerseyOrder(side) != 0;
  BSTR list = nullptr;
  // The running number advances only when it is used. With five jerseys, inau 3 and homeFirst set,
  // the words are 1059, 1060, 4524, 1061, 4525. An inau of 0 or 1 has no effect, because the first
  // two places are decided earlier.
  int next = 4524;
  for (int i = 0; i < record.jersey; ++i) {
    int word;
    if (i == 0)
      word = homeFirst ? 1059 : 1060;
    else if (i == 1)
      word = homeFirst ? 1060 : 1059;
    else if (i == record.inau)
      word = 1061;
    else
      word = next++;
    AppendListText(WORDAPI_text(0, word), &list, i + 1 < record.jersey);
  }
  *names = list;
  return S_OK;
}

HRESULT CZYVGameData::GetJerseyLogos(int32_t side, BSTR* logos) {
  if (!validSide(side, "GetJerseyLogos")) return S_FALSE;
  View view(*block);
  const int32_t art = view.ArtId(side);
  BSTR list = nullptr;
  char file[48];
  // Art ids 0 to 99 have files numbered from the art id; any other id takes its files from the
  // created jerseys in the block.
  if (art >= 0 && art < 100) {
    const LeagueTeamRecord record = sideTeamRecord(view, side);
    for (int i = 0; i < record.jersey; ++i) {
      // Exchanges the first two jerseys: art 12 with three jerseys gives torf0121.gif,
      // torf0120.gif, torf0122.gif.
      const int j = i == 0 ? 1 : i == 1 ? 0 : i;
      std::snprintf(file, sizeof file, "torf%04d.gif", art * 10 + j);
      AppendListText(file, &list, i + 1 < record.jersey);
    }
  } else {
    // This branch lists exactly two files, whatever count the team record holds; the order value
    // decides which created jersey supplies the first.
    const bool swapped = jerseyOrder(side) != 0;
    const int64_t p = view.CreatedJersey(side, swapped ? 1 : 0);
    const int64_t q = view.CreatedJersey(side, swapped ? 0 : 1);
    // 2 * p - 199 is odd and 2 * q - 200 below is even, so the two names cannot be the same. If
    // both values are 100, the files are torf0001.gif and torf0000.gif.
    std::snprintf(file, sizeof file, "custom\\torf%04lld.gif", static_cast<long long>(2 * p - 199));
    AppendListText(file, &list, true);
    std::snprintf(file, sizeof file, "custom\\torf%04lld.gif", static_cast<long long>(2 * q - 200));
    AppendListText(file, &list, false);
  }
  *logos = list;
  return S_OK;
}

// Takes the numbers of GetChangeRosterList. A negative index loads nothing but still fires the
// event and returns S_OK; a file that cannot be read returns S_FALSE without the event.
HRESULT CZYVGameData::ExecuteChangeRoster(int32_t index) {
  if (index == 0) {
    const int32_t shipped = 0;
    dispatchNow(DB_EVENT_ROSTER_DB, &shipped, sizeof shipped);
  } else if (index > 0) {
    std::string path;
    // Walks until the wanted number is reached and then stops. If the folder has fewer files, path
    // stays empty and the call fails below.
    forEachRosterFile([&](const char* name, int32_t number) {
      if (number == index) path = FILELOC_makepath(1, false) + name;
      return number < index;
    });
    // The database reads the image while the event is handled, and the
    // image is ours: it is dispatched at once and freed on return.
    std::vector<uint8_t> image;
    if (path.empty() || !readRosterFile(path, &image)) {
      PRINT_print(PRINT_GENERAL, "CZYVGameData::ExecuteChangeRoster - roster file %d not read\n", static_cast<int>(index));
      return S_FALSE;
    }
    // Only points into image and copies nothing, so the vector must stay alive and unchanged until
    // dispatchNow returns.
    const dbImageRef ref{image.data(), static_cast<uint32_t>(image.size())};
    dispatchNow(DB_EVENT_IMPORT_ROSTER, &ref, sizeof ref);
  }
  FEHOST_fireevent("RosterChanged");
  return S_OK;
}

// Starts from the league's stored levels, replaces those the page object supplies and writes both
// sets back. It uses neither the set-up block nor a change request.
HRESULT CZYVGameData::SetQXSOGameParams(IDispatch* page) {
  if (!page) return S_FALSE;
  struct Level {
    const char* property;
    int index;
  };
  // The index is a position in the rule level set, not the field number used in kRules: penalties
  // are 2 here and field 1 there.
  static constexpr Level kRuleLevels[] = {
      {"nLevel", 0},    {"nRefType", 8}, {"nRinkType", 9}, {"nTieBreak", 10}, {"nMinorPenalty", 11},
      {"nPenalties", 2}, {"nClockSpeed", 1}, {"nFighting", 3}, {"nInjuries", 7}, {"nIcing", 5},
      {"nOffsides", 4}, {"nTwoLinePass", 6}, {"nUseHero", 12}};
  // These indices cover 0 to 30 once each, in no particular order; the property name alone decides
  // which tweak is set.
  static constexpr Level kTweakLevels[] = {
      {"nBurstPercent", 5},     {"nGameSpeed", 0},        {"nFatigue", 2},         {"nFatigueRecovery", 6},
      {"nAggression", 11},      {"nInjuriesLevel", 3},    {"nShotBlocking", 29},   {"nHitPower", 8},
      {"nPassInterceptions", 18}, {"nPassSpeed", 16},     {"nShotAccuracy", 13},   {"nPuckElasticity", 27},
      {"nPuckControl", 1},      {"nPuckFriction", 25},    {"nGlassBreak", 26},     {"nPuckGravity", 28},
      {"nHookEffect", 30},      {"nFightDifficulty", 4},  {"nShotPower", 14},      {"nSaucerPassSpeed", 17},
      {"nDumpSpeed", 20},       {"nDumpHeight", 23},      {"nSoftDumpSpeed", 22},  {"nSoftDumpHeight", 21},
      {"nDumpFrequency", 24},   {"nHitDifficulty", 9},    {"nHitstickEffect", 10}, {"nPokeEffect", 12},
      {"nPassAssist", 15},      {"nPassFrequency", 19},   {"nAcceleration", 7}};
  // A missing or non-integer property leaves that level as read.
  auto read = [page](const char* property, int32_t* value) {
    // Set empty before the call and cleared after it whatever the outcome, so a string or object
    // returned by the page is released even when it is not used.
    Variant got;
    VariantInit(&got);
    const bool found = getProperty(page, property, &got) == S_OK && got.vt == VT_I4;
    if (found) *value = got.lVal;
    VariantClear(&got);
    return found;
  };
  RuleLevelSet rules;
  LeagueRulesReader().ReadLevels(&rules);
  TweakLevelSet tweaks;
  // Read under the level stored before the page's changes but written back under the new one.
  // Tweaks the page does not supply are therefore carried over from the old level's set to the new
  // level's.
  LeagueTweaksReader().ReadLevels(rules.Get(0), &tweaks);
  for (const Level& level : kRuleLevels) {
    int32_t value = 0;
    // Index 1 is the clock speed, kept without its offset as in kRules: a page value of 20 is
    // stored as 15.
    if (read(level.property, &value)) rules.Set(level.index, level.index == 1 ? value - 5 : value);
  }
  for (const Level& level : kTweakLevels) {
    int32_t value = 0;
    if (read(level.property, &value)) tweaks.Set(level.index, value);
  }
  // The level used for the tweaks is taken from the updated rules, so it is the page's nLevel if
  // that was given.
  LeagueRulesWriter().WriteLevels(&rules);
  LeagueTweaksWriter().WriteLevels(rules.Get(0), &tweaks);
  return S_OK;
}

// Takes an object with a count and a list of changed team ids, and requests the current team again
// for each side whose id is in the list.
HRESULT CZYVGameData::ReloadTeams(IDispatch* changed) {
  if (!changed) return S_FALSE;
  Variant count, teams;
  // Both start empty, so a property that cannot be read fails the type test below and counts as no
  // changed teams.
  VariantInit(&count);
  VariantInit(&teams);
  getProperty(changed, "nNumChanged", &count);
  getProperty(changed, "aTeams", &teams);
  View view(*block);
  bool home = false, away = false;
  if (count.vt == VT_I4 && teams.vt == VT_DISPATCH && teams.pdispVal) {
    // Team ids are bytes: a longer list can only repeat them.
    constexpr int32_t kMostTeams = 256;
    const int32_t n = std::min(count.lVal, kMostTeams);
    for (int32_t i = 0; i < n; ++i) {
      char name[16];
      // The elements are read as properties named "0", "1" and so on. An element that is missing
      // or not an integer is passed over, and a negative count gives no passes at all.
      std::snprintf(name, sizeof name, "%d", i);
      Variant team;
      VariantInit(&team);
      if (getProperty(teams.pdispVal, name, &team) == S_OK && team.vt == VT_I4) {
        home = home || team.lVal == view.TeamId(0);
        away = away || team.lVal == view.TeamId(1);
      }
      VariantClear(&team);
    }
  }
  VariantClear(&count);
  VariantClear(&teams);
  ConClient* session = ConClient::Instance();
  if (!session) {
    if (home || away) PRINT_print(PRINT_GENERAL, "CZYVGameData::ReloadTeams - no set-up session\n");
    return S_OK;
  }
  const int peer = view.LocalPeer();
  // Only the peer that the session gives as the source of the side's team sends the request, so
  // peers that hold the same list do not all send it.
  if (home && peer == session->TeamSource(0))
    ChangeRequest(SETUPCHANGE_HOME_TEAM, view.TeamId(0), peer, 0, "HomeTeamChanged");
  if (away && peer == session->TeamSource(1))
    ChangeRequest(SETUPCHANGE_AWAY_TEAM, view.TeamId(1), peer, 0, "AwayTeamChanged");
  return S_OK;
}

// ---- Glean data ----

CZYVGleanData* CZYVGleanData::Create() { return new (std::nothrow) CZYVGleanData(); }

// Answers for exactly these three interfaces, each with the object's IDispatch pointer.
HRESULT CZYVGleanData::QueryInterface(InterfaceId id, void** object) {
  return answerInterface(static_cast<IDispatch*>(this), id, {IID_IUnknown, IID_IZYVGleanData, IID_IDispatch}, object);
}

// No name is known and Invoke below finds no member, so nothing can be reached by name through
// IDispatch; AddToCounter has to be called directly.
HRESULT CZYVGleanData::GetIDsOfNames(const char16_t* const*, uint32_t, LCID, DISPID*) { return DISP_E_UNKNOWNNAME; }

HRESULT CZYVGleanData::Invoke(DISPID, LCID, uint16_t, const DispParams*, Variant*) { return DISP_E_MEMBERNOTFOUND; }

// The event is fired after the total is updated, and also when value is 0 or negative.
void CZYVGleanData::AddToCounter(int32_t value) {
  counter += value;
  FEHOST_fireevent("HomeTeamChanged");
}
