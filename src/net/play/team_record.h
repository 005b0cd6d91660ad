#pragma once
// Team records: a flat 1752-byte image of one team, its lines and 20
// players, filled by the visitor the league drives, and copied into the home
// or away block of the set-up record. Little-endian; the first 1712 bytes are
// what a peer receives.
//
//   0     int32 team id              4   int32 peer that built the record
//   8     uint16 -> block byte 1696  10  uint16 -> block byte 1698
//   12    uint16 refusal value        14  2 bytes not written
//   16    1696 bytes laid out as a team block's bytes 0..1695
//         (options, texts, lines, 20 player entries, the two packed words)
//   1712  40 bytes never written nor sent

#include <cstddef>
#include <cstdint>

#include "cmn/ai/game_setup.h"
#include "cmn/gameinterface/game_executor.h"

constexpr int NETTEAM_RECORD_BYTES = 1752;
constexpr int NETTEAM_SENT_BYTES = 1712;
constexpr int NETTEAM_BLOCK_BYTES = offsetof(GameSetupTeam, reserved1696);

struct NetTeamRecord {
  int32_t teamId;
  int32_t peer;
  uint16_t value1696;
  uint16_t value1698;
  uint16_t refusal;
  uint8_t unused14[2];
  uint8_t team[NETTEAM_BLOCK_BYTES];
  uint8_t unsent[NETTEAM_RECORD_BYTES - NETTEAM_SENT_BYTES];
};
static_assert(sizeof(NetTeamRecord) == NETTEAM_RECORD_BYTES);
static_assert(offsetof(NetTeamRecord, team) == 16);
static_assert(offsetof(NetTeamRecord, unsent) == NETTEAM_SENT_BYTES);
// The team texts at record bytes 36, 64, 72 and 94; lines from 116; players from 184.
static_assert(offsetof(NetTeamRecord, team) + offsetof(GameSetupTeam, fullName) == 36);
static_assert(offsetof(NetTeamRecord, team) + offsetof(GameSetupTeam, abbreviation) == 64);
static_assert(offsetof(NetTeamRecord, team) + offsetof(GameSetupTeam, name) == 72);
static_assert(offsetof(NetTeamRecord, team) + offsetof(GameSetupTeam, secondName) == 94);
static_assert(offsetof(NetTeamRecord, team) + offsetof(GameSetupTeam, lines) == 116);
static_assert(offsetof(NetTeamRecord, team) + offsetof(GameSetupTeam, players) == 184);
static_assert(offsetof(NetTeamRecord, team) + offsetof(GameSetupTeam, lineWordB) == 1704);
static_assert(offsetof(NetTeamRecord, team) + offsetof(GameSetupTeam, lineWordA) == 1708);

// The visitor that the league's team enumeration (League::LoadTeamIntoGame,
// side ignored) drives: every write lands at its place in the record, cut to
// the field's width; kinds that have no place in a team record (the team
// settings word, the team choice byte, the executor's own value) are not
// stored. Reads answer 0. MarkDuplicateNames is the finish.
class TeamRecordSetter final : public IGameTeams {
 public:
  explicit TeamRecordSetter(NetTeamRecord* record) : record(record) {}

  int32_t GetTeamOption(int, int) override { return 0; }
  void SetTeamOption(int team, int kind, int32_t value) override;
  int32_t GetLineOption(int, int) override { return 0; }
  void SetLineOption(int team, int kind, int32_t value) override;
  const char* GetTeamText(int, int) override { return ""; }
  void SetTeamText(int team, int kind, const char* text) override;
  int32_t GetPlayerOption(int, int, int) override { return 0; }
  void SetPlayerOption(int team, int kind, int player, int32_t value) override;
  const char* GetPlayerText(int, int, int) override { return ""; }
  void SetPlayerText(int team, int which, int player, const char* text) override;
  int32_t GetPlayerRating(int, int, int) override { return 0; }
  void SetPlayerRating(int team, int kind, int player, int32_t value) override;
  int32_t GetPlayerTrait(int, int, int) override { return 0; }
  void SetPlayerTrait(int team, int kind, int player, int32_t value) override;
  int32_t GetLineSlot(int, int, int, int) override { return 0; }
  void SetLineSlot(int list, int team, int group, int position, int32_t value) override;
  void MarkDuplicateNames(int team) override;

 private:
  uint8_t* entry(int player);
  NetTeamRecord* record;
};

// Clears out, drives the visitor through the current league's
// LoadTeamIntoGame for teamId, then stores peer and zeroes the three 16-bit
// values. Without a loaded league or an executor, out keeps what it held and
// false comes back.
bool NetSetup_BuildTeamRecord(int32_t teamId, int32_t peer, NetTeamRecord* out);
// skip when set, else the build's answer.
bool NetSetup_BuildTeamRecordUnlessSkipped(int32_t teamId, int32_t peer, NetTeamRecord* out, bool skip);

// Copies a team record into side 0 (home) or 1 (away) of the set-up record:
// the team id byte, the block's team data, players and packed words, the
// three 16-bit values, and the side's jersey (reversed when the executor's
// team option 10 of side 0 is 1, which also exchanges the block's words at 12
// and 16). Answers whether the block is accepted: in game types 1..8 only a
// record whose refusal value is 0. A side other than 0 or 1 changes nothing
// and answers false.
bool NetSetup_FillTeamBlock(GameData* record, int side, const NetTeamRecord* team);
