// The nine league tuning texts of the default data read from "db/tuning.viv"
// by their readers, beside the floor: the same nine files tokenised by the
// parser alone, every key and value walked. Before timing, the readers'
// trading and accomplishment tables are checked against the built-in ones
// that the shipped texts restate, and the floor's token count is reported.
#include <benchmark/benchmark.h>

#include <cstring>

#include "cmn/db_/db_defaults.h"
#include "cmn/leaguelogic/league_tuning_readers.h"
#include "cmn/leaguelogic/league_tuning_tables.h"
#include "default_database.h"
#include "platform/text/parser.h"

namespace {

constexpr const char* FILES[] = {"tuneTrading.txt",       "tuneUpgradeEffects.txt",    "tunePlayerMoralModel.txt",
                                 "gm_contract_logic.txt", "tuneDayEffect.txt",         "tuneAttendance.txt",
                                 "tuneGMAccomplishments.txt", "tuneTVContract.txt",    "tuneRookies.txt"};

void readAll() {
  LeagueTuning_LoadTrading();
  LeagueTuning_LoadUpgradeEffects();
  LeagueTuning_LoadMoraleModel();
  LeagueTuning_LoadGMContractLogic();
  LeagueTuning_LoadDayEffect();
  LeagueTuning_LoadAttendance();
  GMBrain::LoadAccomplishments();
  GMBrain::LoadTVContract();
  LeagueTuning_LoadRookies();
}

int64_t tokeniseAll() {
  int64_t tokens = 0;
  for (const char* file : FILES) {
    Parser parser(DB_TUNING_ARCHIVE, file, 1, 1);
    while (parser.NextCommand()) {
      ++tokens;
      for (int i = parser.ArgCount(); i > 0; --i, ++tokens) benchmark::DoNotOptimize(parser.NextString());
    }
  }
  return tokens;
}

void BM_LeagueTuningReadNineFiles_Gelvaro(benchmark::State& state) {
  benchdb::database();
  LeagueTuning_ResetTrading();
  LeagueTuning_ResetFranchiseTables();
  readAll();
  const LeagueTradingTuning trading = LeagueTuning_DefaultTrading();
  const LeagueAccomplishments accomplishments = LeagueTuning_DefaultAccomplishments();
  if (std::memcmp(&trading, &LeagueTuning_Trading(), sizeof trading) != 0 ||
      std::memcmp(&accomplishments, &LeagueTuning_Accomplishments(), sizeof accomplishments) != 0) {
    state.SkipWithError("the shipped texts did not give the built-in tables");
    return;
  }
  for (auto _ : state) readAll();
  state.counters["tokens"] = double(tokeniseAll());
}
BENCHMARK(BM_LeagueTuningReadNineFiles_Gelvaro)->Unit(benchmark::kMicrosecond);

void BM_LeagueTuningTokeniseFloor(benchmark::State& state) {
  benchdb::database();
  const int64_t tokens = tokeniseAll();
  if (tokens == 0) {
    state.SkipWithError("no tuning text was read");
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(tokeniseAll());
  state.counters["tokens"] = double(tokens);
}
BENCHMARK(BM_LeagueTuningTokeniseFloor)->Unit(benchmark::kMicrosecond);

}  // namespace
