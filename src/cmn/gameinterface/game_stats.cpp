/*
 * Turns kind numbers into reads and writes of fields packed in byte records. For team, player,
 * unit and period figures an accessor picks the record from its arguments, a constant table gives
 * the field's offset and width for the kind, and the SETUPFIELD routines move the bits. The
 * statistics accessors reach into the global set-up block, so every IGameStats object sees the
 * same figures and only the status is its own. The results accessors work on arrays inside their
 * object. The order of each table is its kind numbering, so moving an entry changes what callers
 * read.
 */
#include "cmn/gameinterface/game_stats.h"

#include "cmn/ai/game_setup.h"
#include "cmn/gameinterface/setup_field.h"

namespace {

// Offsets within a 92-byte team statistics block, by kind.
constexpr SetupField kTeamStats[GAMESTATS_TEAM_KINDS] = {
    Word16(2),  Byte(58),   Byte(59),   Byte(60),   Byte(61),   Word16(20), Word16(22),
    Word16(8),  Word16(14), Word16(0),  Byte(54),   Byte(55),   Byte(56),   Byte(57),
    Word16(38), Word16(36), Word16(34), Word16(42), Word16(40), Word16(52), Word16(50),
    Word16(16), Word16(32), Word16(48), Word16(28), Word16(30)};

// Offsets within a 20-byte player statistics entry.
constexpr SetupField kSkaterStats[GAMESTATS_SKATER_KINDS] = {
    Word16(0),        Byte(2),          Byte(3),          Byte(4),          Byte(13),
    SignedByte(5),    Byte(12),         Byte(6),          Byte(7),          Bits(12, 18, 18),
    Bits(12, 19, 19), Bits(8, 0, 6),    Bits(8, 7, 13),   Bits(8, 14, 20),  Bits(8, 21, 27),
    Bits(12, 20, 24), Bits(12, 25, 27), Bits(12, 30, 30), Bits(12, 31, 31)};

// Goalies use the same 20-byte entries as skaters, read through another layout. Goalie kind 5
// covers bytes 2 and 3, which are skater kinds 1 and 2, so writing one view changes the other.
// Byte 5 is unsigned here but signed for skaters: a stored 255 reads as 255 here and as -1 there.
constexpr SetupField kGoalieStats[GAMESTATS_GOALIE_KINDS] = {Word16(0), Byte(4),   Byte(5), Byte(10),
                                                             Byte(6),   Word16(2), Byte(8)};

GameDynamicStats& stats() { return g_GameSetup.stats; }

// Folds any team argument to 0 or 1, so callers can index two-team arrays with the result without
// a range check.
int side(int team) { return team == 1 ? 1 : 0; }

// Home players come first, then away players: with 20 to a team, away player 3 is entry 23. The
// range check keeps home player 20 from landing on away player 0; the null it returns is handled
// by readEntry and writeEntry.
uint8_t* playerEntry(int team, int player) {
  if (player < 0 || player >= GAMESETUP_TEAM_PLAYERS) return nullptr;
  return stats().playerStats[side(team) * GAMESETUP_TEAM_PLAYERS + player];
}

// Returns null for an unknown kind, which both callers test before use.
uint8_t* smallResult(int kind) {
  GameDynamicStats& s = stats();
  switch (kind) {
    case 0:
    case 1:
    case 2: return &s.stars[kind];
    case 3: return &s.overtimeReached;
    case 4: return &s.shootoutRestored;
    default: return nullptr;
  }
}

// Needs no check of kind: the lookup yields a field of width 0 for one outside the table, and that
// reads as 0.
int32_t readEntry(const uint8_t* record, const SetupField* table, int count, int kind) {
  return record ? SETUPFIELD_Read(record, SETUPFIELD_Lookup(table, count, kind)) : 0;
}

void writeEntry(uint8_t* record, const SetupField* table, int count, int kind, int32_t value) {
  if (record) SETUPFIELD_Write(record, SETUPFIELD_Lookup(table, count, kind), value);
}

}  // namespace

// Held in the object rather than the set-up block, so each executor's statistics object has its
// own status.
int32_t IGameStats::GetStatus() { return status; }
void IGameStats::SetStatus(int32_t value) { status = value; }

int32_t IGameStats::GetSmallResult(int kind) {
  const uint8_t* field = smallResult(kind);
  return field ? *field : 0;
}

void IGameStats::SetSmallResult(int kind, int32_t value) {
  // Only the low 8 bits are kept: 256 is stored as 0.
  if (uint8_t* field = smallResult(kind)) *field = static_cast<uint8_t>(value);
}

int32_t IGameStats::GetTeamStat(int team, int kind) {
  return readEntry(stats().teamStats[side(team)], kTeamStats, GAMESTATS_TEAM_KINDS, kind);
}

void IGameStats::SetTeamStat(int team, int kind, int32_t value) {
  writeEntry(stats().teamStats[side(team)], kTeamStats, GAMESTATS_TEAM_KINDS, kind, value);
}

int32_t IGameStats::GetSkaterStat(int team, int player, int kind) {
  return readEntry(playerEntry(team, player), kSkaterStats, GAMESTATS_SKATER_KINDS, kind);
}

void IGameStats::SetSkaterStat(int team, int player, int kind, int32_t value) {
  writeEntry(playerEntry(team, player), kSkaterStats, GAMESTATS_SKATER_KINDS, kind, value);
}

int32_t IGameStats::GetGoalieStat(int team, int player, int kind) {
  return readEntry(playerEntry(team, player), kGoalieStats, GAMESTATS_GOALIE_KINDS, kind);
}

void IGameStats::SetGoalieStat(int team, int player, int kind, int32_t value) {
  writeEntry(playerEntry(team, player), kGoalieStats, GAMESTATS_GOALIE_KINDS, kind, value);
}

namespace {

// Result records: bytes read unsigned, 16-bit values signed.
constexpr SetupField kTeamResults[] = {Byte(0),  Byte(1),  Byte(2),  Byte(3),  Byte(4),
                                       Byte(5),  Byte(6),  Byte(7),  Byte(8),  Byte(9),
                                       Byte(12), Byte(10), Byte(11), Byte(13)};

constexpr SetupField kTeamSmallResults[] = {Byte(0), Byte(1), Byte(2), Byte(3), Byte(4), Byte(5), Byte(6)};

// Kinds follow the offsets except for kind 14, which lies at offset 24, after kinds 15 to 17 at 18
// to 22.
constexpr SetupField kUnitResults[] = {
    Byte(0),          Byte(1),          Byte(2),          Byte(3),          Byte(4),
    Byte(5),          Byte(6),          Byte(7),          Byte(8),          Byte(9),
    SignedWord16(10), SignedWord16(12), SignedWord16(14), SignedWord16(16), SignedWord16(24),
    SignedWord16(18), SignedWord16(20), SignedWord16(22), Byte(26),         Byte(27),
    Byte(28),         Byte(29),         Byte(30)};

constexpr SetupField kPlayerResults[] = {SignedWord16(0), SignedWord16(2), SignedWord16(4),
                                         SignedWord16(6), SignedWord16(8), SignedWord16(10)};

// Kind 0 lies at offset 10 and kind 1 at 0. Kind 2 is the one 32-bit value, in bytes 12 to 15; the
// 16-bit kinds wrap above 32767, so 40000 reads back as -25536.
constexpr SetupField kPeriodPlayerResults[] = {
    SignedWord16(10), SignedWord16(0),  Word32(12),       SignedWord16(2),  SignedWord16(4),
    SignedWord16(6),  SignedWord16(8),  SignedWord16(16), SignedWord16(18), SignedWord16(20),
    SignedWord16(22), SignedWord16(24), SignedWord16(26), SignedWord16(28), SignedWord16(30),
    SignedWord16(32)};

// The last kind ends at byte 31, the end of the 32-byte record, so a further kind past it needs a
// larger kPeriodUnitBytes.
constexpr SetupField kPeriodUnitResults[] = {
    SignedWord16(8),  SignedWord16(0),  Word32(12),       SignedWord16(2),  SignedWord16(4),
    SignedWord16(6),  SignedWord16(16), SignedWord16(18), SignedWord16(20), SignedWord16(22),
    SignedWord16(24), SignedWord16(26), SignedWord16(28), SignedWord16(30)};

// Takes the kind count from the table's own type, so adding an entry extends the accepted kinds
// with no constant to update.
template <int N>
int32_t readResult(const uint8_t* record, const SetupField (&table)[N], int kind) {
  return readEntry(record, table, N, kind);
}

template <int N>
void writeResult(uint8_t* record, const SetupField (&table)[N], int kind, int32_t value) {
  writeEntry(record, table, N, kind, value);
}

bool inRange(int value, int count) { return value >= 0 && value < count; }

}  // namespace

// The parameters are t and p in these methods because team and player are the member arrays, which
// parameters of those names would hide.
int32_t IGameResults::GetTeamResult(int t, int kind) { return readResult(team[side(t)], kTeamResults, kind); }

void IGameResults::SetTeamResult(int t, int kind, int32_t value) {
  writeResult(team[side(t)], kTeamResults, kind, value);
}

int32_t IGameResults::GetTeamSmallResult(int t, int kind) {
  return readResult(teamSmall[side(t)], kTeamSmallResults, kind);
}

void IGameResults::SetTeamSmallResult(int t, int kind, int32_t value) {
  writeResult(teamSmall[side(t)], kTeamSmallResults, kind, value);
}

int32_t IGameResults::GetUnitResult(int t, int index, int kind) {
  if (!inRange(index, 2)) return 0;
  // The side varies fastest here: home 0, away 0, home 1, away 1, so away index 1 is record 3. The
  // period units below are ordered differently.
  return readResult(unit[side(t) + 2 * index], kUnitResults, kind);
}

void IGameResults::SetUnitResult(int t, int index, int kind, int32_t value) {
  if (inRange(index, 2)) writeResult(unit[side(t) + 2 * index], kUnitResults, kind, value);
}

int32_t IGameResults::GetPlayerResult(int t, int p, int kind) {
  if (!inRange(p, kPlayers)) return 0;
  // Same order as the statistics entries: all 20 home players, then the away players.
  return readResult(player[side(t) * kPlayers + p], kPlayerResults, kind);
}

void IGameResults::SetPlayerResult(int t, int p, int kind, int32_t value) {
  if (inRange(p, kPlayers)) writeResult(player[side(t) * kPlayers + p], kPlayerResults, kind, value);
}

int32_t IGameResults::GetPeriodPlayerResult(int t, int p, int period, int kind) {
  if (!inRange(p, kPeriodPlayers) || !inRange(period, kPeriods)) return 0;
  // Each period holds 36 records, 18 home then 18 away: away player 5 in period 2 is 5 + 18 + 72 =
  // 95 of 144. Without the check on p, home player 18 would read away player 0.
  return readResult(periodPlayer[p + kPeriodPlayers * side(t) + 2 * kPeriodPlayers * period], kPeriodPlayerResults,
                    kind);
}

void IGameResults::SetPeriodPlayerResult(int t, int p, int period, int kind, int32_t value) {
  if (!inRange(p, kPeriodPlayers) || !inRange(period, kPeriods)) return;
  writeResult(periodPlayer[p + kPeriodPlayers * side(t) + 2 * kPeriodPlayers * period], kPeriodPlayerResults, kind,
              value);
}

int32_t IGameResults::GetPeriodUnitResult(int t, int index, int period, int kind) {
  if (!inRange(index, 2) || !inRange(period, kPeriods)) return 0;
  // Here the index varies fastest, then the side, then the period: away index 0 in period 2 is 0 +
  // 2 + 8 = 10. Getter and setter must keep the same formula.
  return readResult(periodUnit[index + 2 * side(t) + 4 * period], kPeriodUnitResults, kind);
}

void IGameResults::SetPeriodUnitResult(int t, int index, int period, int kind, int32_t value) {
  if (!inRange(index, 2) || !inRange(period, kPeriods)) return;
  writeResult(periodUnit[index + 2 * side(t) + 4 * period], kPeriodUnitResults, kind, value);
}
