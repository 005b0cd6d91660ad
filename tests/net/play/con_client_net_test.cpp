// The set-up session's networked role against a scripted host over the
// in-process session: the walk from the join request to the launch with every
// send retried while the stream refuses, the typed messages by their table,
// the change requests by state, and hostile channel-2 and channel-3 input.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "captured_errors.h"
#include "net/play/comm.h"
#include "net/play/con_client.h"
#include "net/play/setup_record.h"
#include "net/play/sync/remote_input_peer.h"
#include "nil_test_session.h"
#include "platform/files/pack.h"
#include "platform/text/wordapi.h"
#include "word_source.h"
#include "word_table.h"

namespace {

// The session reports events through a plain function pointer, which cannot carry a context, so
// the names gather here at file scope. SetUp clears them for each test.
std::vector<std::string> events;
void recordEvent(const char* name) { events.emplace_back(name); }

// The host's machine as the joining session's stream sees it: paused, it
// takes nothing, so the one-message queues of the session's channels fill.
struct HostLine final : NILXPeer, NILXStreamListener {
  NILXStream* StreamOpened(NILXStream*, NILXStreamCreator*, NILAddress*) override { return nullptr; }
  void StreamClosed(NILXStream*, NILXStreamCreator*) override {}
  NILXStreamListener* Receiver() override { return this; }
  NILAddress* Address() override { return &address; }
  // With 1 the message stays in the line's queue and blocks the next send; with 0 it is taken at
  // once.
  int32_t OnData(NILXStreamReader*) override { return paused ? 1 : 0; }
  NILAddress address{"Host", 1};
  bool paused = false;
};

class ConClientNet : public ::testing::Test {
 protected:
  void SetUp() override {
    session = std::make_unique<NilTestSession>(2, 1);
    // Keeps the session's own peer, through which sends are logged, and adds the line as a second
    // one whose queue the tests can block.
    peers[0] = session->peer(1);
    peers[1] = &line;
    session->table.peers = peers;
    session->table.peerCount = 2;
    comm = std::make_unique<CZYVComm>(COMM_JOINED, &session->session, nullptr, nullptr);
    // ConClient::Create is not handed the comm object, so that has to be installed before the
    // session is created.
    CZYVComm::Install(comm.get());
    block = std::make_unique<GameSetupBlock>();
    events.clear();
    // The first byte is the creator's home team, 7, which a later test finds again in the announce
    // request.
    const uint8_t creator[] = {7, 9, 1, 0};
    ASSERT_TRUE(ConClient::Create(CONCLIENT_NETWORKED, block.get(), creator, recordEvent));
  }
  void TearDown() override {
    // The client goes first, then the installed pointer, then the comm object behind it. The peer
    // count drops back to 1 before the session is destroyed, so that its table no longer reaches
    // the line.
    ConClient::Destroy();
    CZYVComm::Install(nullptr);
    comm.reset();
    session->table.peerCount = 1;
    session.reset();
  }
  ConClient& client() { return *ConClient::Instance(); }

  // What the session sent the host on channel 2: types in order.
  std::vector<int32_t> sentTypes() {
    std::vector<int32_t> types;
    for (const NilTestSession::Sent& sent : session->sent[1])
      if (sent.channel == CONCLIENT_SETUP_CHANNEL) types.push_back(sent.type);
    return types;
  }
  // The host's line takes what waits for it.
  void drain() {
    NILXStream* stream = session->table.channels[CONCLIENT_SETUP_CHANNEL].stream;
    for (int i = 0; i < stream->ReaderCount(); ++i)
      if (stream->Reader(i)->Listener() == &line)
        for (NILXStreamReader* reader = stream->Reader(i); reader->HasMessage();) reader->Next();
  }
  // One poll with the line paused (the send is refused and nothing moves),
  // then one with the line taking it.
  void pollRefusedThenTaken() {
    const int32_t before = client().Substate();
    const size_t sent = sentTypes().size();
    line.paused = true;
    drain();
    session->Deliver(CONCLIENT_SETUP_CHANNEL, 1, session->address(0), 99, "x", 1);  // dropped: type 99
    client().Poll();
    client().Poll();
    EXPECT_EQ(client().Substate(), before + 1) << "the first send went";
    client().Poll();
    EXPECT_EQ(client().Substate(), before + 1) << "the queue is full: retried";
    line.paused = false;
    drain();
    EXPECT_EQ(sentTypes().size(), sent + 1);
  }

  // Packs a set-up record as the host sends it and delivers it with type 0. The two side flags, 5
  // and 6, differ on purpose, so that a swap shows in the result.
  void deliverRecord(uint8_t peerByte, uint8_t gameMode = 2) {
    GameData record{};
    record.localPlayerId = peerByte;
    record.networkSessionKind = gameMode;
    record.canSelectSide[0] = 5;
    record.canSelectSide[1] = 6;
    record.rulesWord = 0x1234;
    std::vector<uint8_t> packed(PACK_bound(sizeof record));
    packed.resize(static_cast<size_t>(LZPACK_writeheader(&record, sizeof record, packed.data())));
    session->Deliver(CONCLIENT_SETUP_CHANNEL, 1, session->address(0), 0, packed.data(),
                     static_cast<int32_t>(packed.size()));
  }
  // Sends the values as four-byte words. An empty list gives a message of length 0, which is what
  // the types without a body need.
  void typed(int32_t type, std::vector<int32_t> values = {}) {
    session->Deliver(CONCLIENT_TYPED_CHANNEL, 1, session->address(0), type, values.data(),
                     static_cast<int32_t>(4 * values.size()));
  }
  void typedBytes(int32_t type, const std::vector<uint8_t>& bytes) {
    session->Deliver(CONCLIENT_TYPED_CHANNEL, 1, session->address(0), type, bytes.data(),
                     static_cast<int32_t>(bytes.size()));
  }
  // Join request, record, events and the second empty message: idle.
  void join(uint8_t peerByte = 2) {
    client().Poll();
    deliverRecord(peerByte);
    client().Poll();
    client().Poll();
    client().Poll();
    ASSERT_EQ(client().State(), CONSTATE_IDLE);
  }

  std::unique_ptr<NilTestSession> session;
  NILXPeer* peers[2] = {};
  HostLine line;
  std::unique_ptr<CZYVComm> comm;
  std::unique_ptr<GameSetupBlock> block;
};

TEST_F(ConClientNet, WalksFromTheJoinToTheLaunchRetryingEachRefusedSend) {
  EXPECT_FALSE(ConClient::Create(CONCLIENT_NETWORKED, block.get(), nullptr, recordEvent)) << "a second session";
  EXPECT_EQ(client().State(), CONSTATE_JOINING);
  pollRefusedThenTaken();
  deliverRecord(2);
  client().Poll();
  EXPECT_EQ(client().Substate(), 2);
  EXPECT_EQ(client().LocalPeer(), 2);
  // The host's record says 5 for side 0 and 6 for side 1. A joined machine sees the sides the
  // other way round, so index 0 must now hold 6.
  EXPECT_EQ(block->data.canSelectSide[0], 6) << "the local-team flags swapped on the joined side";
  EXPECT_EQ(block->data.rulesWord, 0x1234u);
  client().Poll();
  EXPECT_EQ(client().Substate(), 3);
  client().Poll();
  EXPECT_EQ(client().State(), CONSTATE_IDLE);
  EXPECT_EQ(events, (std::vector<std::string>{"ReceivedGameSetup", "LevelChanged", "AIOptionsChanged",
                                              "ControlsChanged", "HomeTeamChanged", "AwayTeamChanged"}));
  // Type 4 is the host's call to start: it moves the idle session on, and the request that follows
  // is the single type 1 in the list of sent messages at the end.
  typed(4);
  client().Poll();
  client().Poll();
  EXPECT_EQ(client().State(), CONSTATE_START_REQUESTED);
  EXPECT_EQ(events.back(), "StartGame");
  pollRefusedThenTaken();
  typed(5);
  client().Poll();
  client().Poll();
  ASSERT_EQ(client().State(), CONSTATE_HANDSHAKE);
  client().Poll();
  // This second record deliberately carries peer byte 1 and mode 1. Neither may be taken over as
  // it stands: the block keeps local peer 2, and mode 1 turns into 2.
  deliverRecord(1, 1);
  client().Poll();
  EXPECT_EQ(client().Substate(), 2);
  EXPECT_EQ(block->data.localPlayerId, 2) << "the peer byte stays the local peer's";
  EXPECT_EQ(block->data.networkSessionKind, 2) << "mode 1 seen from a joined peer";
  EXPECT_EQ(block->data.floatOption, 1.0f);
  client().Poll();
  // The hand-shake goes on only when the host answers. Each of the two empty messages releases a
  // further step, and the session then waits at substate 6 for type 6.
  session->Deliver(CONCLIENT_SETUP_CHANNEL, 1, session->address(0), 0, nullptr, 0);
  client().Poll();
  client().Poll();
  session->Deliver(CONCLIENT_SETUP_CHANNEL, 1, session->address(0), 0, nullptr, 0);
  client().Poll();
  EXPECT_EQ(client().Substate(), 6);
  typed(6);
  client().Poll();
  client().Poll();
  ASSERT_EQ(client().State(), CONSTATE_LAUNCHING);
  // The launch poll both fires the event and sets up the match link on the comm object. The poll
  // after it must not launch again, hence the count of one.
  client().Poll();
  EXPECT_EQ(events.back(), "ExecuteGame");
  ASSERT_NE(comm->MatchLink(), nullptr);
  EXPECT_NE(dynamic_cast<CRemoteInputPeer*>(comm->MatchLink()), nullptr);
  client().Poll();
  EXPECT_EQ(std::count(events.begin(), events.end(), "ExecuteGame"), 1);
  // In order: the join request, the empty message before idle, the start request as type 1, and
  // three empty ones from the hand-shake.
  EXPECT_EQ(sentTypes(), (std::vector<int32_t>{0, 0, 1, 0, 0, 0}));
}

TEST_F(ConClientNet, ChangesAreRequestedOnlyWhenIdleAndSwallowedOnceClosed) {
  const int32_t args[3] = {2, 0, 0};
  join();
  const size_t before = sentTypes().size();
  ASSERT_TRUE(client().ChangeSetting(SETUPCHANGE_LEVEL, args));
  ASSERT_EQ(sentTypes().size(), before + 1);
  EXPECT_EQ(sentTypes().back(), 3);
  const std::string& request = session->sent[1].back().bytes;
  // A change request is four words: the kind of change and its three arguments.
  int32_t words[4];
  ASSERT_EQ(request.size(), sizeof words);
  std::memcpy(words, request.data(), sizeof words);
  EXPECT_EQ(std::vector<int32_t>(words, words + 4), (std::vector<int32_t>{SETUPCHANGE_LEVEL, 2, 0, 0}));
  EXPECT_EQ(block->data.rulesWord, 0x1234u) << "the host applies it, not the session";
  for (int32_t state : {CONSTATE_START_REQUESTED, CONSTATE_CLOSED, CONSTATE_ABORTING, CONSTATE_CHEATER}) {
    // A new session for each state, so that none starts from the state forced in the round before.
    ConClient::Destroy();
    ASSERT_TRUE(ConClient::Create(CONCLIENT_NETWORKED, block.get(), nullptr, recordEvent));
    client().SetState(state);
    const size_t sent = sentTypes().size();
    // Only the waiting state answers false. Closed, aborting and cheater answer true although
    // nothing is sent, so a caller cannot take true as proof that a request went out.
    EXPECT_EQ(client().ChangeSetting(SETUPCHANGE_LEVEL, args), state != CONSTATE_START_REQUESTED) << state;
    EXPECT_EQ(sentTypes().size(), sent) << state;
  }
}

TEST_F(ConClientNet, TypedTeamMessagesForAnotherPeerLeadByTheLocalTeamFlag) {
  struct Row {
    int type;
    uint8_t flag;
    int32_t team;
    int32_t state;
  };
  // For another peer without a team (-1), the session announces its own team only if the side's
  // flag is set, and otherwise stays idle. A real team, 12, leads to fetching its record. Type 10
  // changes no state even with a team.
  for (const Row row : {Row{1, 0, -1, CONSTATE_IDLE}, Row{1, 1, -1, CONSTATE_HOME_ANNOUNCE},
                        Row{2, 1, -1, CONSTATE_AWAY_ANNOUNCE}, Row{1, 0, 12, CONSTATE_HOME_FETCH},
                        Row{10, 0, 12, CONSTATE_IDLE}}) {
    SCOPED_TRACE(row.type * 100 + row.team);
    ConClient::Destroy();
    // The creator bytes are a temporary that is gone after this statement, yet the announce below
    // still sends team 7, so Create must have taken what it needs before it returns.
    ASSERT_TRUE(ConClient::Create(CONCLIENT_NETWORKED, block.get(), std::vector<uint8_t>{7, 9, 1, 1}.data(),
                                  recordEvent));
    join();
    // Type 1 uses flag 0 and type 2 uses flag 1; type 10 gives 9, which is out of range and falls
    // back to 0.
    block->data.canSelectSide[row.type - 1 < 2 ? row.type - 1 : 0] = row.flag;
    // The third word is the peer the message speaks of; 5 is not the local peer, which is 2.
    typed(row.type, {0, row.team, 5});
    client().Poll();
    EXPECT_EQ(client().State(), row.state);
    EXPECT_EQ(client().SlotType(row.type), CONCLIENT_NO_TYPE) << "consumed";
    // The announce is only sent by the next poll, and this one row is enough to check its
    // contents.
    if (row.state != CONSTATE_HOME_ANNOUNCE) continue;
    client().Poll();
    const std::string& request = session->sent[1].back().bytes;
    int32_t words[4];
    ASSERT_EQ(request.size(), sizeof words);
    std::memcpy(words, request.data(), sizeof words);
    // The 2 in third place is the local peer, as set by the record in join.
    EXPECT_EQ(std::vector<int32_t>(words, words + 4), (std::vector<int32_t>{0, 7, 2, 0})) << "the creator's home team";
  }
}

TEST_F(ConClientNet, TypedMessagesApplyByTheirTable) {
  join();
  // Every bit outside the low nibble is set, so a message that replaced the whole word would show:
  // only F0 turning into F2 is right.
  block->data.rulesWord = 0xFFFFFFF0u;
  typed(0, {0, 2, 0});
  client().Poll();
  EXPECT_EQ(block->data.rulesWord, 0xFFFFFFF2u) << "only bits 0-1";
  // There is one slot per type, so a second message of the same type before a poll overwrites the
  // first.
  typed(8, {77});
  typed(8, {78});
  client().Poll();
  EXPECT_EQ(block->data.rulesWord, 78u) << "the newer of two";
  std::vector<uint8_t> controls(40);
  // Byte i holds i + 1, so the first pad must read 1 and the last controller, byte 39, must read
  // 40. This checks both ends of the copied range.
  for (size_t i = 0; i < controls.size(); ++i) controls[i] = static_cast<uint8_t>(i + 1);
  typedBytes(3, controls);
  typed(7, {1, 2, 3, 4});
  typed(9, {5, 6});
  client().Poll();
  EXPECT_EQ(block->data.slotPads[0], 1);
  EXPECT_EQ(block->data.slotControllers[11], 40);
  EXPECT_EQ(block->data.sliders[3], 4u);
  EXPECT_EQ(block->data.teamSettings[1], 6u);
  EXPECT_EQ(std::vector<std::string>(events.end() - 3, events.end()),
            (std::vector<std::string>{"ControlsChanged", "AIOptionsChanged", "TeamRulesChanged"}));
  typed(14);
  client().Poll();
  client().Poll();
  EXPECT_EQ(client().State(), CONSTATE_CLOSED);
  EXPECT_EQ(events.back(), "AbortGame");
  // The closed state accepts no further change: type 15 neither moves it nor adds another event.
  typed(15);
  client().Poll();
  client().Poll();
  EXPECT_EQ(client().State(), CONSTATE_CLOSED) << "state 4 is final";
  EXPECT_EQ(events.back(), "AbortGame");
}

// Word table 0 as the data build packs "front.eng.words".
bool loadFrontWords() {
  std::vector<tools::Word> words;
  std::string error;
  if (!tools::readWordSource(std::filesystem::path(GELVARO_DATA_DIR) / "FE" / "local.viv" / "front.eng.words", words,
                             error, true))
    return false;
  WORDAPI_selectlanguage(0);
  const std::vector<uint8_t> packed = tools::packWords(tools::buildKeyedWords(words));
  return WORDAPI_readmember(0, 0, packed.data(), packed.size());
}

TEST_F(ConClientNet, TheGreetingGoesOnlyWithPeerByteOneAndOnlyWhenItsWordIsLoaded) {
  struct Row {
    uint8_t peerByte;
    bool words;
    int greetings;
  };
  for (const Row& row : {Row{1, true, 1}, Row{2, true, 0}, Row{1, false, 0}}) {
    // Clears the table on every round; otherwise the row without words would still find those of
    // the row before.
    WORDAPI_freetable(0);
    if (row.words) {
      ASSERT_TRUE(loadFrontWords());
    }
    const uint8_t peerByte = row.peerByte;
    ConClient::Destroy();
    // The new comm object is built before the assignment deletes the old one, so the old
    // connection must be closed first or both would use the session at once.
    comm->CloseSession();
    comm = std::make_unique<CZYVComm>(COMM_JOINED, &session->session, nullptr, nullptr);
    CZYVComm::Install(comm.get());
    // The greeting travels over the chat channel, so there must be a chat for it to go out on.
    ASSERT_TRUE(comm->CreateChat());
    ASSERT_TRUE(ConClient::Create(CONCLIENT_NETWORKED, block.get(), nullptr, recordEvent));
    // The log belongs to the shared session, so without this the greeting of an earlier row would
    // be counted again.
    session->sent[1].clear();
    join(peerByte);
    int greetings = 0;
    for (const NilTestSession::Sent& sent : session->sent[1]) {
      if (sent.channel != CNetChat::kChannel || sent.type != 2) continue;
      ++greetings;
      EXPECT_STREQ(sent.bytes.c_str(), "Welcome! The teams are set, have a good game.");
    }
    EXPECT_EQ(greetings, row.greetings) << int(peerByte) << " " << row.words;
  }
  WORDAPI_freetable(0);
}

TEST_F(ConClientNet, GameTypeTwoLeavesTheTeamBlockAloneForTheLocalPeer) {
  join();
  block->data.gameMode = 2;
  block->data.teams[0].teamId = 33;
  // The last word names the local peer, 2. In this game mode the offered team 4 must not replace
  // 33, but the event is still reported.
  typed(1, {0, 4, 2});
  client().Poll();
  EXPECT_EQ(block->data.teams[0].teamId, 33);
  EXPECT_EQ(events.back(), "HomeTeamChanged");
  EXPECT_EQ(client().State(), CONSTATE_IDLE);
}

TEST_F(ConClientNet, HostileMessagesAreDroppedAndTheSessionGoesOn) {
  ErrorCapture errors;
  // Sends the join request, so the session waits at substate 1 for a record. Every bad message
  // below must leave it there.
  client().Poll();
  struct Row {
    const char* name;
    int32_t type;
    std::vector<uint8_t> bytes;
  };
  GameData record{};
  // Well-formed packed blocks of the wrong unpacked size: 100 bytes here, and one byte more than
  // the record next.
  std::vector<uint8_t> packedShort(PACK_bound(100));
  packedShort.resize(static_cast<size_t>(LZPACK_writeheader(&record, 100, packedShort.data())));
  std::vector<uint8_t> packedLong(PACK_bound(sizeof record + 1));
  std::vector<uint8_t> source(sizeof record + 1);
  packedLong.resize(static_cast<size_t>(LZPACK_writeheader(source.data(), static_cast<int32_t>(source.size()),
                                                           packedLong.data())));
  std::vector<uint8_t> broken(PACK_bound(sizeof record));
  broken.resize(static_cast<size_t>(LZPACK_writeheader(&record, sizeof record, broken.data())));
  // The header still announces a full record, but the last three bytes of the data are gone.
  broken.resize(broken.size() - 3);
  for (const Row& row : {Row{"short record", 0, packedShort}, Row{"long record", 0, packedLong},
                         Row{"cut block", 0, broken}, Row{"not packed", 0, {1, 2, 3, 4, 5, 6}},
                         Row{"raw record of another length", 7, std::vector<uint8_t>(3711)}}) {
    SCOPED_TRACE(row.name);
    session->Deliver(CONCLIENT_SETUP_CHANNEL, 1, session->address(0), row.type, row.bytes.data(),
                     static_cast<int32_t>(row.bytes.size()));
    client().Poll();
    EXPECT_EQ(client().Substate(), 1);
  }
  for (int32_t type : {16, 200, -1}) typed(type, {1, 2, 3});
  // Known types with a wrong body size: type 8 takes one word, type 4 none, and type 3 forty
  // bytes. None of them may occupy its slot.
  typed(8, {1, 2});
  typed(4, {1});
  typed(3, {1});
  client().Poll();
  for (int type = 0; type < CONCLIENT_TYPED_SLOTS; ++type) EXPECT_EQ(client().SlotType(type), CONCLIENT_NO_TYPE);
  // A correct message that comes too early is kept rather than dropped. The record then brings its
  // own rules word, 0x1234, and the first poll in the idle state applies the waiting 5 over it.
  typed(8, {5});
  client().Poll();
  EXPECT_EQ(client().SlotType(8), 8) << "waits outside states 3, 7 and 8";
  deliverRecord(2);
  client().Poll();
  client().Poll();
  client().Poll();
  EXPECT_EQ(client().State(), CONSTATE_IDLE);
  client().Poll();
  EXPECT_EQ(block->data.rulesWord, 5u);
}

TEST_F(ConClientNet, TheHostLeavingAbortsTheSetUp) {
  join();
  session->RemoveUser(1);
  // The state changes as soon as the user is removed, without a poll; the event follows only with
  // the next one.
  EXPECT_EQ(client().State(), CONSTATE_ABORTING);
  client().Poll();
  EXPECT_EQ(events.back(), "AbortGame");
}

}  // namespace
