// The set-up host against a scripted joiner over the in-process session: the
// record on a join request, change requests applied in range with the
// joiner's peer number and told back as typed messages, the ready signals
// around the start and the hand-shake, and the abort when the host leaves.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "net/play/comm.h"
#include "net/play/con_client.h"
#include "net/play/setup_host.h"
#include "net/play/setup_record.h"
#include "nil_test_session.h"
#include "platform/files/pack.h"

namespace {

// The session needs an event handler, but these tests look at the messages the host sends and
// ignore the events.
void noEvent(const char*) {}

TEST(SetupHost, RequestsInRangeAreValid) {
  struct Row {
    int32_t request[4];
    bool valid;
  };
  // A row is a change type and its three arguments, many of them in pairs around a limit: type 4
  // takes 13 but not 14, type 6 takes 30 but not 31, type 5 takes 5 but not 6. Only the type is
  // printed on a failure.
  const Row rows[] = {{{0, 12, 0, 0}, true},   {{0, -1, 0, 0}, false}, {{1, 255, 0, 0}, false},
                      {{3, 3, 0, 0}, true},    {{3, 4, 0, 0}, false},  {{4, 13, 15, 0}, true},
                      {{4, 14, 0, 0}, false},  {{6, 30, 15, 0}, true}, {{6, 31, 0, 0}, false},
                      {{9, 1, 5, 5}, true},    {{9, 2, 0, 0}, false},  {{10, 0, 6, 0}, false},
                      {{12, 0, 0, 0}, false},  {{14, 0, 0, 0}, false}, {{-1, 0, 0, 0}, false},
                      {{5, 5, -15, 15}, true}, {{5, 6, 0, 0}, false}};
  for (const Row& row : rows) EXPECT_EQ(SETUPHOST_ValidRequest(row.request), row.valid) << row.request[0];
}

// Fixture that plays the joiner. deliver() puts a message into the in-process session and polls
// the host, which may change the block and answer; the answers are read from what the session
// recorded as sent. Each object is built on the ones before it, so TearDown takes them down in
// reverse, the host first.
class SetupHostSession : public ::testing::Test {
 protected:
  void SetUp() override {
    session = std::make_unique<NilTestSession>(2);
    comm = std::make_unique<CZYVComm>(COMM_HOSTING, nullptr, nullptr, new CZYVHostingPart(&session->session));
    block = std::make_unique<GameSetupBlock>();
    ASSERT_TRUE(ConClient::Create(CONCLIENT_LOCAL, block.get(), nullptr, noEvent));
    host = std::make_unique<CSetupHost>(comm.get(), block.get());
    ASSERT_TRUE(host->Valid());
  }
  void TearDown() override {
    host.reset();
    ConClient::Destroy();
    comm.reset();
    session.reset();
  }
  void deliver(int32_t type, std::vector<int32_t> values = {}) {
    // The length is four bytes for each value given, so a test makes a short request simply by
    // listing fewer values.
    session->Deliver(CONCLIENT_SETUP_CHANNEL, 1, session->address(0), type, values.data(),
                     static_cast<int32_t>(4 * values.size()));
    host->Poll();
  }
  // What the host sent since the last call: channel * 100 + type.
  std::vector<int> taken() {
    std::vector<int> kinds;
    // next lives in the fixture, so each call starts after the messages already seen. Type 7 on
    // channel 3 comes out as 307.
    for (; next < session->sent[1].size(); ++next)
      kinds.push_back(session->sent[1][next].channel * 100 + session->sent[1][next].type);
    return kinds;
  }
  GameData unpackRecord(const std::string& bytes) {
    GameData record{};
    size_t consumed = 0;
    // The record is sent packed and has to unpack to exactly one GameData, no more and no less.
    EXPECT_EQ(LZPACK_unpack(bytes.data(), bytes.size(), &consumed, &record, sizeof record), sizeof record);
    return record;
  }

  std::unique_ptr<NilTestSession> session;
  std::unique_ptr<CZYVComm> comm;
  std::unique_ptr<GameSetupBlock> block;
  std::unique_ptr<CSetupHost> host;
  size_t next = 0;
};

TEST_F(SetupHostSession, AnswersTheJoinAndAppliesRequestsWithTheJoinersPeer) {
  block->data.rulesWord = 0x40;
  deliver(0);
  ASSERT_EQ(taken(), std::vector<int>{200});
  const GameData record = unpackRecord(session->sent[1].back().bytes);
  // The copy sent carries the joiner's peer number, while the host's own block keeps the host's.
  EXPECT_EQ(record.localPlayerId, SETUPHOST_JOINER_PEER);
  EXPECT_EQ(record.rulesWord, 0x40u);
  EXPECT_EQ(block->data.localPlayerId, SETUPHOST_PEER);
  deliver(3, {SETUPCHANGE_LEVEL, 2, 0, 0});
  EXPECT_EQ(block->data.rulesWord & 3, 2u);
  // A level change fires two events, and the joiner is told of it in two messages.
  EXPECT_EQ(taken(), (std::vector<int>{300, 307}));
  int32_t level;
  // Entry 0 is the record from the join, so entry 1 is the 300 message, with the level after its
  // first four bytes. memcpy is used because the bytes of a string need not be aligned for an int.
  std::memcpy(&level, session->sent[1][1].bytes.data() + 4, 4);
  EXPECT_EQ(level, 2);
  deliver(3, {SETUPCHANGE_LEVEL, 9, 0, 0});
  // Two values are 8 bytes, less than the four a request has; level 1 would be in range, so only
  // the length can stop it.
  deliver(3, {SETUPCHANGE_LEVEL, 1});
  EXPECT_TRUE(taken().empty()) << "out of range, and short";
  EXPECT_EQ(block->data.rulesWord & 3, 2u);
  deliver(3, {SETUPCHANGE_ASSIGN_CONTROLLER, 1, 2, 0});
  EXPECT_EQ(taken(), std::vector<int>{303});
  // A slot takes its owner from the local player id, which in this block is the host's. The
  // request has to be applied under the joiner's number, and the host's must be in place again
  // afterwards.
  int owners = 0;
  for (uint8_t owner : block->data.slotOwners) owners += owner == SETUPHOST_JOINER_PEER ? 1 : 0;
  EXPECT_EQ(owners, 1) << "the joiner's peer number owns the slot";
  EXPECT_EQ(block->data.localPlayerId, SETUPHOST_PEER);
}

TEST_F(SetupHostSession, SendsTheReadySignalsAroundTheStartAndLaunches) {
  deliver(0);
  deliver(0);
  host->Start();
  host->Poll();
  deliver(1);
  deliver(0);
  deliver(0);
  EXPECT_EQ(host->State(), CSetupHost::kHandshake);
  deliver(0);
  // Nothing was taken before this, so the list is the whole exchange in order, from the first
  // record to the last signal.
  EXPECT_EQ(taken(), (std::vector<int>{200, 304, 305, 200, 200, 200, 306}));
  // The sixth message, the last of the three on channel 2 after the start, is sent even when it
  // has nothing to carry.
  EXPECT_TRUE(session->sent[1][5].bytes.empty()) << "no bundle";
  EXPECT_EQ(host->State(), CSetupHost::kLaunched);
  EXPECT_NE(comm->MatchLink(), nullptr);
  // Leaving is announced to the joiner even after the launch.
  host->Leave();
  EXPECT_EQ(taken(), std::vector<int>{314});
}

TEST_F(SetupHostSession, SuppliesTheTeamRecordOfASide) {
  // Only side 1 is given an id and a name, so an answer built from the other side would fail both
  // checks.
  block->data.teams[1].teamId = 17;
  std::strcpy(block->data.teams[1].fullName, "Far Side");
  deliver(6);
  ASSERT_EQ(taken(), std::vector<int>{200});
  NetTeamRecord record{};
  size_t consumed = 0;
  const std::string& bytes = session->sent[1].back().bytes;
  // Just the NETTEAM_SENT_BYTES are packed; the rest of the record keeps the zeros it was created
  // with.
  ASSERT_EQ(LZPACK_unpack(bytes.data(), bytes.size(), &consumed, &record, sizeof record),
            static_cast<uint32_t>(NETTEAM_SENT_BYTES));
  EXPECT_EQ(record.teamId, 17);
  // The team part of the record is raw bytes laid out as a GameSetupTeam, hence the cast.
  EXPECT_STREQ(reinterpret_cast<const GameSetupTeam*>(record.team)->fullName, "Far Side");
}

}  // namespace
