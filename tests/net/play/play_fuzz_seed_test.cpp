// The seeds of the team-block and bundle fuzz targets: a team record the
// league builds and a bundle of created files, made by their writers.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "cmn/gameinterface/executor_manager.h"
#include "cmn/leaguelogic/roster_fixture.h"
#include "file_fixture.h"
#include "fuzz_seed.h"
#include "net/play/data_cache.h"
#include "net/play/team_record.h"

namespace {

// Cache and executor manager are created by the test but live outside the fixture, so TearDown
// drops both before the roster fixture takes down its own state.
class PlayFuzzSeeds : public RosterFixtureTest {
 protected:
  void TearDown() override {
    NetDataCache::Shutdown();
    CGameExecutorManager::DestroyInstance();
    RosterFixtureTest::TearDown();
  }
};

TEST_F(PlayFuzzSeeds, AreWhatTheTeamRecordAndBundleWritersMake) {
  WriteTeam(ValidTeam(), 0);
  ASSERT_TRUE(CGameExecutorManager::CreateInstance());
  CGameExecutorManager::Get()->CreateExecutor(GAMEEXEC_MATCH);
  NetTeamRecord record;
  ASSERT_TRUE(NetSetup_BuildTeamRecord(0, 2, &record));
  const uint8_t* bytes = reinterpret_cast<const uint8_t*>(&record);
  // The lowest bit of the selector is the side and the game type starts at bit 1: 1 | 3 << 1 is 7,
  // the away side with type 3.
  for (uint8_t selector : {uint8_t(0), uint8_t(1 | 3 << 1)}) {
    std::vector<uint8_t> input{selector};
    // Only the NETTEAM_SENT_BYTES that travel are part of the seed, not the whole record.
    input.insert(input.end(), bytes, bytes + NETTEAM_SENT_BYTES);
    ExpectFuzzSeed("team_block", selector ? "away_game_type_3.bin" : "home_game_type_0.bin", input);
  }

  NetDataCache* cache = NetDataCache::Get();
  ASSERT_NE(cache, nullptr);
  // Different lengths and pattern numbers keep the three files apart in the bundle.
  const std::vector<uint8_t> team = patternBytes(200, 1), player0 = patternBytes(90, 2), player1 = patternBytes(33, 3);
  CreatedDataRequestList list{};
  list.teamIds[3] = cache->StoreFile(team.data(), 200, NETDATA_KIND_TEAM);
  list.n = 2;
  list.playerIds[0] = cache->StoreFile(player0.data(), 90, NETDATA_KIND_PLAYER);
  list.playerIds[1] = cache->StoreFile(player1.data(), 33, NETDATA_KIND_PLAYER);
  std::vector<uint8_t> bundle;
  // 84 bytes is the size of a bundle without files, as the empty list below shows, so anything
  // above it is file data.
  ASSERT_GT(NetSetup_BuildCreatedDataBundle(&list, &bundle), 84);
  ExpectFuzzSeed("bundle", "team_and_two_players.bin", bundle);
  CreatedDataRequestList empty{};
  // The vector still holds the first bundle here; the builder has to replace its contents, not
  // append.
  ASSERT_EQ(NetSetup_BuildCreatedDataBundle(&empty, &bundle), 84);
  ExpectFuzzSeed("bundle", "empty.bin", bundle);
}

}  // namespace
