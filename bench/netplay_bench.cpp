// The set-up session's two costs. The network data cache's CRC over 1 MB, an
// absolute goal of 300 MB/s on one core (no packaged library runs this
// MSB-first CRC-32), its value checked against a bit-at-a-time division
// first. Building a team record of a default team through the league's team
// enumeration, goal under 1 ms, reported without a peer; the record is
// checked to name its team and a full roster.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "cmn/gameinterface/executor_manager.h"
#include "cmn/league/league_holder.h"
#include "default_database.h"
#include "net/play/data_cache.h"
#include "net/play/team_record.h"

namespace {

uint32_t bitwiseCrc(const std::vector<uint8_t>& bytes) {
  uint32_t reg = 0xFFFFFFFFu;
  for (uint8_t byte : bytes)
    for (int bit = 7; bit >= 0; --bit) {
      const uint32_t top = (reg >> 31) ^ ((byte >> bit) & 1u);
      reg <<= 1;
      if (top) reg ^= 0x04C11DB7u;
    }
  return ~reg;
}

void BM_NetDataCacheCrc_Gelvaro(benchmark::State& state) {
  std::vector<uint8_t> bytes(size_t(1) << 20);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 131 + (i >> 9));
  uint32_t value = NETDATA_Crc(bytes.data(), bytes.size());
  if (value != bitwiseCrc(bytes)) state.SkipWithError("the cache CRC differs from the bitwise division");
  for (auto _ : state) benchmark::DoNotOptimize(value = NETDATA_Crc(bytes.data(), bytes.size()));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes.size()));
}
BENCHMARK(BM_NetDataCacheCrc_Gelvaro);

void BM_TeamRecordBuild_Gelvaro(benchmark::State& state) {
  benchdb::database();
  dbManager* manager = dbManager::Get();
  if (!manager->IsOpen() && !manager->Open()) {
    state.SkipWithError("the default database did not open");
    return;
  }
  const bool ownHolder = League_CreateHolder();
  LeagueHolder* holder = League_GetCurrent();
  const bool ownLeague = holder->league == nullptr;
  if (ownLeague) League_Create(holder, LEAGUE_TYPE_CREATED_DATA);
  const bool ownManager = CGameExecutorManager::CreateInstance();
  CGameExecutorManager::Get()->CreateExecutor(GAMEEXEC_MATCH);
  NetTeamRecord record;
  constexpr int32_t kTeam = 3;
  if (!NetSetup_BuildTeamRecord(kTeam, 1, &record) || record.teamId != kTeam || record.team[20] == 0)
    state.SkipWithError("the team record does not name its team");
  for (auto _ : state) {
    NetSetup_BuildTeamRecord(kTeam, 1, &record);
    benchmark::DoNotOptimize(record);
  }
  if (ownManager) CGameExecutorManager::DestroyInstance();
  if (ownLeague) League_DestroyCurrent(holder);
  if (ownHolder) League_DestroyHolder();
}
BENCHMARK(BM_TeamRecordBuild_Gelvaro)->Unit(benchmark::kMicrosecond);

}  // namespace
