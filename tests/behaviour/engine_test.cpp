/*
 * Runs graphs, natives and a driven entity together for 3000 steps and checks that results stay
 * right and no memory is gained. Libraries are loaded and initialised first, then the graph files,
 * and the natives are registered on library 1000 before the counter and steering graphs start.
 * Each step activates graphs and then calls Update, in which the follow graph writes the entity.
 */
#include "behaviour_fixture.h"
#include "behaviour/entity.h"

namespace {

// demo.bhv's natives. The latch holds (stays active), so the counter's graph lives on.
class Latch : public IBehaviour {
 public:
  void Activate(CBehaviourActivation* activation, int32_t input) override {
    activation->active = true;
    // The value is set before the output fires, so whatever the output triggers can already read
    // it.
    if (input == 0) activation->context->SetOutput(activation, 0, activation->context->GetInput(activation, 0));
    activation->context->FireOutput(activation, input);
  }
};

class Mixer : public IBehaviour {
 public:
  void Activate(CBehaviourActivation* activation, int32_t) override {
    ++runs;
    last = ReadInt(activation->context->GetInput(activation, 1));
    activation->context->FireOutput(activation, 0);
  }
  int runs = 0;
  int32_t last = 0;
};

class Scale : public IBehaviourFunction {
 public:
  void Call(const void* const* arguments, void* result, int32_t) override {
    const int32_t product = ReadInt(arguments[0]) * ReadInt(arguments[1]);
    std::memcpy(result, &product, 4);
  }
};

// $0 carries the entity's handle and $1 feeds both of its attributes; input 1 stops the driver.
constexpr const char* kDriver = R"(
extern behaviour drive_entity 0xc10000 events 2 2 in 4 4
library 1400 1410
entity 0x5780001 4 4
behaviour follow 0x5780000 events 2 1 in 4 4
graph follow
  node d drive_entity xin 4 4
  const level int 1
  input 0 -> d 0
  input 1 -> d 1
  value d 0 = $0
  value d 1 = level
  value d 2 = $1
  value d 3 = $1
end
)";

TEST_F(BehaviourTest, TheWholeEngineRunsThousandsOfStepsAndReturnsEveryBlock) {
  ASSERT_TRUE(LoadLibrary(DataSource("entities.bhv")));
  ASSERT_TRUE(LoadLibrary(DataSource("events.bhv")));
  OXAENGINE_InitLibraries();
  ASSERT_TRUE(LoadGraphs(DataSource("demo.bhv")));
  ASSERT_TRUE(LoadGraphs(kDriver));
  Latch latch;
  Mixer mixer;
  AddFunction add;
  Scale scale;
  CBehaviourLibrary* demo = FindLibraryByNumber(1000);
  demo->RegisterBehaviour(0x3ed0000, &latch);
  demo->RegisterBehaviour(0x3ee0000, &mixer);
  demo->RegisterFunction(0x3eb0000, &add);
  demo->RegisterFunction(0x3ec0000, &scale);
  // Drops what loading printed, so the check for no prints covers the steps alone.
  host.prints.clear();

  CEntityInstance* entity = root.CreateEntityInstance(0x5780001, true);
  ASSERT_NE(entity, nullptr);
  RecordingContext counterContext, steerContext, followContext;
  CBehaviourActivation *counter = nullptr, *steer = nullptr, *follow = nullptr;
  followContext.inputs[0] = entity->handle;
  root.ActivateById(&follow, 0x5780000, 0, &followContext, 0);
  const int64_t blocksAfterStart = host.liveBlocks;
  int32_t counted = 0;
  for (int step = 1; step <= 3000; ++step) {
    root.ActivateById(&counter, 0x3e80000, 0, &counterContext, 0);
    ++counted;
    // Input 1 makes the counter hand out its total: step 200 must give the pair 0 and 200.
    if (step % 100 == 0) {
      root.ActivateById(&counter, 0x3e80000, 1, &counterContext, 0);
      ASSERT_NE(counter, nullptr);
    }
    if (step % 7 == 0) root.ActivateById(&steer, 0x3e90000, 0, &steerContext, 0);
    // The follow graph is not restarted, so Update has to read this changed input again and write
    // it in the same step.
    followContext.inputs[1] = static_cast<uint32_t>(step);
    root.Update(0.025f);
    EXPECT_EQ(ReadInt(entity->table[1]), step);
    if (step % 100 == 0) {
      ASSERT_FALSE(counterContext.outputs.empty());
      EXPECT_EQ(counterContext.outputs.back(), std::make_pair(0, counted)) << step;
    }
  }
  // Steps 7, 14 and so on up to 2996 make 428 runs.
  EXPECT_EQ(mixer.runs, 3000 / 7);
  EXPECT_EQ(counterContext.fired.size(), 3000u);
  EXPECT_EQ(host.liveBlocks, blocksAfterStart);  // nothing allocated while stepping
  EXPECT_TRUE(host.prints.empty());
  // Input 1 stops the driver, which must leave the entity's list and clear the slot.
  root.ActivateById(&follow, 0x5780000, 1, &followContext, 0);
  root.Update(0.025f);
  EXPECT_EQ(entity->drivers, nullptr);
  EXPECT_EQ(follow, nullptr);
  root.Clear();  // before the natives above go
}

}  // namespace
