// The peers' side of the session: channels 6-8 opened, frames and control
// messages sent to the other machine, what it sends handed to the peer, a
// frame left in the stream while the peer cannot take it, a user leaving.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "net/play/comm.h"
#include "net/play/input_sync.h"
#include "net/play/sync/match_checks.h"
#include "net/play/sync/peer_session.h"
#include "nil_test_session.h"
#include "platform/runtime/thread.h"

namespace {

// Stands in for a peer and keeps a copy of what the link hands over. The test switches room to
// play a peer whose queue is full.
struct SessionPeerRecord final : CInputPeerReceiver {
  bool room = true;
  std::vector<std::string> frames;
  std::vector<std::pair<int, std::string>> controls;
  std::vector<int> left;
  bool CanTakeFrame() const override { return room; }
  int OnFrame(const uint8_t* packet, int length) override {
    // Copies the bytes, so the record does not depend on how long the packet buffer lives. The 0
    // returned below says that the frame was taken.
    frames.emplace_back(reinterpret_cast<const char*>(packet), static_cast<size_t>(length));
    return 0;
  }
  bool OnControl(int kind, const uint8_t* payload, int length) override {
    controls.emplace_back(kind, std::string(reinterpret_cast<const char*>(payload), static_cast<size_t>(length)));
    return true;
  }
  void OnUserLeft(int usersLeft) override { left.push_back(usersLeft); }
};

}  // namespace

TEST(RemoteInputPeer, TheSessionLinkCarriesFramesAndControlsBothWays) {
  NilTestSession session(2);
  SessionPeerRecord peer;
  CPeerSessionLink* link = CPeerSessionLink::OpenFor(&session.session, 1, CPeerSessionLink::kLockStep, &peer);
  ASSERT_NE(link, nullptr);
  for (int channel : {6, 7, 8}) EXPECT_NE(session.channels[channel].stream, nullptr) << channel;
  const uint8_t packet[] = {8, 0, 1, 1, 1, 0, 0, 0, 9};
  EXPECT_TRUE(link->SendFrame(packet, sizeof packet));
  const uint8_t tick[] = {5, 0, 0, 0};
  EXPECT_TRUE(link->SendControl(NETCTL_STARTED, tick, 4));
  // Both sends appear in the order they were made: the frame on channel 8, the control message on
  // channel 7 with its kind as the message type. The frame's nine bytes must arrive unchanged.
  ASSERT_EQ(session.sent[1].size(), 2u);
  EXPECT_EQ(session.sent[1][0].channel, 8);
  EXPECT_EQ(session.sent[1][0].destination, 1);
  EXPECT_EQ(session.sent[1][0].bytes, std::string(reinterpret_cast<const char*>(packet), sizeof packet));
  EXPECT_EQ(session.sent[1][1].channel, 7);
  EXPECT_EQ(session.sent[1][1].type, NETCTL_STARTED);

  // From the other machine: a control message and a frame, handed on as they come.
  EXPECT_EQ(session.Deliver(7, 1, session.address(0), NETCTL_RESYNC_ON, nullptr, 0), 0);
  EXPECT_EQ(session.Deliver(8, 1, session.address(0), 0, packet, sizeof packet), 0);
  ASSERT_EQ(peer.controls.size(), 1u);
  EXPECT_EQ(peer.controls[0].first, NETCTL_RESYNC_ON);
  ASSERT_EQ(peer.frames.size(), 1u);
  EXPECT_EQ(peer.frames[0], std::string(reinterpret_cast<const char*>(packet), sizeof packet));

  // A peer without room leaves the frame in the stream until it has room.
  peer.room = false;
  // Four bytes instead of nine, so that the waiting packet can be told from the earlier one by its
  // size alone.
  session.Deliver(8, 1, session.address(0), 0, packet, 4);
  EXPECT_EQ(peer.frames.size(), 1u);
  peer.room = true;
  // No new message arrives here to prompt the link, so it is Poll that looks at the stream again
  // and hands over the frame left there.
  link->Poll();
  ASSERT_EQ(peer.frames.size(), 2u);
  EXPECT_EQ(peer.frames[1].size(), 4u);

  session.RemoveUser(1);
  // The number passed on is the count of users remaining, not the one who left.
  EXPECT_EQ(peer.left, std::vector<int>{1});
  // Nobody left to send to.
  EXPECT_FALSE(link->SendFrame(packet, sizeof packet));
  // Deleting the link is what closes its three channels; the peer belongs to the test and outlives
  // it.
  delete link;
  for (int channel : {6, 7, 8}) EXPECT_EQ(session.channels[channel].stream, nullptr) << channel;
}

TEST(RemoteInputPeer, TheSessionLinkRefusesAChannelTakenAlready) {
  NilTestSession session(2);
  SessionPeerRecord peer;
  CPeerSessionLink* first = CPeerSessionLink::OpenFor(&session.session, 1, CPeerSessionLink::kLockStep, &peer);
  ASSERT_NE(first, nullptr);
  // While the first link holds the channels, a second one for the same session gets a null pointer
  // and must not disturb the first.
  EXPECT_EQ(CPeerSessionLink::OpenFor(&session.session, 1, CPeerSessionLink::kLockStep, &peer), nullptr);
  delete first;
  // The channels are free again after the delete, and the new link may even use the other mode.
  CPeerSessionLink* again = CPeerSessionLink::OpenFor(&session.session, 1, CPeerSessionLink::kPaced, &peer);
  EXPECT_NE(again, nullptr);
  delete again;
}

TEST(RemoteInputPeer, AJoinedMatchLinkBindsTheSessionClockAndChecksAndUnbindsWithTheComm) {
  NilTestSession session(2, 1);
  auto* comm = new CZYVComm(COMM_JOINED, &session.session, nullptr, nullptr);
  CZYVComm::Install(comm);
  auto* peer = new CRemoteInputPeer(1);
  comm->SetMatchLink(peer);
  // Called for its effect, the result is dropped: by the time it returns the peer has started,
  // with the clock, the checks and the channels in place.
  comm->GetMatchLink();
  ASSERT_TRUE(peer->Started());
  ASSERT_NE(NetFrameClock::Instance(), nullptr);
  EXPECT_NE(CNetInputSync::Instance(), nullptr);
  EXPECT_EQ(CNetInputRings::Instance(), nullptr) << "only the host compares";
  for (int channel : {6, 7, 8}) EXPECT_NE(session.channels[channel].stream, nullptr) << channel;
  // The tick thread counts; the frame steps send the start to the host.
  NetFrameClock* clock = NetFrameClock::Instance();
  // The ticks come from a real thread here, so the test waits for two of them, but gives up after
  // 300 sleeps of 5 ms, about a second and a half.
  for (int i = 0; i < 300 && clock->Ticks() < 2; ++i) SLEEP_ms(5);
  // Counting ticks sends nothing by itself; the frame steps run in Advance, and the first of them
  // sends the start.
  clock->Advance();
  ASSERT_FALSE(session.sent[1].empty());
  EXPECT_EQ(session.sent[1].back().channel, 7);
  EXPECT_EQ(session.sent[1].back().type, NETCTL_START);
  // The tick travels as four bytes, the lowest first, so this is tick 1.
  const uint8_t tick[4] = {1, 0, 0, 0};
  session.Deliver(7, 1, session.address(0), NETCTL_STARTED, tick, 4);
  EXPECT_EQ(peer->State(), CRemoteInputPeer::LINK_RUNNING);
  // The host's match is over already: the match end tells it ours and closes the session at once.
  session.Deliver(7, 1, session.address(0), NETCTL_ENDED, nullptr, 0);
  // Marks where the messages of the match end begin, so that the first of them can be checked
  // without knowing how many went before.
  const size_t sentBefore = session.sent[1].size();
  // With the other side's end already received there is nothing to wait for. The call also takes
  // down the comm, which is why this test does not delete it.
  NETSYNC_MatchEnd();
  ASSERT_GT(session.sent[1].size(), sentBefore);
  EXPECT_EQ(session.sent[1][sentBefore].channel, 7);
  EXPECT_EQ(session.sent[1][sentBefore].type, NETCTL_ENDED);
  EXPECT_EQ(CZYVComm::Instance(), nullptr);
  EXPECT_EQ(NetFrameClock::Instance(), nullptr);
  EXPECT_EQ(CNetInputSync::Instance(), nullptr);
  for (int channel : {6, 7, 8}) EXPECT_EQ(session.channels[channel].stream, nullptr) << channel;
}

TEST(RemoteInputPeer, AHostingMatchLinkPlaysWithTheJoinedUserAndComparesRecords) {
  NilTestSession session(2);
  // A hosting comm gets no session directly: it reaches it through its hosting part.
  auto* comm = new CZYVComm(COMM_HOSTING, nullptr, nullptr, new CZYVHostingPart(&session.session));
  CZYVComm::Install(comm);
  auto* peer = new CRemoteInputPeer(0);
  comm->SetMatchLink(peer);
  comm->GetMatchLink();
  ASSERT_TRUE(peer->Started());
  EXPECT_TRUE(peer->Host());
  EXPECT_NE(CNetInputRings::Instance(), nullptr);
  // The joiner's start is answered to the joiner, user 1.
  const uint8_t tick[4] = {3, 0, 0, 0};
  session.Deliver(7, 1, session.address(0), NETCTL_START, tick, 4);
  // The test never calls Advance, so the start is answered, and the link set running, while the
  // message is being handled.
  EXPECT_EQ(peer->State(), CRemoteInputPeer::LINK_RUNNING);
  ASSERT_FALSE(session.sent[1].empty());
  EXPECT_EQ(session.sent[1].back().type, NETCTL_STARTED);
  EXPECT_EQ(session.sent[1].back().destination, 1);
  // No match end runs in this test, so it takes the comm out of its global place and then deletes
  // it itself. The delete must take the clock and the rings with it.
  CZYVComm::Install(nullptr);
  delete comm;
  EXPECT_EQ(CNetInputRings::Instance(), nullptr);
  EXPECT_EQ(NetFrameClock::Instance(), nullptr);
}
