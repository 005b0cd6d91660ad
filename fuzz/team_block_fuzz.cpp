// A received team record (its 1712 sent bytes) filled into a team block and
// the team names normalised: texts without terminators, any refusal value and
// game type; nothing is read or written outside the record or the block.
// Input: one byte (bit 0 the side, bits 1-4 the game type), then the record.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "net/play/setup_record.h"
#include "net/play/team_record.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  static GameData record;
  NetTeamRecord team;
  std::memset(&team, 0, sizeof(team));
  const size_t taken = size - 1 < size_t(NETTEAM_SENT_BYTES) ? size - 1 : size_t(NETTEAM_SENT_BYTES);
  std::memcpy(&team, data + 1, taken);
  record.gameMode = uint8_t((data[0] >> 1) & 0xF);
  const bool accepted = NetSetup_FillTeamBlock(&record, data[0] & 1, &team);
  if (!accepted && team.refusal == 0) __builtin_trap();
  NetSetup_NormaliseTeamNames(&record);
  for (const GameSetupTeam& block : record.teams) {
    if (strnlen(block.fullName, sizeof(block.fullName)) == sizeof(block.fullName)) __builtin_trap();
    if (strnlen(block.abbreviation, sizeof(block.abbreviation)) == sizeof(block.abbreviation)) __builtin_trap();
    if (strnlen(block.name, sizeof(block.name)) == sizeof(block.name)) __builtin_trap();
  }
  return 0;
}
