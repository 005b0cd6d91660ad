// The provider manager over a real ring: records of a step become one frame,
// and playback hands each record to its provider with its partner in the
// following frame.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/runtime/game_timer.h"
#include "replay/data_provider.h"
#include "replay/replay_manager.h"

namespace replay_providers_test {

// One playback call as a provider saw it. Payloads are copied into vectors, so checks made after
// Play returns do not depend on the pointers it handed out.
struct Delivered {
  int provider;
  std::vector<uint8_t> payload;
  int32_t instance, time;
  bool hasNext;
  std::vector<uint8_t> next;
  int32_t nextInstance, nextTime, fraction, playbackTime;
  uint32_t flags;
};

// The callbacks are plain functions without a context argument, so they report through these
// globals. SetUp empties them, because otherwise one test's deliveries would count in the next.
std::vector<Delivered> delivered;
std::vector<std::string> modes;
DataProviderManager* manager = nullptr;
// Record<P> submits through this table, so an entry must be set before a step runs with something
// in toSubmit[P].
DataProvider* providerOf[REPLAY_PROVIDER_CAPACITY] = {};
// What each record callback submits this step: (provider, payload byte, instance).
std::vector<std::pair<int, int>> toSubmit[REPLAY_PROVIDER_CAPACITY];

void Capture(int p, const ReplayPlaybackInfo* info) {
  const auto* bytes = static_cast<const uint8_t*>(info->payload);
  const auto* next = static_cast<const uint8_t*>(info->nextPayload);
  // A missing partner is stored as an empty vector. hasNext keeps that apart from a partner whose
  // payload is empty.
  delivered.push_back({p, std::vector<uint8_t>(bytes, bytes + info->size), info->instance, info->time,
                       info->nextPayload != nullptr, next ? std::vector<uint8_t>(next, next + info->nextSize) : std::vector<uint8_t>(),
                       info->nextInstance, info->nextTime, info->fraction, info->playbackTime, info->flags});
}
// The provider number is a template argument because the callback receives none. Each P gives a
// separate function pointer to register.
template <int P>
void Record() {
  for (auto [byte, instance] : toSubmit[P]) {
    // Three payload bytes plus the 4-byte header make each such record 7 bytes long in its frame,
    // which the tests that patch headers in place rely on.
    const uint8_t payload[3] = {static_cast<uint8_t>(byte), static_cast<uint8_t>(P), 7};
    providerOf[P]->Submit(payload, sizeof payload, instance);
  }
}
template <int P>
void Play(const ReplayPlaybackInfo* info) {
  Capture(P, info);
}
template <int P>
void Mode(int mode) {
  modes.push_back(std::to_string(P) + ":" + std::to_string(mode));
}

class ReplayProviders : public ::testing::Test {
 protected:
  // The ring is set up before the provider manager receives it. The order of the Add calls fixes
  // the indices 0 to 3 that the template arguments and providerOf assume.
  void SetUp() override {
    ASSERT_TRUE(ring.Init(0, 0, 2097152, 0.75f));
    ring.AllocateBuffers();
    ASSERT_TRUE(providers.Init(0, REPLAY_PROVIDER_CAPACITY, &ring, false));
    manager = &providers;
    delivered.clear();
    modes.clear();
    for (auto& list : toSubmit) list.clear();
    providerOf[0] = providers.Add(Record<0>, Play<0>, Mode<0>, "Zero");
    // The null callbacks matter to the tests: provider 1 must stay silent in a mode broadcast, and
    // provider 2 can neither record nor play.
    providerOf[1] = providers.Add(Record<1>, Play<1>, nullptr, "One");
    providerOf[2] = providers.Add(nullptr, nullptr, Mode<2>, "WideScreen");
    providerOf[3] = providers.Add(Record<3>, Play<3>, Mode<3>, "Three");
    g_ZYVTimer.Init();
  }
  // One recorded step at step s with what the callbacks submit.
  void Step(int32_t s) { providers.EndStep(s * 330); }
  // Walks a closed frame by its own headers, each step covering 4 header bytes and the payload. A
  // frame with payloads of 2 and 3 bytes is read at offsets 0 and 6 and ends at 13.
  std::vector<ReplayRecordHeader> Headers(int frame) {
    std::vector<ReplayRecordHeader> out;
    const uint8_t* data = ring.FrameData(frame);
    for (int32_t o = 0; o < ring.Entry(frame)->size();) {
      ReplayRecordHeader h;
      // Records are packed without padding, so a header can start at an unaligned offset such as 6
      // and is copied out instead of being read through a cast pointer.
      std::memcpy(&h, data + o, 4);
      out.push_back(h);
      o += 4 + h.size();
    }
    return out;
  }

  DataManager ring;
  DataProviderManager providers;
};

TEST_F(ReplayProviders, RegistrationOrderIsTheIndexUpToTwentyAndNamesKeepSevenCharacters) {
  // SetUp has taken indices 0 to 3, so this fills the remaining places and the next Add has none
  // left.
  for (int i = 4; i < REPLAY_PROVIDER_CAPACITY; ++i) {
    DataProvider* p = providers.Add(nullptr, nullptr, nullptr, ("Provider" + std::to_string(i)).c_str());
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->index, i);
  }
  EXPECT_EQ(providers.Add(Record<0>, Play<0>, nullptr, "Twenty-first"), nullptr);
  EXPECT_STREQ(providers.table[2].name, "WideScr");
  EXPECT_EQ(providers.table[2].name[7], '\0');
  EXPECT_EQ(providers.table[4].Owner(), &providers);
  EXPECT_EQ(providers.Add(nullptr, nullptr, nullptr, nullptr), nullptr);
}

TEST_F(ReplayProviders, ARecordIsAStateRecordOnlyInsideItsRecordCallback) {
  toSubmit[0] = {{10, 2}};
  const uint8_t event[2] = {1, 2};
  ASSERT_TRUE(providerOf[3]->Submit(event, sizeof event, 9));  // an event handler's, before the step
  Step(4);
  ASSERT_EQ(ring.lastClosed, 0);
  const std::vector<ReplayRecordHeader> headers = Headers(0);
  ASSERT_EQ(headers.size(), 2u);
  // The header word holds the payload size in its low 16 bits, the provider from bit 16, the state
  // mark in bit 21 and the instance from bit 22. Here that is size 2, provider 3, instance 9.
  EXPECT_EQ(headers[0].word, (2u | 3u << 16 | 9u << 22)) << "event record first, bit 21 clear";
  EXPECT_EQ(headers[1].word, (3u | 0u << 16 | 1u << 21 | 2u << 22));
  EXPECT_EQ(ring.Entry(0)->count(), 2);
  EXPECT_EQ(ring.Entry(0)->size(), 4 + 2 + 4 + 3);
  EXPECT_EQ(ring.Entry(0)->step(), 4);
  EXPECT_EQ(providers.recordingProvider, -1);
  // The list is not consumed by a step, so it must be cleared or step 5 would record the same
  // payload again.
  toSubmit[0].clear();
  Step(5);
  EXPECT_EQ(ring.currentFrame, 1) << "an empty step is not stored";
}

TEST_F(ReplayProviders, ModesReachEveryModeCallback) {
  providers.Broadcast(5);
  EXPECT_EQ(modes, (std::vector<std::string>{"0:5", "2:5", "3:5"}));
}

// Frame 0 holds providers 0 and 3, frame 1 an event of provider 1 and a state record of provider
// 0, and frame 2 only provider 0. Step 2 leaves no frame, so frame 2 lies at step 5.
TEST_F(ReplayProviders, PlaybackPairsRecordsWithTheNextFrameAndEventsOnlyWhenEntering) {
  toSubmit[0] = {{1, 0}};
  toSubmit[3] = {{30, 5}};
  const uint8_t event[1] = {99};
  Step(0);
  toSubmit[0] = {{2, 1}};
  toSubmit[3].clear();
  providerOf[1]->Submit(event, 1, 4);
  Step(1);
  toSubmit[0].clear();
  Step(2);  // nothing recorded: no frame
  toSubmit[0] = {{3, 0}};
  Step(5);  // more than one step after frame 1
  ASSERT_EQ(ring.CountFrames(), 3);

  providers.Play(0, 1, 1, 1, 250, 0);
  ASSERT_EQ(delivered.size(), 2u);
  EXPECT_EQ(delivered[0].provider, 0);
  EXPECT_EQ(delivered[0].payload[0], 1);
  ASSERT_TRUE(delivered[0].hasNext);
  EXPECT_EQ(delivered[0].next[0], 2);
  // The record of instance 0 is paired with one of instance 1, so the partner is found without
  // equal instances.
  EXPECT_EQ(delivered[0].nextInstance, 1);
  EXPECT_EQ(delivered[0].nextTime, 330);
  EXPECT_EQ(delivered[0].fraction, 50) << "a fraction of 250 plays as 50";
  // Half of the way from time 0 to time 330. The simulation clock is moved to the same value.
  EXPECT_EQ(delivered[0].playbackTime, 165);
  EXPECT_EQ(delivered[0].flags, REPLAY_PLAY_ENTERING);
  EXPECT_EQ(g_ZYVTimer.simClock.Now(), 165);
  // Provider 3 instance 5 reaches provider 3 with instance 5, and has no partner.
  EXPECT_EQ(delivered[1].provider, 3);
  EXPECT_EQ(delivered[1].instance, 5);
  EXPECT_FALSE(delivered[1].hasNext);
  EXPECT_EQ(delivered[1].nextInstance, 0);

  delivered.clear();
  providers.Play(1, 2, 0, 1, 10, 1);
  ASSERT_EQ(delivered.size(), 2u);
  EXPECT_EQ(delivered[0].provider, 1) << "the event record, at the frame's own time";
  EXPECT_EQ(delivered[0].time, 330);
  EXPECT_EQ(delivered[0].playbackTime, 330);
  EXPECT_FALSE(delivered[0].hasNext);
  EXPECT_EQ(delivered[0].flags, REPLAY_PLAY_ENTERING | REPLAY_PLAY_MORE | REPLAY_PLAY_JUMP);
  EXPECT_EQ(delivered[1].provider, 0);
  EXPECT_EQ(delivered[1].next, delivered[1].payload) << "a gap over 330 pairs a record with itself";
  EXPECT_EQ(delivered[1].nextInstance, delivered[1].instance);
  // The partner payload is the record's own, yet the time is that of frame 2: 5 * 330 = 1650,
  // which is 1320 after frame 1.
  EXPECT_EQ(delivered[1].nextTime, 5 * 330);

  delivered.clear();
  // The fourth argument is now 0, which marks the frame as already entered, so provider 1's event
  // stays out.
  providers.Play(1, 2, 1, 0, 0, 0);
  ASSERT_EQ(delivered.size(), 1u) << "no event records when not entering";
  EXPECT_EQ(delivered[0].provider, 0);
}

TEST_F(ReplayProviders, ARecordPastTheBufferTheCountOrTheSizeIsRefused) {
  std::vector<uint8_t> big(REPLAY_SUBMISSION_BYTES, 1);
  EXPECT_FALSE(providerOf[0]->Submit(big.data(), REPLAY_SUBMISSION_BYTES - 3, 0)) << "header and payload pass the buffer";
  // With its 4-byte header this record fills the buffer exactly. One byte more is refused above,
  // and even an empty payload is refused below, since its header needs 4 bytes.
  EXPECT_TRUE(providerOf[0]->Submit(big.data(), REPLAY_SUBMISSION_BYTES - 4, 0));
  EXPECT_FALSE(providerOf[0]->Submit(big.data(), 0, 0)) << "the buffer is full";
  // Closing the step empties the submission buffer, so the count limit can be tried next.
  Step(0);
  for (int i = 0; i < 127; ++i) ASSERT_TRUE(providerOf[1]->Submit(nullptr, 0, i)) << i;
  EXPECT_FALSE(providerOf[1]->Submit(nullptr, 0, 0)) << "a 128th record would wrap the count to 0";
  EXPECT_FALSE(providerOf[1]->Submit(nullptr, -1, 0));
  EXPECT_FALSE(providerOf[1]->Submit(nullptr, 4, 0));
  Step(1);
  EXPECT_EQ(ring.Entry(1)->count(), 127);
  EXPECT_EQ(ring.Entry(0)->size(), REPLAY_SUBMISSION_BYTES);
}

TEST_F(ReplayProviders, PlaybackTrustsNoHeader) {
  toSubmit[0] = {{1, 0}, {2, 0}};
  Step(0);
  Step(1);
  // A record claiming to run past its frame ends the walk; one of a provider
  // without a playback callback (2) or beyond the table (9) is skipped.
  uint8_t* data = ring.bufferManager->At(ring.Entry(0)->buffer())->data + ring.Entry(0)->offset();
  // The size stays 3 while the provider changes, so the walk still lands on the second record at
  // offset 7.
  ReplayRecordHeader header = ReplayRecordHeader::Make(3, 2, 0, true);
  std::memcpy(data, &header, 4);
  providers.Play(0, 1, 1, 1, 0, 0);
  ASSERT_EQ(delivered.size(), 1u);
  EXPECT_EQ(delivered[0].payload[0], 2);
  header = ReplayRecordHeader::Make(3, 9, 0, true);
  std::memcpy(data, &header, 4);
  // A size of 200 reaches far beyond this 14-byte frame. The first record is skipped for its
  // provider and the second stops the walk, so nothing is delivered.
  header = ReplayRecordHeader::Make(200, 0, 0, true);
  std::memcpy(data + 7, &header, 4);
  delivered.clear();
  providers.Play(0, 1, 1, 1, 0, 0);
  EXPECT_TRUE(delivered.empty());
}

// A damaged frame of many empty records would have every record sought in
// the next frame: a walk takes no more records than the frame counts.
TEST_F(ReplayProviders, PlaybackWalksNoMoreRecordsThanTheFrameCounts) {
  toSubmit[0] = {{1, 0}, {2, 0}, {3, 0}};
  Step(0);
  Step(1);
  // The frame still holds three records in its bytes. Only the count is lowered, so the third must
  // not be played.
  ReplayFrame::Count::Set(*ring.Entry(0), 2);
  providers.Play(0, 1, 1, 1, 0, 0);
  ASSERT_EQ(delivered.size(), 2u);
  EXPECT_EQ(delivered[1].payload[0], 2);
}

TEST_F(ReplayProviders, TheCallersInterfaceRecordsBeforeTheReplayManagerExists) {
  ReplayManager::Shutdown();
  DataProviderManager::Init();
  DataProvider* clock = DataProviderManager::Register(Record<0>, Play<0>, nullptr, "Clock");
  ASSERT_NE(clock, nullptr);
  EXPECT_EQ(DataProviderManager::Find("Clock"), clock);
  EXPECT_EQ(DataProviderManager::At(0), clock);
  EXPECT_EQ(DataProviderManager::Count(), 1);
  // Record<0> submits through providerOf[0], which SetUp pointed at the fixture's own manager. It
  // must name the newly registered provider before EndFrame runs the callback.
  providerOf[0] = clock;
  toSubmit[0] = {{42, 3}};
  DataProviderManager::EndFrame();
  const uint8_t* payload = nullptr;
  int32_t size = 0, instance = 0;
  ASSERT_TRUE(DataProviderManager::LastRecord(0, &payload, &size, &instance));
  EXPECT_EQ(payload[0], 42);
  EXPECT_EQ(size, 3);
  EXPECT_EQ(instance, 3);
  EXPECT_FALSE(DataProviderManager::LastRecord(1, &payload, &size, &instance));
  DataProviderManager::Init();
  EXPECT_EQ(DataProviderManager::Count(), 0);
}

}  // namespace replay_providers_test
