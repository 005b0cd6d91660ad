/*
 * Runs behaviour graphs built from text and checks the order in which their nodes are activated,
 * what reaches the outer context and when an activation ends. Starting a graph only queues events;
 * ProcessEvents or an update of the root then drains the queue, and outputs fired on the way add
 * further events to its end. Native nodes write to a shared log, which is how the order is
 * observed. Other tests shrink the pools, the event queue or the ring to check that running short
 * skips work or recomputes values without changing results.
 */
#include "behaviour_fixture.h"
#include "behaviour/graph.h"

namespace {

// Graphs at 900.., natives at 920...
constexpr const char* kNatives =
    "library 900 960\n"
    "function add 0x3980000 args 2 result 4\n"
    "behaviour a 0x3990000 events 2 2 in 4 out 4\n"
    "behaviour b 0x39a0000 events 2 2 in 4 out 4\n"
    "behaviour c 0x39b0000 events 2 2 in 4 out 4\n"
    "behaviour reader 0x39c0000 events 1 1 in 4 out 4\n"
    "behaviour summer 0x39d0000 events 1 1 out 4\n";

// Joins the native declarations with a test's graphs and attaches logging handlers to a, b and c
// plus the counting add function. The reader and summer behaviours are left without handlers, so a
// test that uses them must register its own after Load.
class BehaviourRuntimeTest : public BehaviourTest {
 protected:
  bool Load(const std::string& graphs) {
    if (!LoadGraphs(std::string(kNatives) + graphs)) return false;
    CBehaviourLibrary* library = FindLibraryByNumber(900);
    library->RegisterFunction(0x3980000, &add);
    library->RegisterBehaviour(0x3990000, &a);
    library->RegisterBehaviour(0x39a0000, &b);
    library->RegisterBehaviour(0x39b0000, &c);
    return true;
  }
  // Valid only while slot holds a started graph: it dereferences slot without a check and relies
  // on the private data being a graph instance.
  CBehaviourGraphInstance* Instance() const { return static_cast<CBehaviourGraphInstance*>(slot->privateData); }
  // The log without the deactivations.
  std::vector<std::string> Activations() const {
    std::vector<std::string> out;
    for (const std::string& entry : log)
      if (entry.find("deactivate") == std::string::npos) out.push_back(entry);
    return out;
  }

  std::vector<std::string> log;
  LoggingNative a{&log, "a"}, b{&log, "b"}, c{&log, "c"};
  AddFunction add;
};

TEST_F(BehaviourRuntimeTest, ANativeThatStaysInactiveEndsRightAfterActivate) {
  ASSERT_TRUE(Load(""));
  Start(0x3990000, 1);
  EXPECT_EQ(slot, nullptr);
  EXPECT_EQ(log, (std::vector<std::string>{"a:1", "a:deactivate"}));
  EXPECT_EQ(context.fired, std::vector<int32_t>{0});
  // With stays set, the activation survives both Activate and an update. Clearing it and sending
  // event 1 to the same activation ends it, which adds the second deactivation counted below.
  a.stays = true;
  Start(0x3990000, 0);
  ASSERT_NE(slot, nullptr);
  root.Update(0.025f);
  EXPECT_NE(slot, nullptr);
  a.stays = false;
  Start(0x3990000, 1);
  EXPECT_EQ(slot, nullptr);
  EXPECT_EQ(std::count(log.begin(), log.end(), "a:deactivate"), 2);
}

TEST_F(BehaviourRuntimeTest, AOneNodeGraphFiresItsOwnOutputInTheSamePass) {
  ASSERT_TRUE(Load("behaviour solo 0x3840000 events 1 1\n"
                   "graph solo\n  node n a\n  input 0 -> n 0\n  on n 0 -> fire 0\nend\n"));
  Start(0x3840000);
  ASSERT_NE(slot, nullptr);
  EXPECT_TRUE(log.empty());  // nothing runs before ProcessEvents
  // Draining directly, without an update of the root, makes the state in between visible: the node
  // has ended and the graph is inactive, but its slot remains until the next update.
  Instance()->ProcessEvents();
  EXPECT_EQ(Activations(), std::vector<std::string>{"a:0"});
  EXPECT_EQ(context.fired, std::vector<int32_t>{0});
  EXPECT_FALSE(slot->active);  // its last node ended
  root.Update(0.025f);
  EXPECT_EQ(slot, nullptr);
}

TEST_F(BehaviourRuntimeTest, EventsFiredWhileDrainingRunAfterThoseAlreadyQueued) {
  ASSERT_TRUE(Load("behaviour order 0x3840000 events 2 1\n"
                   "graph order\n  node x a\n  node y b\n  node z c\n  input 0 -> x 0\n  input 1 -> y 0\n"
                   "  on x 0 -> z 1\nend\n"));
  Start(0x3840000, 0);
  // Both starts reach the same waiting graph, so x 0 and y 0 are queued before anything runs. When
  // x fires, z 1 goes behind y, which gives a, b, c and not a, c, b.
  Start(0x3840000, 1);
  root.Update(0.025f);
  EXPECT_EQ(Activations(), (std::vector<std::string>{"a:0", "b:0", "c:1"}));
}

TEST_F(BehaviourRuntimeTest, AnExpressionIsCalledOncePerPassUntilAnOutputChanges) {
  // Reads the same input twice within one activation, optionally setting an output in between, so
  // that the number of calls to add reveals whether the first result was reused.
  class Reader : public IBehaviour {
   public:
    void Activate(CBehaviourActivation* activation, int32_t) override {
      IBehaviourContext* context = activation->context;
      first = ReadInt(context->GetInput(activation, 0));
      const int32_t seven = 7;
      // Setting an output makes the remembered result of the expression stale, even though the
      // constants 1 and 2 do not depend on it. The second read therefore calls add again and still
      // gives 3.
      if (setBetween) context->SetOutput(activation, 0, &seven);
      second = ReadInt(context->GetInput(activation, 0));
    }
    bool setBetween = false;
    int32_t first = 0, second = 0;
  } reader;
  ASSERT_TRUE(Load("behaviour g 0x3840000 events 1 1\n"
                   "graph g\n  node r reader\n  const one int 1\n  const two int 2\n  expr sum add one two\n"
                   "  value r 0 = sum\n  input 0 -> r 0\nend\n"));
  FindLibraryByNumber(900)->RegisterBehaviour(0x39c0000, &reader);
  struct Case {
    bool setBetween;
    int calls;
  };
  for (const Case& c : {Case{false, 1}, Case{true, 2}}) {
    add.calls = 0;
    reader.setBetween = c.setBetween;
    Start(0x3840000);
    root.Update(0.025f);
    EXPECT_EQ(add.calls, c.calls) << c.setBetween;
    EXPECT_EQ(reader.first, 3);
    EXPECT_EQ(reader.second, 3);
    // Removes what the first case left, so that the second case starts its own activation.
    root.Clear();
  }
}

TEST_F(BehaviourRuntimeTest, ANestedGraphIsDrainedByItsParent) {
  ASSERT_TRUE(Load("behaviour inner 0x3840000 events 1 1\nbehaviour outer 0x3850000 events 1 1\n"
                   "graph inner\n  node n a\n  input 0 -> n 0\n  on n 0 -> fire 0\nend\n"
                   "graph outer\n  node i inner\n  node m b\n  input 0 -> i 0\n  on i 0 -> m 0\n  on m 0 -> fire 0\nend\n"));
  Start(0x3850000);
  // One call on the outer instance is enough: a runs inside the inner graph, its output leaves
  // through i and queues m, and only m's output reaches the context. That is why fired holds a
  // single 0.
  Instance()->ProcessEvents();
  EXPECT_EQ(Activations(), (std::vector<std::string>{"a:0", "b:0"}));
  EXPECT_EQ(context.fired, std::vector<int32_t>{0});
  root.Update(0.025f);
  EXPECT_EQ(slot, nullptr);
}

TEST_F(BehaviourRuntimeTest, ExhaustedPoolsSkipWithoutAFault) {
  const std::string graphs = "behaviour two 0x3840000 events 2 1\n"
                             "graph two\n  node x a\n  node y b\n  input 0 -> x 0\n  input 1 -> y 0\nend\n";
  struct Case {
    OXAENGINE_Config pools;
    OXAENGINE_RuntimeConfig runtime;
    std::vector<std::string> ran;
    const char* print;
  };
  // In the first case two activations cover the graph and x but not y. In the second, the queue
  // has one entry, so the event for y is lost when it is queued. In the third, no medium data
  // block is available and neither node runs.
  const Case cases[] = {
      {{2, 0, 0, 1, 0}, {8, 512}, {"a:0"}, "CMemoryPool::Allocate - the activation pool is exhausted\n"},
      {{4, 0, 0, 1, 0}, {1, 512}, {"a:0"}, "CMemoryPool::Allocate - the event queue pool is exhausted\n"},
      {{4, 0, 0, 0, 1}, {8, 512}, {}, "CMemoryPool::Allocate - the medium data pool is exhausted\n"},
  };
  ASSERT_TRUE(Load(graphs));
  for (const Case& c : cases) {
    Restart(c.pools, c.runtime);
    host.prints.clear();
    log.clear();
    // Nodes that stay keep their activations. If x ended at once, its activation would be free
    // again for y and the first case would not run out.
    a.stays = b.stays = true;
    Start(0x3840000, 0);
    Start(0x3840000, 1);
    // A start that ran out of memory can leave no slot, and then there is nothing to update.
    if (slot) root.Update(0.025f);
    EXPECT_EQ(Activations(), c.ran) << c.print;
    EXPECT_EQ(host.Count(c.print), 1) << c.print;
    root.Clear();
  }
}

TEST_F(BehaviourRuntimeTest, EventsThatFireEachOtherForeverRunAThousandACall) {
  ASSERT_TRUE(Load("behaviour loop 0x3840000 events 1 1\n"
                   "graph loop\n  node x a\n  node y b\n  input 0 -> x 0\n  on x 0 -> y 0\n  on y 0 -> x 0\nend\n"));
  Start(0x3840000);
  // The two nodes trigger each other without end, so only the limit of 1000 events returns
  // control. The event still waiting is kept for the next call.
  Instance()->ProcessEvents();
  std::vector<std::string> ran = Activations();
  ASSERT_EQ(ran.size(), 1000u);
  EXPECT_TRUE(slot->active);  // its waiting events keep it
  Instance()->ProcessEvents();
  ran = Activations();
  ASSERT_EQ(ran.size(), 2000u);
  // Entry 999 is b and entry 1000 is a, so the second call resumes exactly where the first
  // stopped, without losing or repeating an event.
  for (size_t i = 0; i < ran.size(); ++i) EXPECT_EQ(ran[i], i % 2 ? "b:0" : "a:0") << i;
  // Both calls stop at the limit, yet a single print is expected for the two together.
  EXPECT_EQ(host.prints.size(), 1u);
}

// Forty sums of constants and a chain of twenty, read by one node in one
// pass: more than a 512-byte ring holds.
TEST_F(BehaviourRuntimeTest, APassThatWouldWrapTheRingGivesTheValuesOfALargeRing) {
  // Folds its inputs into one number whose value depends on their order: multiplying by 31 before
  // each addition makes a swapped or overwritten input change the result, which a plain sum could
  // hide. Unsigned arithmetic lets the number wrap without undefined behaviour.
  class Summer : public IBehaviour {
   public:
    void Activate(CBehaviourActivation* activation, int32_t) override {
      uint32_t sum = 0;
      for (int32_t i = 0; i < activation->context->ExtraInputValues(activation); ++i)
        sum = sum * 31 + static_cast<uint32_t>(ReadInt(activation->context->GetInput(activation, i)));
      activation->context->SetOutput(activation, 0, &sum);
      activation->context->FireOutput(activation, 0);
    }
  } summer;
  std::string graph = "behaviour g 0x3840000 events 1 1 out 4\ngraph g\n  node s summer xin";
  // The 61 four-byte inputs are the 40 sums e0 to e39, the 20 links of the chain and a second read
  // of e0.
  for (int i = 0; i < 61; ++i) graph += " 4";
  graph += "\n  const k int 5\n";
  // Constant ci is 7i and k is 5, so ei is 7i + 5, for example e3 = 26. As each sum differs, a
  // value read from the wrong place is noticed.
  for (int i = 0; i < 40; ++i) graph += "  const c" + std::to_string(i) + " int " + std::to_string(i * 7) + "\n";
  for (int i = 0; i < 40; ++i) graph += "  expr e" + std::to_string(i) + " add c" + std::to_string(i) + " k\n";
  graph += "  expr h0 add k k\n";
  // Each link needs the one before it, so h19 depends on 19 earlier results. For example h2 = 10 +
  // 7 + 14 = 31.
  for (int i = 1; i < 20; ++i) graph += "  expr h" + std::to_string(i) + " add h" + std::to_string(i - 1) + " c" + std::to_string(i) + "\n";
  for (int i = 0; i < 40; ++i) graph += "  value s " + std::to_string(i) + " = e" + std::to_string(i) + "\n";
  for (int i = 0; i < 20; ++i) graph += "  value s " + std::to_string(40 + i) + " = h" + std::to_string(i) + "\n";
  // Input 60 asks for e0 again after 60 other results have been read. It must still be 5 even if
  // its first copy has been overwritten in the small ring.
  graph += "  value s 60 = e0\n  input 0 -> s 0\n  on s 0 -> set 0\n  output 0 = s:0\nend\n";
  ASSERT_TRUE(Load(graph));
  FindLibraryByNumber(900)->RegisterBehaviour(0x39d0000, &summer);
  std::vector<std::pair<int32_t, int32_t>> results;
  // The 8192-byte run serves as the reference for the 512-byte one. Restart rebuilds the runtime
  // for each size, so nothing remembered in one run reaches the other.
  for (int32_t ring : {512, 8192}) {
    Restart(poolConfig, {40, ring});
    context.outputs.clear();
    add.calls = 0;
    Start(0x3840000);
    root.Update(0.025f);
    ASSERT_EQ(context.outputs.size(), 1u) << ring;
    results.push_back(context.outputs[0]);
    // There are 60 distinct expressions, 40 sums and 20 links. A lower bound leaves room for
    // results that have to be computed again.
    EXPECT_GE(add.calls, 60) << ring;
    root.Clear();
  }
  EXPECT_EQ(results[0], results[1]);
}

}  // namespace
