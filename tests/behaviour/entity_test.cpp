/*
 * Checks entity storage, drivers and event channels, both through direct calls and through small
 * graphs built on the natives of entities.bhv and events.bhv. A test puts an entity or channel
 * handle into the shared context's inputs, starts a graph and calls Update, then looks at the
 * fired outputs, the output values or the entity itself. Fired outputs and values pile up in the
 * context, so tests that start several graphs clear them or rely on them staying empty.
 */
#include "behaviour_fixture.h"
#include "behaviour/entity.h"
#include "behaviour/events.h"

namespace {

constexpr uint32_t kEntityType = 0x4b00001;   // attributes 1, 4, 2, 12
constexpr uint32_t kPairType = 0x4b00002;     // attributes 4, 4
constexpr uint32_t kReadGraph = 0x4b00000;
constexpr uint32_t kDriveGraph = 0x4b10000;
constexpr uint32_t kSendGraph = 0x4b20000;
constexpr uint32_t kReceiveGraph = 0x4b30000;

// Library 1200 holds one graph for each thing under test. A node's extra values are numbered after
// its declared ones: read_entity declares one output value, so r:2 in graph read is the second
// attribute, while receive_event declares none, so r:1 in graph receive is the second event
// parameter. In the same way s 2 and s 3 are the parameters 5 and 6 that follow the channel and
// the event id.
constexpr const char* kGraphs = R"(
extern behaviour read_entity 0xc00000 events 1 1 in 4 out 4
extern behaviour drive_entity 0xc10000 events 2 2 in 4 4
extern behaviour send_event 0x1000000 events 1 1 in 4 4
extern behaviour receive_event 0x1010000 events 2 3 in 4 4
library 1200 1250
entity 0x4b00001 1 4 2 12
entity 0x4b00002 4 4
event 0x4b60000 253
behaviour readmany 0x4b40000 events 1 1 in 4
behaviour stray 0x4b50000 events 2 1
behaviour read 0x4b00000 events 1 1 in 4 out 4 4
behaviour drive 0x4b10000 events 2 1 in 4 4
behaviour send 0x4b20000 events 1 1 in 4 4
behaviour receive 0x4b30000 events 1 1 in 4 4 out 4
graph read
  node r read_entity xout 4 4
  input 0 -> r 0
  value r 0 = $0
  on r 0 -> set 0
  output 0 = r:2
end
graph readmany
  node r read_entity xout 4 4 4
  input 0 -> r 0
  value r 0 = $0
  on r 0 -> fire 0
end
graph stray
  node d drive_entity xin 4 4
  node s send_event xin 4 4
  const entity int 0x7fff0005
  const channel int 0x7fff0006
  const event int 0x1010001
  input 0 -> d 0
  input 1 -> s 0
  value d 0 = entity
  value s 0 = channel
  value s 1 = event
  on d 0 -> fire 0
  on s 0 -> fire 0
end
graph drive
  node d drive_entity xin 4 4
  const priority int 3
  const x int 11
  const y int 22
  input 0 -> d 0
  input 1 -> d 1
  value d 0 = $0
  value d 1 = priority
  value d 2 = x
  value d 3 = y
  on d 0 -> fire 0
end
graph send
  node s send_event xin 4 4
  const five int 5
  const six int 6
  input 0 -> s 0
  value s 0 = $0
  value s 1 = $1
  value s 2 = five
  value s 3 = six
  on s 0 -> fire 0
end
graph receive
  node r receive_event xout 4 4
  input 0 -> r 0
  value r 0 = $0
  value r 1 = $1
  on r 2 -> set 0
  output 0 = r:1
end
)";

class BehaviourEntityTest : public BehaviourTest {
 protected:
  void LoadAll() {
    ASSERT_TRUE(LoadLibrary(DataSource("entities.bhv")));
    ASSERT_TRUE(LoadLibrary(DataSource("events.bhv")));
    OXAENGINE_InitLibraries();
    ASSERT_TRUE(LoadGraphs(kGraphs));
    // A library can load while one of its graphs is refused, leaving a null entry, so the success
    // of LoadGraphs is not enough and these graphs are looked up one by one.
    for (uint32_t id : {kReadGraph, kDriveGraph, kSendGraph, kReceiveGraph})
      ASSERT_NE(FindLibraryById(id)->Graph(ElementNumber(id)), nullptr) << id;
  }
};

// Writes its mark into the entity's first attribute.
class MarkDriver : public CEntityDriver {
 public:
  explicit MarkDriver(uint8_t mark, int32_t level) : mark(mark) { priority = level; }
  // Update calls this on the winning driver. The owner is the entity given to Attach, and one byte
  // is written because the first attribute of kEntityType is one byte long.
  void Drive(float) override { owner->table[0][0] = mark; }
  uint8_t mark;
};

TEST_F(BehaviourEntityTest, AttributesLieAtTheirAlignedOffsets) {
  LoadAll();
  CEntityInstance* entity = root.CreateEntityInstance(kEntityType, false);
  ASSERT_NE(entity, nullptr);
  // Sizes 1, 4, 2 and 12: the second starts at 4 rather than 1, the third at 8, and the fourth
  // moves from 10 to 12, which ends the values at 24.
  EXPECT_EQ(entity->valuesSize, 24u);
  const size_t expected[] = {0, 4, 8, 12};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(static_cast<size_t>(entity->table[i] - entity->Values()), expected[i]);
  EXPECT_TRUE(entity->fromHost);
  // Passing true takes the entity from the fixed pool, while false takes it from the host, as
  // fromHost showed above.
  CEntityInstance* pooled[] = {root.CreateEntityInstance(kPairType, true), root.CreateEntityInstance(kPairType, true),
                               root.CreateEntityInstance(kPairType, true)};
  EXPECT_NE(pooled[0], nullptr);
  EXPECT_NE(pooled[1], nullptr);
  EXPECT_EQ(pooled[2], nullptr);  // two pooled entities in this configuration
  // No entity type is declared under this id, so creation gives null.
  EXPECT_EQ(root.CreateEntityInstance(0x4b00009, false), nullptr);
  // Destroying a pooled entity frees its place, and the next creation must get the same block
  // back.
  root.DestroyEntityInstance(pooled[0]);
  EXPECT_EQ(root.CreateEntityInstance(kPairType, true), pooled[0]);
}

TEST_F(BehaviourEntityTest, OnlyTheHighestPriorityDriverWrites) {
  LoadAll();
  CEntityInstance* entity = root.CreateEntityInstance(kEntityType, false);
  // The first number is the mark that shows who wrote, the second the priority; equal shares
  // priority 9 with high but writes 10.
  MarkDriver low(5, 5), high(9, 9), equal(10, 9);
  low.Attach(entity);
  high.Attach(entity);
  root.Update(0.025f);
  EXPECT_EQ(entity->Values()[0], 9);
  // With the winner gone, the next Update falls back to the driver of priority 5, which stayed
  // attached all along.
  high.Detach();
  root.Update(0.025f);
  EXPECT_EQ(entity->Values()[0], 5);
  high.Attach(entity);
  equal.Attach(entity);
  root.Update(0.025f);
  EXPECT_EQ(entity->Values()[0], 10);  // the last attached of equals
  // The drivers live on the stack and outlast the entity, so destroying it must clear their owner
  // pointers.
  root.DestroyEntityInstance(entity);
  EXPECT_EQ(low.owner, nullptr);
  EXPECT_EQ(high.owner, nullptr);
}

TEST_F(BehaviourEntityTest, ReadEntityCopiesAttributesOnlyWhenTheyAreEnough) {
  LoadAll();
  CEntityInstance* pair = root.CreateEntityInstance(kPairType, false);
  CEntityInstance* one = root.CreateEntityInstance(kEntityType, false);  // its second attribute is 4 bytes too
  const int32_t value = 77;
  std::memcpy(pair->table[1], &value, 4);
  context.inputs[0] = pair->handle;
  Start(kReadGraph);
  root.Update(0.025f);
  // The graph's set action passes r:2 to SetOutput, so the 77 stored in the second attribute
  // arrives as output 0.
  EXPECT_EQ(context.outputs, (std::vector<std::pair<int32_t, int32_t>>{{0, 77}}));
  // An entity type with a 1-byte first attribute is smaller than the 4-byte output.
  context.outputs.clear();
  // The second attribute would fit, but the read is refused as a whole when the first one does
  // not.
  context.inputs[0] = one->handle;
  Start(kReadGraph);
  root.Update(0.025f);
  EXPECT_TRUE(context.outputs.empty());
  // More outputs than the entity has attributes.
  context.inputs[0] = pair->handle;
  // This graph asks for three attributes and the pair has two. It fires an output instead of
  // setting a value, so fired is the list to check.
  Start(0x4b40000);
  root.Update(0.025f);
  EXPECT_TRUE(context.fired.empty());
  EXPECT_EQ(ReadInt(pair->table[1]), 77);
}

TEST_F(BehaviourEntityTest, DriveEntityWritesUntilStoppedAndIgnoresUnknownHandles) {
  LoadAll();
  CEntityInstance* pair = root.CreateEntityInstance(kPairType, false);
  CEntityInstance* gone = root.CreateEntityInstance(kPairType, false);
  const uint32_t goneHandle = gone->handle;
  root.DestroyEntityInstance(gone);
  // Tries a made-up handle, the handle of a destroyed entity and zero; none may find an entity,
  // and the driver must not report a start.
  for (uint32_t handle : {0x12345u, goneHandle, 0u}) {
    context.inputs[0] = handle;
    Start(kDriveGraph);
    root.Update(0.025f);
    EXPECT_TRUE(context.fired.empty()) << handle;
    root.Clear();
    // Clear takes the root's entities with it, so the old pointer is dead and the pair is made
    // again.
    pair = root.CreateEntityInstance(kPairType, false);
  }
  // Input 0 reaches the drive node and input 1 the send node, so both kinds of handle lookup are
  // tried.
  Start(0x4b50000, 0);  // handles that are constants of the file
  Start(0x4b50000, 1);
  root.Update(0.025f);
  EXPECT_TRUE(context.fired.empty());
  context.inputs[0] = pair->handle;
  Start(kDriveGraph);
  root.Update(0.025f);
  root.Update(0.025f);
  // Two updates passed but one output fired: it reports the start, not each write.
  EXPECT_EQ(context.fired, std::vector<int32_t>{0});
  EXPECT_EQ(ReadInt(pair->table[0]), 11);
  EXPECT_EQ(ReadInt(pair->table[1]), 22);
  EXPECT_EQ(pair->drivers->priority, 3);
  Start(kDriveGraph, 1);
  root.Update(0.025f);
  EXPECT_EQ(pair->drivers, nullptr);
}

TEST_F(BehaviourEntityTest, EventsReachListenersOfTheirIdOnly) {
  LoadAll();
  CEventChannel channel;
  struct Case {
    uint32_t listensFor;
    std::vector<std::pair<int32_t, int32_t>> received;
  };
  // The same event is sent in both rounds. The first listener expects its second parameter, 6, as
  // output 0; the second listens for another id and expects nothing.
  for (const Case& c : {Case{0x1010001, {{0, 6}}}, Case{0x1010002, {}}}) {
    RecordingContext listener;
    listener.inputs[0] = channel.Handle();
    listener.inputs[1] = c.listensFor;
    CBehaviourActivation* receiver = nullptr;
    root.ActivateById(&receiver, kReceiveGraph, 0, &listener, 0);
    root.Update(0.025f);
    ASSERT_NE(channel.listeners, nullptr);
    context.inputs[0] = channel.Handle();
    context.inputs[1] = 0x1010001;
    Start(kSendGraph);
    root.Update(0.025f);
    // Sending succeeds in both rounds, whether or not a listener wants this event id.
    EXPECT_EQ(context.fired, std::vector<int32_t>{0});
    EXPECT_EQ(listener.outputs, c.received) << c.listensFor;
    // The listener context and the receiver slot end with this round while the channel lives on,
    // so the receiver must be off the channel's list before then.
    root.Clear();
    context.fired.clear();
    EXPECT_EQ(channel.listeners, nullptr);
  }
}

TEST_F(BehaviourEntityTest, SendEventRefusesUnknownChannelsAndOversizedEvents) {
  LoadAll();
  CEventChannel channel;
  struct Case {
    uint32_t channel;
    uint32_t event;
  };
  // The 253-byte event is declared in the graph library with one parameter;
  // the sender's node has two extra inputs, so it also fails on the count.
  for (const Case& c : {Case{0x777, 0x1010001}, Case{0, 0x1010001}, Case{channel.Handle(), 0x4b60000}}) {
    context.inputs[0] = c.channel;
    context.inputs[1] = c.event;
    Start(kSendGraph);
    root.Update(0.025f);
    EXPECT_TRUE(context.fired.empty()) << c.channel;
    root.Clear();
  }
}

TEST_F(BehaviourEntityTest, AnEventOverTwoHundredAndFiftyTwoBytesIsNotSent) {
  ASSERT_TRUE(LoadLibrary(DataSource("events.bhv")));
  OXAENGINE_InitLibraries();
  // The node has one extra input of 253 bytes, just as the event declares, so count and size agree
  // and the 252-byte limit is what stops it. The id 0x5150000 is 85262336 in the expected message.
  ASSERT_TRUE(LoadGraphs(
      "extern behaviour send_event 0x1000000 events 1 1 in 4 4\nlibrary 1300 1310\nevent 0x5150000 253\n"
      "behaviour big 0x5140000 events 1 1 in 4\ngraph big\n  node s send_event xin 253\n  const id int 0x5150000\n"
      "  input 0 -> s 0\n  value s 0 = $0\n  value s 1 = id\n  on s 0 -> fire 0\nend\n"));
  CEventChannel channel;
  context.inputs[0] = channel.Handle();
  Start(0x5140000);
  root.Update(0.025f);
  EXPECT_TRUE(context.fired.empty());
  EXPECT_EQ(host.Count("SendEvent::Activate - event 85262336 has more than 252 parameter bytes\n"), 1);
}

TEST_F(BehaviourEntityTest, AChannelWithoutSpareNodesRefusesAListener) {
  CEventChannel channel;
  std::vector<CEventListener> listeners(kSpareListenerNodes + 1);
  for (int i = 0; i < kSpareListenerNodes; ++i) EXPECT_TRUE(channel.AddListener(&listeners[static_cast<size_t>(i)]));
  EXPECT_FALSE(channel.AddListener(&listeners.back()));
  EXPECT_EQ(host.Count("CEventChannel::AddListener - no spare listener node\n"), 1);
  // Removing a listener gives its node back for the one refused before. Index 3 must be among
  // those added, so the channel needs at least four nodes.
  channel.RemoveListener(&listeners[3]);
  EXPECT_TRUE(channel.AddListener(&listeners.back()));
}

}  // namespace
