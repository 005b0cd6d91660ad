// Any bytes as each of the nine league tuning texts in turn, read over the
// built-in defaults (the sanitizers watch every table's bounds); the
// draft-pick chance must then still divide 100 into a usable modulus.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "cmn/leaguelogic/league_tuning_readers.h"
#include "cmn/leaguelogic/league_tuning_tables.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  LeagueTuning_ResetTrading();
  LeagueTuning_ResetRatingTables();
  LeagueTuning_ResetFranchiseTables();
  LeagueTuning_LoadTradingText(text);
  LeagueTuning_LoadUpgradeEffectsText(text);
  LeagueTuning_LoadMoraleModelText(text);
  LeagueTuning_LoadGMContractLogicText(text);
  LeagueTuning_LoadDayEffectText(text);
  LeagueTuning_LoadAttendanceText(text);
  GMBrain::LoadAccomplishmentsText(text);
  GMBrain::LoadTVContractText(text);
  LeagueTuning_LoadRookiesText(text);
  const int32_t chance = LeagueTuning_Trading().draftPickChances;
  if (chance < 1 || chance > 100 || 100 / chance == 0) std::abort();
  return 0;
}
