/*
 * Runs message responses on packages built in memory and checks what they leave behind: the
 * object's current script, the queued messages, the queued package operations and the name stack.
 * The fixture writes a package into the fake host, opens it through the engine and hands the
 * response for message 0x77 straight to RunResponses, so the queues can be read before anything is
 * dispatched. Tests that count messages empty the queue after opening, so that just the response's
 * own messages remain. The later tests cover the target table, the collected names and the freeing
 * of command texts.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "fake_feng_host.h"
#include "fng_fixtures.h"
#include "lib/cmn/feng/fe_null_host.h"
#include "lib/cmn/feng/fe_pool.h"
#include "lib/cmn/feng/fengine.h"
#include "platform/memory/heap.h"
#include "platform/text/name_hash.h"

using namespace fefix;

namespace {

using fnggen::FngCommand;
using fnggen::FngResponse;

// A, B and C are the scripts made current before a run; X and Y are the ones a branch starts, so
// the current script afterwards tells which branch ran.
constexpr uint32_t kRespScriptA = 0xA, kRespScriptB = 0xB, kRespScriptC = 0xC, kRespScriptX = 0x10,
                   kRespScriptY = 0x11;
constexpr uint32_t kRespZ = 0x5A;

// One object with the scripts the conditionals test, and the response under test.
FngObject RespActor(uint32_t id, std::vector<FngCommand> commands) {
  FngObject actor = Image(id, "Actor" + std::to_string(id), 1.0f);
  for (uint32_t s : {kRespScriptA, kRespScriptB, kRespScriptC, kRespScriptX, kRespScriptY}) {
    FngScript script = Script("S" + std::to_string(s), 100);
    // Replaces the id that Script gave it, so that commands and expectations can use the short
    // constants.
    script.id = s;
    actor.scripts.push_back(script);
  }
  actor.responses.push_back({0x77, std::move(commands)});
  return actor;
}

struct RespMessage {
  uint32_t id;
  int32_t code;
  const FEObject* object;
};

class FEngResponses : public ::testing::Test {
 protected:
  void SetUp() override { engine.host = &host; }

  // The image is stored under the package's own name, which is also the name it is opened by.
  // Opening the same name again therefore replaces the image first.
  FEPackage* Open(const FngPackage& p, uint32_t mask = 0xFF) {
    host.images[p.name] = Write(p);
    return engine.OpenPackage(p.name.c_str(), 0, mask);
  }
  FEPackage* OpenWith(std::vector<FngObject> objects, std::vector<FngResponse> own = {}) {
    FngPackage p;
    p.name = "resp.fng";
    p.objects = std::move(objects);
    p.packageResponses = std::move(own);
    return Open(p);
  }
  // Copies the queue without removing anything, so it can be called before dispatch and leaves the
  // engine as it was.
  std::vector<RespMessage> Queued() const {
    std::vector<RespMessage> out;
    for (FEMessage* m = FEFirst<FEMessage>(engine.messages); m; m = FENext(m))
      out.push_back({m->messageId, m->target.code, m->target.object});
    return out;
  }
  // Each operation becomes its number and name in one text, such as "2:child.fng", paired with its
  // mask. An operation without a name ends at the colon.
  std::vector<std::pair<std::string, uint32_t>> Ops() const {
    std::vector<std::pair<std::string, uint32_t>> out;
    for (FEPackageOp* op = FEFirst<FEPackageOp>(engine.packageOps); op; op = FENext(op))
      out.emplace_back(std::to_string(op->operation) + ":" + (op->name ? op->name : ""), op->mask);
    return out;
  }
  // With no object the response is looked up among the package's own ones. Both lookups use 0x77,
  // the id that RespActor gives its response.
  void RunOn(FEPackage* p, FEObject* o, uint32_t mask = 0xFF) {
    engine.RunResponses(FEFindResponse(o ? o->responses : p->responses, 0x77), o, p, mask);
  }

  FakeFEngHost host;
  FEngine engine;
};

TEST_F(FEngResponses, ConditionalsRunTheBranchOfTheCurrentScript) {
  const std::vector<FngCommand> ifElse = {{768, kRespScriptA, {}, 0}, {0, kRespScriptX, {}, 0}, {1280, 0, {}, 0},
                                          {0, kRespScriptY, {}, 0},   {1281, 0, {}, 0},          {2, kRespZ, {}, 0}};
  // Skipping has to count nested tests. With C current the outer test fails, and the inner 1281
  // must not end the skip, or the else at 1280 would be missed. With A current the inner test
  // fails and its 1281 ends that skip; the outer else is then passed over, so neither X nor Y
  // starts.
  const std::vector<FngCommand> nested = {{768, kRespScriptA, {}, 0}, {768, kRespScriptB, {}, 0},
                                          {0, kRespScriptX, {}, 0},   {1281, 0, {}, 0},
                                          {1280, 0, {}, 0},           {0, kRespScriptY, {}, 0},
                                          {1281, 0, {}, 0}};
  const std::vector<FngCommand> ifNot = {{769, kRespScriptA, {}, 0}, {0, kRespScriptX, {}, 0}, {1281, 0, {}, 0},
                                         {2, kRespZ, {}, 0}};
  struct Row {
    const char* what;
    const std::vector<FngCommand>* commands;
    uint32_t current, expected;
    // The send of kRespZ stands after the closing 1281, so it happens whichever branch ran. The
    // nested list has no such send.
    bool sendsZ;
  };
  const Row rows[] = {
      {"if A, current A: then branch", &ifElse, kRespScriptA, kRespScriptX, true},
      {"if A, current B: else branch", &ifElse, kRespScriptB, kRespScriptY, true},
      {"nested, current C: only the outer else", &nested, kRespScriptC, kRespScriptY, false},
      {"nested, current A: inner test fails, nothing", &nested, kRespScriptA, kRespScriptA, false},
      {"if not A, current A: skipped to the end", &ifNot, kRespScriptA, kRespScriptA, true},
      {"if not A, current B: runs", &ifNot, kRespScriptB, kRespScriptX, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // Every row opens resp.fng anew, so what the row before left in the engine is closed first.
    engine.Shutdown();
    FEPackage* p = OpenWith({RespActor(1, *row.commands)});
    ASSERT_NE(p, nullptr);
    FEObject* actor = p->FindObjectById(1);
    ASSERT_NE(actor->SetScript(row.current, true), nullptr);
    engine.messages.DeleteAll();
    RunOn(p, actor);
    ASSERT_NE(actor->current, nullptr);
    EXPECT_EQ(actor->current->id, row.expected);
    const std::vector<RespMessage> queued = Queued();
    ASSERT_EQ(queued.size(), row.sendsZ ? 1u : 0u);
    if (row.sendsZ) {
      EXPECT_EQ(queued[0].id, kRespZ);
      EXPECT_EQ(queued[0].code, -1) << "code 2 goes to the game";
    }
  }
}

TEST_F(FEngResponses, OpenPerControllerQueuesOneChildForEachBitOfTheMessageMask) {
  FEPackage* p = OpenWith({RespActor(1, {{514, 0, "child.fng", 0}})});
  ASSERT_NE(p, nullptr);
  // 0b101 has bits 0 and 2 set, which gives two operations with the masks 1 and 4 rather than one
  // with 5. The package's own mask drops from 0xFF to 0xFA.
  RunOn(p, p->FindObjectById(1), 0b101);
  const std::vector<std::pair<std::string, uint32_t>> expected = {{"2:child.fng", 1}, {"2:child.fng", 4}};
  EXPECT_EQ(Ops(), expected);
  EXPECT_EQ(p->controllerMask, 0xFFu & ~0b101u) << "the package gives up both controllers at once";
}

TEST_F(FEngResponses, SendTargetsAreTakenAsIsLookedUpOrAllPackages) {
  // The last field is the target. A code 1 command keeps -4 and -1 as they are and looks other
  // values up as object ids: 2 finds the second object, while -5 finds none and becomes 0. The
  // code 3 command ends with target -5 although its field is 0.
  FEPackage* p = OpenWith({RespActor(1, {{1, 0x51, {}, -5}, {1, 0x52, {}, -4}, {1, 0x53, {}, -1}, {1, 0x54, {}, 2},
                                         {3, 0x55, {}, 0}}),
                           Image(2, "Other", 1.0f)});
  ASSERT_NE(p, nullptr);
  engine.messages.DeleteAll();
  RunOn(p, p->FindObjectById(1));
  const std::vector<RespMessage> q = Queued();
  ASSERT_EQ(q.size(), 5u);
  EXPECT_EQ(q[0].code, 0) << "-5 is no object of the package: every package";
  EXPECT_EQ(q[0].object, nullptr);
  EXPECT_EQ(q[1].code, -4);
  EXPECT_EQ(q[2].code, -1);
  EXPECT_EQ(q[3].object, p->FindObjectById(2));
  EXPECT_EQ(q[4].code, -5) << "code 3: the game's handlers";
}

TEST_F(FEngResponses, NameStackRefusesASeventeenthPushAndPopsNothingWhenEmpty) {
  FngPackage own;
  own.name = "stack.fng";
  // Message 0x77 pushes a name and 0x78 pops one.
  own.packageResponses = {{0x77, {{704, 0, {}, 0}}}, {0x78, {{705, 0, {}, 0}}}};
  FEPackage* p = Open(own);
  ASSERT_NE(p, nullptr);
  engine.RunResponses(FEFindResponse(p->responses, 0x78), nullptr, p, 0xFF);
  EXPECT_TRUE(Ops().empty()) << "pop on an empty stack";
  EXPECT_EQ(p->controllerMask, 0xFFu);
  // Fills all sixteen places directly, so the push below meets a full stack. The pop after it must
  // give back kept15.fng, which shows that the refused push overwrote nothing.
  for (int i = 0; i < 16; ++i) std::snprintf(engine.nameStack[i], sizeof(engine.nameStack[i]), "kept%d.fng", i);
  engine.nameStackCount = 16;
  RunOn(p, nullptr);
  EXPECT_EQ(engine.nameStackCount, 16u);
  EXPECT_STREQ(engine.nameStack[15], "kept15.fng");
  engine.RunResponses(FEFindResponse(p->responses, 0x78), nullptr, p, 0xFF);
  const std::vector<std::pair<std::string, uint32_t>> expected = {{"3:kept15.fng", 0xFF}};
  EXPECT_EQ(Ops(), expected);
}

TEST_F(FEngResponses, ObjectCommandsInAPackagesOwnResponseAreSkippedAlone) {
  // There is no object whose script could be tested, so commands 0, 768 and 769 are passed over
  // one by one and the sends between them still run. The 769 has no closing 1281; skipping its
  // block would lose the second send.
  FEPackage* p = OpenWith({}, {{0x77, {{0, kRespScriptX, {}, 0}, {768, kRespScriptA, {}, 0}, {2, kRespZ, {}, 0},
                                        {1281, 0, {}, 0}, {769, kRespScriptA, {}, 0}, {2, kRespZ + 1, {}, 0}}}});
  ASSERT_NE(p, nullptr);
  engine.messages.DeleteAll();
  RunOn(p, nullptr);
  const std::vector<RespMessage> q = Queued();
  ASSERT_EQ(q.size(), 2u) << "each test is skipped, not its block";
  EXPECT_EQ(q[0].id, kRespZ);
  EXPECT_EQ(q[1].id, kRespZ + 1);
}

TEST_F(FEngResponses, TargetTableListsObjectsPerIdInVisitingOrder) {
  FngObject group = Group(10, "Group", 1.0f);
  FngObject child = Image(11, "Child", 1.0f);
  child.parent = 10;
  child.responses = {{0x200, {}}};
  group.responses = {{0x100, {}}, {0x200, {}}};
  FngObject twice = Image(12, "Twice", 1.0f);
  // The same message id appears twice on this object, and the table lists the object once for each
  // response, giving 10, 12, 12 for 0x100.
  twice.responses = {{0x100, {}}, {0x300, {}}, {0x100, {}}};
  FEPackage* p = OpenWith({group, child, twice});
  ASSERT_NE(p, nullptr);
  p->BuildTargetLists();
  struct Expected {
    uint32_t id;
    std::vector<uint32_t> objects;
  };
  const std::vector<Expected> expected = {{0x100, {10, 12, 12}}, {0x200, {10, 11}}, {0x300, {12}}};
  ASSERT_EQ(p->targetCount, expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(i);
    const FEMsgTargetList& list = p->targets[i];
    EXPECT_EQ(list.messageId, expected[i].id);
    EXPECT_EQ(list.capacity, list.count);
    std::vector<uint32_t> ids;
    for (uint32_t k = 0; k < list.count; ++k) ids.push_back(list.objects[k]->id);
    EXPECT_EQ(ids, expected[i].objects);
  }
  engine.SendMessage(0x200, nullptr, p, -4, 1);
  engine.DispatchMessages();
  // Sending and dispatching the message must not add to the table: 0x200 still has its two
  // objects.
  EXPECT_EQ(p->FindTargets(0x200)->count, 2u);

  FEPackage* empty = OpenWith({Image(1, "Quiet", 1.0f)});
  ASSERT_NE(empty, nullptr);
  empty->BuildTargetLists();
  EXPECT_EQ(empty->targetCount, 0u);
  EXPECT_EQ(empty->targets, nullptr);
}

TEST_F(FEngResponses, CollectedNamesAreTheOwnResponsesFirstAndOnlyPackageCommands) {
  FngObject actor = Image(1, "Actor", 1.0f);
  // Code 2 is no package command, so its text is left out although it has one. Command 515 in the
  // package's own response is left out as well, having no text.
  actor.responses = {{0x1, {{516, 0, "quiet.fng", 0}, {2, 0, "not a name", 0}, {512, 0, "swap.fng", 0}}}};
  FEPackage* p = OpenWith({actor}, {{0x2, {{513, 0, "child.fng", 0}, {515, 0, {}, 0}, {514, 0, "each.fng", 0}}}});
  ASSERT_NE(p, nullptr);
  FENameCollection* names = p->CollectNames();
  ASSERT_NE(names, nullptr);
  std::vector<std::pair<std::string, uint32_t>> got;
  for (uint32_t i = 0; i < names->count; ++i) got.emplace_back(names->Names()[i].text, names->Names()[i].code);
  const std::vector<std::pair<std::string, uint32_t>> expected = {
      {"child.fng", 513}, {"each.fng", 514}, {"quiet.fng", 516}, {"swap.fng", 512}};
  EXPECT_EQ(got, expected);
  // Names and texts share one allocation, so the single FEngFree below releases them all and the
  // texts must not be used after it.
  const auto* first = reinterpret_cast<const char*>(names);
  for (uint32_t i = 0; i < names->count; ++i) {
    EXPECT_GT(names->Names()[i].text, first) << "the texts live inside the block";
    EXPECT_LT(names->Names()[i].text, first + MEM_size(names));
  }
  FEngFree(names);
  EXPECT_EQ(OpenWith({Image(1, "Quiet", 1.0f)})->CollectNames(), nullptr);
}

// Serves one image and records nothing, so that only the engine allocates
// between two readings of the heap.
class RespQuietHost : public FEngNullHost {
 public:
  std::vector<uint8_t> image;
  void* LoadPackageData(const char*, uint32_t* size, bool* freeImage) override {
    // A fresh copy from the engine's allocator for each open, because setting freeImage hands the
    // block over to the engine to release. The host keeps its own image for the next open.
    void* block = FEngAlloc(static_cast<uint32_t>(image.size()));
    std::memcpy(block, image.data(), image.size());
    *size = static_cast<uint32_t>(image.size());
    *freeImage = true;
    return block;
  }
};

TEST_F(FEngResponses, TextOnACommandOfAnotherCodeIsFreedWithTheCommand) {
  FngObject actor = Image(1, "Actor", 1.0f);
  actor.responses = {{0x1, {{2, 0x9, "a text on a send", 0}, {0, 0, "and on a script start", 0}}}};
  FngPackage p;
  p.name = "texts.fng";
  p.objects = {actor};
  RespQuietHost quiet;
  quiet.image = Write(p);
  engine.host = &quiet;
  engine.ClosePackage(engine.OpenPackage("texts.fng", 0, 0xFF));  // the engine's record pools are warm from here on
  // Read after one full open and close, so that memory the pools keep for reuse is already taken
  // and does not look like a loss.
  const int32_t before = MEM_totalfree(8);
  FEPackage* opened = engine.OpenPackage("texts.fng", 0, 0xFF);
  ASSERT_NE(opened, nullptr);
  EXPECT_STREQ(FEFindResponse(opened->FindObjectById(1)->responses, 0x1)->commands[0].text, "a text on a send");
  // Shows that an open package does draw on the memory being measured; without this the equality
  // after closing could hold for no reason.
  EXPECT_LT(MEM_totalfree(8), before);
  engine.ClosePackage(opened);
  EXPECT_EQ(MEM_totalfree(8), before) << "commands and every text back in the engine's memory";
}

}  // namespace
