// The network proxy mirrors accepted changes to a second executor over a
// loopback comm object and refuses events whose indexes or lengths are out of range.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "cmn/ai/game_setup.h"
#include "cmn/gameinterface/executor_proxy.h"
#include "net/play/comm.h"
#include "net/play/message_port.h"
#include "platform/events/event_manager.h"
#include "platform/memory/memory.h"

namespace {

// Two of these make a loopback: what one sends on the executor port the other's link receives.
class LoopbackComm final : public CZYVComm {
 public:
  void Poll() override {}
  bool IsConnected() override { return true; }
  void GetMatchLink() override {}
  bool TestOnlineFlags(int) override { return false; }
  void OnTimeJump(int) override {}

  // The last link to open the port receives the messages, which lets a test put another proxy on
  // the same comm object.
  void OpenExecutorPort(CExecutorLink* opened) override { link = opened; }
  // Delivery is immediate: when a setter on one proxy returns, the peer has already applied the
  // change, so tests need no polling. Until both peer and link are set a block is counted but goes
  // nowhere.
  bool SendExecutorMessages(const uint8_t* block, int size) override {
    ++sends;
    if (peer && peer->link) peer->link->OnExecutorMessages(block, size);
    return true;
  }
  // Only counted. Nothing answers by itself; a test plays the peers by calling OnExecutorConfirmed
  // on the link.
  void RequestExecutorConfirm() override { ++confirmRequests; }
  void AdvanceSetupStage() override { ++stageAdvances; }
  bool MayChangeOtherTeam() override { return otherTeamUnlocked; }

  LoopbackComm* peer = nullptr;
  CExecutorLink* link = nullptr;
  int sends = 0;
  int confirmRequests = 0;
  int stageAdvances = 0;
  bool otherTeamUnlocked = false;
};

// An executor that only records the changes it is given.
class RecordingExecutor final : public CGameExecutor {
 public:
  void SetReady() override { log.push_back("SetReady"); }
  void ClearReady() override { log.push_back("ClearReady"); }
  void ResetSetup() override { log.push_back("ResetSetup"); }
  // These overrides do not call the base class, so the set-up block keeps its contents and the
  // inherited getters go on reading the old values.
  void SetRuleOption(int a, int32_t v) override { add("Rule", {a, v}); }
  void SetSlider(int a, int32_t v) override { add("Slider", {a, v}); }
  void SetTeamOption(int t, int k, int32_t v) override { add("TeamOption", {t, k, v}); }
  void SetLineOption(int t, int k, int32_t v) override { add("LineOption", {t, k, v}); }
  void SetTeamText(int t, int k, const char* text) override { add("TeamText", {t, k}, text); }
  void SetPlayerOption(int t, int k, int p, int32_t v) override { add("PlayerOption", {t, k, p, v}); }
  void SetPlayerText(int t, int w, int p, const char* text) override { add("PlayerText", {t, w, p}, text); }
  void SetPlayerRating(int t, int k, int p, int32_t v) override { add("Rating", {t, k, p, v}); }
  void SetPlayerTrait(int t, int k, int p, int32_t v) override { add("Trait", {t, k, p, v}); }
  void SetLineSlot(int l, int t, int g, int p, int32_t v) override { add("LineSlot", {l, t, g, p, v}); }
  void MarkDuplicateNames(int t) override { add("Duplicates", {t}); }
  void SessionNotify(int32_t a, int32_t b, int32_t c) override { add("Notify", {a, b, c}); }
  void SessionSignal(int32_t a, int32_t b, int32_t c) override { add("Signal", {a, b, c}); }

  std::vector<std::string> log;

 private:
  // Writes one line per call, the name followed by the numbers and any text in quotes:
  // SetTeamText(0, 0, "A") gives "TeamText 0 0 'A'". The expected strings in the tests must match
  // this form exactly.
  void add(const char* name, std::initializer_list<int32_t> values, const char* text = nullptr) {
    std::string entry = name;
    for (int32_t v : values) entry += " " + std::to_string(v);
    if (text) entry += std::string(" '") + text + "'";
    log.push_back(entry);
  }
};

class Proxy : public ::testing::Test {
 protected:
  void SetUp() override {
    // Both sides run in one process and share this block, so it cannot show which executor made a
    // change. That is why the tests compare the recorders' logs.
    std::memset(&g_GameSetup, 0, sizeof(g_GameSetup));
    localComm.peer = &remoteComm;
    remoteComm.peer = &localComm;
  }
  LoopbackComm localComm;
  LoopbackComm remoteComm;
  RecordingExecutor localExecutor;
  RecordingExecutor remoteExecutor;
  // Declared after the comm objects and executors because it takes their addresses, and members
  // are built in order of declaration and destroyed in reverse.
  CGameExecutorProxy local{&localExecutor, &localComm, 0};
  CGameExecutorProxy remote{&remoteExecutor, &remoteComm, 1};
};

TEST_F(Proxy, EveryChangeReachesTheSecondExecutorAsIt) {
  const std::string longName(40, 'q');
  // The expected text is what the peer logs, which can differ from the local call:
  // SetTeamOption(7, 0, 9) arrives for team 0. Rule and slider values arrive as 0 because the
  // proxy reads them back after applying them, and the local recorder has stored nothing.
  struct Change {
    std::function<void()> make;
    std::string mirrored;
  };
  // The recording executor stores nothing, so the texts come back empty from
  // the wrapped getters; those two go through a real executor below.
  const std::vector<Change> changes = {
      {[&] { local.SetRuleOption(3, 2); }, "Rule 3 0"},
      {[&] { local.SetSlider(30, 6); }, "Slider 30 0"},
      {[&] { local.SetTeamOption(0, 2, 123456); }, "TeamOption 0 2 123456"},
      {[&] { local.SetTeamOption(7, 0, 9); }, "TeamOption 0 0 9"},
      {[&] { local.SetLineOption(0, 19, 5); }, "LineOption 0 19 5"},
      {[&] { local.SetPlayerOption(0, 17, 19, 1); }, "PlayerOption 0 17 19 1"},
      {[&] { local.SetPlayerRating(0, 26, 3, 2); }, "Rating 0 26 3 2"},
      {[&] { local.SetPlayerTrait(0, 25, 4, -5); }, "Trait 0 25 4 -5"},
      {[&] { local.SetLineSlot(LINESLOT_FORWARDS, 0, 3, 2, 17); }, "LineSlot 0 0 3 2 17"},
      {[&] { local.SetLineSlot(LINESLOT_UNITS_OF_3, 0, 1, 2, 4); }, "LineSlot 5 0 1 2 4"},
      {[&] { local.SetLineSlot(LINESLOT_GOALIES, 0, 0, 1, 18); }, "LineSlot 6 0 0 1 18"},
      {[&] { local.SetLineSlot(LINESLOT_LIST_OF_5, 0, 0, 4, 8); }, "LineSlot 9 0 0 4 8"},
      {[&] { local.MarkDuplicateNames(0); }, "Duplicates 0"},
      {[&] { local.SessionNotify(0, 2, 3); }, "Notify 0 2 3"},
      {[&] { local.SessionSignal(1, 2, 3); }, "Signal 1 2 3"}};
  for (const Change& change : changes) {
    SCOPED_TRACE(change.mirrored);
    localExecutor.log.clear();
    remoteExecutor.log.clear();
    change.make();
    // The size checks are assertions because log[0] below would be read from an empty vector if
    // nothing had arrived.
    ASSERT_EQ(localExecutor.log.size(), 1u) << "applied locally first";
    ASSERT_EQ(remoteExecutor.log.size(), 1u);
    EXPECT_EQ(remoteExecutor.log[0], change.mirrored);
  }
}

TEST_F(Proxy, TextsAndStoredValuesReachThePeerAsTheFieldHoldsThem) {
  // A real executor stores each change, so what the proxy reads back is the stored form: 40
  // characters become 27 and slider 15 becomes 7, while rule value 15 fits its four bits and is
  // sent unchanged.
  CGameExecutor realExecutor;
  CGameExecutorProxy sender(&realExecutor, &localComm, 0);  // takes over the local port
  sender.SetTeamText(0, 0, std::string(40, 'q').c_str());
  sender.SetPlayerText(0, 1, 19, "Lindqvist");
  sender.SetSlider(4, 15);
  sender.SetRuleOption(1, 15);
  const std::vector<std::string> expected = {"TeamText 0 0 '" + std::string(27, 'q') + "'",
                                             "PlayerText 0 1 19 'Lindqvist'", "Slider 4 7", "Rule 1 15"};
  EXPECT_EQ(remoteExecutor.log, expected);
}

TEST_F(Proxy, TheOtherTeamChangesOnlyWhenTheSessionAllows) {
  local.SetTeamOption(1, 2, 5);
  local.SetPlayerText(1, 0, 0, "Erik");
  local.MarkDuplicateNames(1);
  // A refused change is not applied locally either; otherwise the two sides would drift apart.
  EXPECT_TRUE(localExecutor.log.empty());
  EXPECT_TRUE(remoteExecutor.log.empty());
  EXPECT_EQ(localComm.sends, 0);
  localComm.otherTeamUnlocked = true;
  local.SetTeamOption(1, 2, 5);
  EXPECT_EQ(localExecutor.log, std::vector<std::string>{"TeamOption 1 2 5"});
  EXPECT_EQ(remoteExecutor.log, std::vector<std::string>{"TeamOption 1 2 5"});
}

TEST_F(Proxy, TheSessionHookSkipsEventsAboutTheLocalTeam) {
  // The same event with first value 0 gets through in the table test above, and so does
  // SessionSignal with 1, so this filter concerns only SessionNotify.
  local.SessionNotify(1, 0, 0);  // the remote proxy's local team is 1
  EXPECT_TRUE(remoteExecutor.log.empty());
}

// Builds an event as it looks after parsing. Without a text the string count is left alone, which
// is what the "team text missing" case needs. The values must fit the event's fixed array, as
// nothing checks that here.
NetMessage message(uint8_t kind, std::initializer_list<int32_t> values, const char* text = nullptr) {
  NetMessage m;
  m.kind = kind;
  for (int32_t v : values) m.values[m.count++] = v;
  if (text) m.strings[m.stringCount++] = text;
  return m;
}

TEST_F(Proxy, ReceivedEventsOutOfRangeAreRefused) {
  const std::string team0Long(28, 'x');    // full name holds 27 characters
  const std::string player0Long(16, 'y');  // names hold 15
  // Values come in the order team, group or kind, position, value, but lists with a single group
  // leave the group out: kind 9 carries four numbers, kinds 15 and 17 only three. Most cases are
  // one step past a limit, and the last few break the number of values or strings that a kind must
  // have.
  const std::vector<std::pair<std::string, NetMessage>> refused = {
      {"rule type 13", message(0, {13, 1})},
      {"slider 31", message(1, {31, 1})},
      {"team 2", message(2, {2, 0, 1})},
      {"team option 15", message(2, {0, 15, 1})},
      {"line option 20", message(3, {0, 20, 1})},
      {"team text kind 4", message(4, {0, 4}, "A")},
      {"team text too long", message(4, {0, 0}, team0Long.c_str())},
      {"team text missing", message(4, {0, 0})},
      {"player 20", message(5, {0, 0, 20, 1})},
      {"player option 18", message(5, {0, 18, 0, 1})},
      {"player text which 2", message(6, {0, 2, 0}, "A")},
      {"player text too long", message(6, {0, 0, 0}, player0Long.c_str())},
      {"rating 27", message(7, {1, 27, 0, 1})},
      {"trait 26", message(8, {1, 26, 0, 1})},
      {"trait player -1", message(8, {1, 0, -1, 1})},
      {"forward line 4", message(9, {0, 4, 0, 1})},
      {"defence position 2", message(10, {0, 0, 2, 1})},
      {"goalie position 2", message(15, {0, 2, 1})},
      {"list of 9 position 9", message(17, {0, 9, 1})},
      {"duplicates team 3", message(19, {3})},
      {"too few values", message(2, {0, 1})},
      {"too many values", message(19, {0, 1})},
      {"unknown kind", message(22, {0})},
      {"text where none belongs", message(2, {0, 0, 1}, "A")}};
  for (const auto& [name, event] : refused) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(remote.ApplyEvent(event));
  }
  EXPECT_TRUE(remoteExecutor.log.empty());
  // The same route accepts the edges of every range.
  EXPECT_TRUE(remote.ApplyEvent(message(4, {1, 0}, std::string(27, 'x').c_str())));
  // Position 8 is the last of nine, next to the refused 9 above.
  EXPECT_TRUE(remote.ApplyEvent(message(17, {1, 8, 3})));
  EXPECT_TRUE(remote.ApplyEvent(message(8, {1, 25, 19, 3})));
  EXPECT_EQ(remoteExecutor.log.size(), 3u);
}

TEST_F(Proxy, AMalformedBlockIsDroppedWhole) {
  // A good message followed by one whose string runs past the block.
  const uint8_t block[] = {19, 1, 0, 0, 4, 2, 0, 0, 1, 'A', 'B'};
  // A message here is kind, value count, values, string count: 19, 1, 0, 0 is kind 19 with the
  // value 0 and no strings. The second announces one string that the block ends before completing.
  // The valid first message must not take effect either, so the whole block has to be checked
  // before anything is applied.
  remoteComm.link->OnExecutorMessages(block, sizeof(block));
  EXPECT_TRUE(remoteExecutor.log.empty());
  const uint8_t good[] = {19, 1, 0, 0, 19, 1, 1, 0};
  remoteComm.link->OnExecutorMessages(good, sizeof(good));
  EXPECT_EQ(remoteExecutor.log, (std::vector<std::string>{"Duplicates 0", "Duplicates 1"}));
}

// At file scope because the handler is a plain function and has no object to write to; the test
// clears it before use.
std::vector<int> confirmEvents;
void recordConfirm(EventNode* event) { confirmEvents.push_back(event->type); }

TEST_F(Proxy, ReadyAndResetWaitForThePeersConfirmation) {
  ASSERT_TRUE(CNSMem::Init());
  CNSMem::Get(0);
  EVMGR_create();
  EVMGR_get()->AddHandler(recordConfirm, 0);
  confirmEvents.clear();

  local.SetReady();
  EXPECT_EQ(local.Pending(), EXECPENDING_READY);
  EXPECT_EQ(localComm.confirmRequests, 1);
  EXPECT_TRUE(localExecutor.log.empty()) << "not ready before the peers confirm";
  // Code 3 completes whatever is pending: here it passes SetReady on to the wrapped executor, and
  // further down it finishes the reset.
  localComm.link->OnExecutorConfirmed(3);
  EXPECT_EQ(localExecutor.log, std::vector<std::string>{"SetReady"});
  EXPECT_EQ(local.Pending(), EXECPENDING_NONE);

  local.ResetSetup();
  EXPECT_EQ(local.Pending(), EXECPENDING_RESET);
  localComm.link->OnExecutorConfirmed(7);  // unknown code: still waiting
  EXPECT_EQ(local.Pending(), EXECPENDING_RESET);
  localComm.link->OnExecutorConfirmed(3);
  // The reset's confirmation arrives as an event, which handlers see only once the queue is
  // processed. This is the only such call, so the single 103 also shows that the ready step raised
  // no event for this handler.
  EVMGR_processall();
  EXPECT_EQ(confirmEvents, std::vector<int>{103});

  // Clearing takes another route: it advances the session stage and is completed by code 2 instead
  // of 3.
  local.ClearReady();
  EXPECT_EQ(localComm.stageAdvances, 1);
  localComm.link->OnExecutorConfirmed(2);
  EXPECT_EQ(localExecutor.log.back(), "ClearReady");
  EXPECT_EQ(local.Pending(), EXECPENDING_NONE);
  EVMGR_destroy();
}

}  // namespace
