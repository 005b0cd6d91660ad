// The seeds of the executor-message fuzz target are what a proxy sends for a
// few set-up changes, collected into one block as a link delivers them.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "cmn/ai/game_setup.h"
#include "cmn/gameinterface/executor_proxy.h"
#include "fuzz_seed.h"
#include "net/play/comm.h"

namespace {

// A comm object that stores what a proxy would send instead of sending it. BlockFor runs a few
// setters through a proxy wired to it and returns the gathered bytes, and each ExpectFuzzSeed call
// hands one such block over together with the seed's file name. The order of the setters is the
// order of the bytes, so adding, dropping or moving a call changes the seed.
class CollectingComm final : public CZYVComm {
 public:
  void Poll() override {}
  bool IsConnected() override { return true; }
  void GetMatchLink() override {}
  bool TestOnlineFlags(int) override { return false; }
  void OnTimeJump(int) override {}
  bool SendExecutorMessages(const uint8_t* block, int size) override {
    sent.insert(sent.end(), block, block + size);
    return true;
  }
  // The proxy is built for team 0 but some changes below are for team 1, which it would drop
  // without sending if this said false.
  bool MayChangeOtherTeam() override { return true; }

  std::vector<uint8_t> sent;
};

std::vector<uint8_t> BlockFor(const std::function<void(CGameExecutorProxy&)>& changes) {
  // The proxy sends some values as read back from this global block, so leftovers from an earlier
  // test could change the bytes.
  std::memset(&g_GameSetup, 0, sizeof(g_GameSetup));
  CGameExecutor executor;
  CollectingComm comm;
  CGameExecutorProxy proxy(&executor, &comm, 0);
  changes(proxy);
  return comm.sent;
}

}  // namespace

TEST(ExecutorFuzzSeeds, AreWhatTheProxySends) {
  ExpectFuzzSeed("executor_messages", "rules_sliders_team.bin", BlockFor([](CGameExecutorProxy& proxy) {
                   proxy.SetRuleOption(3, 1);
                   proxy.SetSlider(30, 6);
                   proxy.SetTeamOption(0, 2, 123456);
                   proxy.SetLineOption(1, 19, 5);
                   proxy.SessionNotify(0, 2, 3);
                 }));
  ExpectFuzzSeed("executor_messages", "player_values.bin", BlockFor([](CGameExecutorProxy& proxy) {
                   proxy.SetPlayerOption(0, 17, 19, 1);
                   proxy.SetPlayerRating(1, 26, 3, 80);
                   proxy.SetPlayerTrait(0, 25, 4, 2);
                   proxy.MarkDuplicateNames(1);
                 }));
  ExpectFuzzSeed("executor_messages", "texts_and_line_slots.bin", BlockFor([](CGameExecutorProxy& proxy) {
                   proxy.SetTeamText(0, 0, "Harbour City");
                   proxy.SetPlayerText(1, 0, 2, "Okonkwo");
                   proxy.SetLineSlot(LINESLOT_FORWARDS, 0, 3, 2, 17);
                   proxy.SetLineSlot(LINESLOT_GOALIES, 1, 0, 1, 18);
                 }));
}
