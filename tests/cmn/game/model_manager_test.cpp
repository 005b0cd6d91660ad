// The model manager over the default data's front-end figures, built into a
// game folder of the test's own, on the host's device.
#include "cmn/game/model_manager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include "anim/banks/anim_bank.h"
#include "anim/requests/anim_request.h"
#include "anim/skeleton/anim_buffer.h"
#include "cmn/ai/director/rotating_lights.h"
#include "data_source.h"
#include "lib/cmn/render_qxgl/render.h"
#include "lib/cmn/render_qxgl/render_fast_model.h"
#include "lib/cmn/render_qxgl/render_model.h"
#include "lib/cmn/render_qxgl/viewport.h"
#include "platform/memory/heap.h"
#include "platform/memory/memory.h"
#include "platform/runtime/game_timer.h"
#include "qxgl/back_buffer.h"
#include "qxgl/methods/golden_png.h"
#include "qxgl/loader/module_fixture.h"
#include "qxgl/models/model_fixture.h"
#include "qxgl/state/geo_prim_state.h"
#include "facade_game.h"
#include "heap_check.h"
#include "cached_builds.h"

namespace {

namespace fs = std::filesystem;
using modeltest::ModelText;

constexpr int kSize = 96;
// 0x400, 0x80, 0x40, 0x8 and 0x2 together. The tests below show three effects: 0x2 builds the
// animation side, 0x400 picks the attached part list, and the absence of 0x800 lets the index
// image go after loading.
constexpr uint32_t kPlayerRowFlags = 0x4CA;
// The front end's index: 0 idle, 1 wave, 2 cheer, 3 stride, 4-7 idle.
constexpr int kWave = 1;
constexpr int kCheer = 2;
// Must equal the number of entries in play.map, since the bank's resolved count is compared with
// it.
constexpr int kIndexEntries = 8;

// Sets up the game folder, the device and the clock but loads no set: each test calls LoadSet
// itself, so it can first change a table row or write a module.
class ModelManagerTest : public testing::Test {
 protected:
  // The files have to be in place before a set is loaded, because the rows find them by paths
  // inside the game folder. The two models are taken out of the archive's build and written as
  // loose files at the folder's root.
  void SetUp() override {
    StartFacadeGame(home, kSize);
    game = home.root / "game";
    const fs::path data = GELVARO_DATA_DIR;
    ASSERT_TRUE(CachedBuildSource(data / "gamedata" / "skel.skeleton.txt", game / "gamedata"));
    ASSERT_TRUE(CachedBuildSource(data / "fefluff" / "play_an.bank.txt", game / "fefluff"));
    ASSERT_TRUE(CachedBuildSource(data / "fefluff" / "play.map.txt", game / "fefluff"));
    std::vector<BigfMember> members = {{"player2.model.txt", {}}, {"goalie2.model.txt", {}}};
    std::string error;
    ASSERT_TRUE(CachedBuildModelMembers(data / "gamedata" / "players.viv", members, error)) << error;
    for (const BigfMember& member : members) {
      std::ofstream out(game / member.name, std::ios::binary);
      out.write(reinterpret_cast<const char*>(member.data.data()), static_cast<std::streamsize>(member.data.size()));
    }
    ASSERT_TRUE(ANIM_HeapInit());
    // A thousand ticks make a second, so Advance(250) moves an animation on by a quarter of a
    // second.
    clock.rateA = clock.rateB = 1000;
  }
  // The manager is a member and outlives this call, so it is emptied by hand while the animation
  // heap and the game it took its blocks from are still up.
  void TearDown() override {
    manager.UnloadAll();
    ANIM_HeapShutdown();
    StopFacadeGame();
  }
  // The current instance's request of a row.
  CAnimRequest* Request(int row, int instance = 0) {
    // A row that built no animation has no request manager, which gives null here instead of a
    // crash.
    CAnimRequestManager* requests = manager.GetRequestManager(row);
    return requests ? requests->GetRequest(instance) : nullptr;
  }
  // The row's first instance drawn from the front (the figure faces +x) onto a black screen.
  std::vector<uint32_t> Picture(int row) {
    // The matrix below is the camera's own place in the world, 420 units out on +x and 110 up. It
    // is inverted because the camera takes the world-to-view transform. Without the clear, a
    // second picture in one test would still show the first figure.
    CRenderCamera camera;
    // The camera's axes: x = -z of the world, y up, z (backwards) = +x of the world.
    Matrix4 view{{0, 0, -1, 0, 0, 1, 0, 0, 1, 0, 0, 0, 420, 110, 0, 1}};
    view.Invert();
    camera.SetMatrix(view);
    CRenderViewPort viewport(0, 0, kSize, kSize, 10, 2000, &camera, nullptr, 0, 0, 0);
    viewport.Begin();
    viewport.Clear();
    manager.RenderModel(row, 0, nullptr);
    viewport.End();
    return ReadLibraryBackBuffer(kSize);
  }
  // "lit.o": a model of two variations (one for each instance) with a state
  // block and a light block.
  void WriteLitModel() {
    // Call this before loading the set that names "lit". The second variation is a copy that
    // differs only in name, so both share one parameter table and yet become separate models.
    ModelText lit;
    lit.name = "lit";
    lit.single = {3};
    lit.parameterTable = "lit_params";
    lit.parameterCount = 3;
    ModelText second = lit;
    second.name = "lit.variation1";
    WriteGameFile(game / "lit.o", BuildModule(std::string(modeltest::kDrawMethod) + lit.Text() + second.Text() +
                                              modeltest::StateLightParameters("lit")));
  }
  // The lowest row with a lit pixel, -1 for none.
  static int LowestLitRow(const std::vector<uint32_t>& pixels) {
    // Rows count downwards from the top, so the scan starts at the bottom and stops at the first
    // hit. The mask drops the alpha byte, which would otherwise make a black pixel count as lit.
    for (int row = kSize - 1; row >= 0; --row)
      for (int x = 0; x < kSize; ++x)
        if (pixels[static_cast<size_t>(row) * kSize + x] & 0xFFFFFFu) return row;
    return -1;
  }
  // Picture clears to black, so this counts what the figure covers, except where it is itself pure
  // black.
  static int LitPixels(const std::vector<uint32_t>& pixels) {
    int lit = 0;
    for (uint32_t pixel : pixels) lit += (pixel & 0xFFFFFFu) != 0 ? 1 : 0;
    return lit;
  }
  // The blocks in use of the game heap.
  static int BlocksInUse() {
    // Walks the whole block chain of heap 0. The total includes blocks that have nothing to do
    // with the manager, so the tests compare differences and not the number itself.
    int blocks = 0;
    for (const MemBlockInfo& block : heapChain(0)) blocks += block.mark == MEM_MARK_NEW ? 1 : 0;
    return blocks;
  }

  // Members are destroyed in reverse order: the manager goes first, while the clock it was given
  // and the folder still exist.
  TempHome home;
  fs::path game;
  CValueClock clock;
  CModelManager manager;
};

// "player" must not match "player2" by its beginning, and neither an empty nor a null name may
// match one of the 258 rows whose name is null.
TEST_F(ModelManagerTest, RowsAreFoundByTheirNamesOnlyAndUnnamedRowsNever) {
  manager.LoadSet(0, nullptr, &clock);
  EXPECT_EQ(manager.CurrentSet(), 0);
  EXPECT_EQ(manager.RowCount(), 260);
  EXPECT_EQ(manager.FindRow("player2"), 0);
  EXPECT_EQ(manager.FindRow("Goalie2"), 1) << "names compare as their hashes, case aside";
  for (const char* name : std::initializer_list<const char*>{"nobody", "", "player", nullptr}) EXPECT_EQ(manager.FindRow(name), -1) << (name ? name : "null");
  for (int row = 2; row < manager.RowCount(); ++row) {
    EXPECT_EQ(manager.Description(row)->name, nullptr);
    EXPECT_EQ(manager.GetModel(row, 0), nullptr);
  }
}

TEST_F(ModelManagerTest, RowsAfterTheEndOfTheTableAreClearedAndReset) {
  // 0x2000 marks the last row of the table. It has to be set before LoadSet, which acts on it
  // while loading; added to 0x4CA it gives the 0x24CA expected below.
  manager.Table(0)[1].flags |= 0x2000;
  manager.LoadSet(0, nullptr, &clock);
  EXPECT_NE(manager.GetModel(0, 0), nullptr);
  EXPECT_EQ(manager.GetModel(1, 0), nullptr) << "the end row loads nothing";
  EXPECT_EQ(manager.FindRow("goalie2"), -1);
  EXPECT_EQ(manager.Description(1)->flags, 0x24CAu) << "the end row stays";
  for (int row = 2; row < manager.RowCount(); ++row) {
    const ModelRowDescription* d = manager.Description(row);
    // The cleared rows don't get zero flags but 0x820, with no instances, no name and an empty
    // model path.
    EXPECT_EQ(d->flags, 0x820u) << row;
    EXPECT_EQ(d->count, 0);
    EXPECT_EQ(d->name, nullptr);
    EXPECT_STREQ(d->model, "");
  }
}

TEST_F(ModelManagerTest, ThePlayerRowLoadsItsFilesAndKeepsNoIndexImage) {
  manager.LoadSet(0, nullptr, &clock);
  for (int row : {0, 1}) {
    EXPECT_EQ(manager.RowFlags(row), kPlayerRowFlags);
    EXPECT_EQ(manager.RowInstances(row), 1);
    CRenderObjFastModel* object = manager.GetModel(row, 0);
    ASSERT_NE(object, nullptr) << row;
    EXPECT_EQ(object->ModelCount(), 1) << "the model came from the .ord and .orl blocks";
    ASSERT_NE(manager.GetSkeleton(row), nullptr);
    EXPECT_TRUE(manager.GetSkeleton(row)->Bound()) << "gamedata/skel.o";
    EXPECT_EQ(manager.GetSkeleton(row)->BoneCount(), 24);
    ASSERT_NE(manager.GetBank(row), nullptr);
    EXPECT_EQ(manager.GetBank(row)->ResolvedCount(), kIndexEntries) << "fefluff/play.map over fefluff/play_an.o";
    for (int k = 0; k < kIndexEntries; ++k) EXPECT_NE(KeyedBank_Get(manager.GetBank(row), k), nullptr) << k;
    EXPECT_NE(dynamic_cast<CAnimAttachedPartList*>(manager.GetPartList(row)), nullptr) << "flag 0x400";
    // The pool behind a request shows which kind of poses the row got: a CModelPoseSet appears
    // only with flag 0x4.
    EXPECT_EQ(dynamic_cast<CModelPoseSet*>(Request(row)->pool), nullptr) << "no flag 0x4: the standard poses";
  }
  EXPECT_NE(manager.GetModel(0, 0)->GetRenderModel(), manager.GetModel(1, 0)->GetRenderModel());
  EXPECT_STREQ(manager.GetModel(0, 0)->GetRenderModel()->GetName(), "MODELMAN: 0");

  // The index image is the only block that the caller's-images flag keeps
  // beyond those the row keeps either way.
  const int row = 2;
  // Loads the row and returns how many heap blocks that added, so two loads that differ in one
  // flag can be compared.
  const auto taken = [&](uint32_t flags) {
    const int before = BlocksInUse();
    manager.LoadRowFiles(row, "player2", "fefluff/play_an", "gamedata/skel", "fefluff/play", 1, flags);
    return BlocksInUse() - before;
  };
  const int freed = taken(kPlayerRowFlags);
  // The row is emptied in between so that the second count, like the first, measures a full load
  // and not a replacement.
  manager.UnloadRow(row);
  const int kept = taken(kPlayerRowFlags | 0x800);
  EXPECT_EQ(kept - freed, 1);
}

TEST_F(ModelManagerTest, RowFlagsChooseThePartListAndThePoses) {
  manager.LoadSet(0, nullptr, &clock);
  // Without 0x400 the row gets model parts; with it, attached parts. Adding 0x10 gives neither of
  // the two classes, though a list still exists: 0x44A is attached, 0x45A is not. 0x4 alone
  // decides on whole-frame poses, so 0x4A lacks them while 0x4E and 0xCE have them.
  const struct {
    uint32_t flags;
    bool modelParts, attachedParts, wholeFrames;
  } cases[] = {{0x4A, true, false, false}, {0x4E, true, false, true}, {0x45A, false, false, false},
               {0x44A, false, true, false}, {0xCE, true, false, true}};
  for (const auto& c : cases) {
    manager.LoadRowFiles(2, "player2", "fefluff/play_an", "gamedata/skel", "fefluff/play", 2, c.flags | 0x8);
    CAnimPartList* parts = manager.GetPartList(2);
    ASSERT_NE(parts, nullptr) << std::hex << c.flags;
    EXPECT_EQ(dynamic_cast<CModelPartList*>(parts) != nullptr, c.modelParts) << std::hex << c.flags;
    EXPECT_EQ(dynamic_cast<CAnimAttachedPartList*>(parts) != nullptr, c.attachedParts) << std::hex << c.flags;
    EXPECT_EQ(parts->count, 2);
    ASSERT_NE(Request(2, 1), nullptr);
    EXPECT_EQ(dynamic_cast<CModelPoseSet*>(Request(2, 1)->pool) != nullptr, c.wholeFrames) << std::hex << c.flags;
    // Two instances at two poses each make the four items.
    EXPECT_EQ(Request(2, 1)->pool->itemCount, 4) << "two poses an instance";
  }
  manager.LoadRowFiles(2, "player2", "fefluff/play_an", "gamedata/skel", "fefluff/play", 1, 0x8);
  EXPECT_NE(manager.GetModel(2, 0), nullptr);
  EXPECT_EQ(manager.GetPartList(2), nullptr) << "without flag 0x2 no animation is built";
  EXPECT_EQ(manager.GetSkeleton(2), nullptr);
  EXPECT_FALSE(manager.PlayAnimation(2, 0, kWave, 0, nullptr, nullptr, 1.0f, 0));
}

TEST_F(ModelManagerTest, AMirrorBoneHasTheFirstColumnOfItsGlobalMatrixNegated) {
  manager.LoadSet(0, nullptr, &clock);
  // 0x4E lacks 0x400, so the part list holds CModelPart objects, the type that carries mirrorBone.
  manager.LoadRowFiles(2, "player2", "fefluff/play_an", "gamedata/skel", "fefluff/play", 1, 0x4E);
  auto* part = dynamic_cast<CModelPart*>(manager.GetPartList(2)->GetPart(0));
  ASSERT_NE(part, nullptr);
  const int bone = 9;  // an upper arm
  const float* plain = part->GetPose(CSkeleton::kGlobalMatrices, 0);
  ASSERT_NE(plain, nullptr);
  float before[16];
  // The values are copied out because the rebuild may write into the same buffer that plain points
  // to. A matrix is 16 floats, so bone 9 starts at float 144.
  std::memcpy(before, plain + 16 * bone, sizeof before);
  part->mirrorBone = bone;
  // Setting mirrorBone alone changes no matrix already built; PoseChanged makes the next GetPose
  // build them again.
  part->PoseChanged();
  const float* mirrored = part->GetPose(CSkeleton::kGlobalMatrices, 0);
  // Elements 0, 4, 8 and 12 are the first column of a matrix stored by rows; the other twelve stay
  // as they were.
  for (int e = 0; e < 16; ++e) EXPECT_EQ(mirrored[16 * bone + e], e % 4 == 0 ? -before[e] : before[e]) << e;
  // Asking again without PoseChanged must not negate a second time, as that would bring back the
  // unmirrored sign.
  EXPECT_EQ(part->GetPose(CSkeleton::kGlobalMatrices, 0)[16 * bone], -before[0]) << "negated once a rebuild";
  EXPECT_EQ(std::memcmp(mirrored + 16 * (bone + 1), plain + 16 * (bone + 1), 64), 0);
}

TEST_F(ModelManagerTest, PlayFlagsGiveTheRequestModeAndBit29PlaysAListOfOne) {
  manager.LoadSet(0, nullptr, &clock);
  // The mode is a sum: 2 by default or 1 with 0x10000000, plus 16 for 0x40000000 and 8 for
  // 0x80000000. So 0xC0000000 gives 2 + 16 + 8 = 26 and 0xD0000000 gives 1 + 16 + 8 = 25.
  const struct {
    uint32_t flags;
    uint32_t mode;
  } cases[] = {{0xC0000000u, 26}, {0, 2}, {0x10000000u, 1}, {0x40000000u, 18}, {0x80000000u, 10}, {0xD0000000u, 25}};
  for (const auto& c : cases) {
    ASSERT_TRUE(manager.PlayAnimation(0, 0, kWave, c.flags, nullptr, nullptr, 1.0f, 4));
    EXPECT_EQ(Request(0)->flags, c.mode) << std::hex << c.flags;
    EXPECT_EQ(Request(0)->userValue, 0);
  }
  const void* cheer = KeyedBank_Get(manager.GetBank(1), kCheer);
  ASSERT_TRUE(manager.PlayAnimation(1, 0, kCheer, 0x20000000u, nullptr, nullptr, 1.0f, 4));
  CAnimRequest* request = Request(1);
  // The tag is the row times 65536 plus the instance, which is how the end dispatcher finds its
  // way back to the callback.
  EXPECT_EQ(request->userValue, 65536) << "instance 0 of row 1";
  EXPECT_EQ(request->animationCount, 1);
  ASSERT_NE(request->animationList, nullptr);
  // With bit 29 the list is separate storage holding one entry, not a pointer to the request's own
  // singleAnimation field.
  EXPECT_NE(request->animationList, &request->singleAnimation);
  EXPECT_EQ(request->animationList[0], cheer);
  // The same request is played again without bit 29, so it has to change over from the list to its
  // single animation.
  ASSERT_TRUE(manager.PlayAnimation(1, 0, kCheer, 0, nullptr, nullptr, 1.0f, 4));
  EXPECT_EQ(request->singleAnimation, cheer);
  ASSERT_NE(request->head, nullptr);
  EXPECT_NE(request->head->animObject, nullptr) << "the animation started";
}

// The callback receives nothing but its argument, so what it saw is kept in globals that the test
// resets before each check.
int endCalls = 0;
void* endArgument = nullptr;
const CAnimRequest* endRequest = nullptr;
CModelManager* endManager = nullptr;
void CountEnd(void* argument) {
  ++endCalls;
  endArgument = argument;
  // EndingRequest is valid only while the callback runs, so it has to be read here and not after
  // the dispatch returns.
  endRequest = endManager ? endManager->EndingRequest() : nullptr;
}

TEST_F(ModelManagerTest, TheEndDispatcherCallsTheCallbackOfTheTagsRowAndInstance) {
  endCalls = 0;
  endManager = &manager;
  int first = 0, second = 0;
  manager.LoadSet(0, nullptr, &clock);
  ASSERT_TRUE(manager.PlayAnimation(0, 0, kWave, 0, CountEnd, &first, 1.0f, 0));
  ASSERT_TRUE(manager.PlayAnimation(1, 0, kWave, 0, CountEnd, &second, 1.0f, 0));
  // A hand-made queue item stands for a finished animation. Its request stays that of row 1
  // throughout, so only the tag can decide whose callback runs.
  CAnimQueueItem item;
  item.set = Request(1)->pool;
  item.request = Request(1);
  // 65536 is row 1, instance 0, and 0 is row 0, instance 0. Tag 1 asks for a second instance that
  // row 0 lacks, 3 * 65536 for an empty row, and -1 for no row at all; these three must call
  // nothing.
  const struct {
    int32_t tag;
    int calls;
    void* argument;
  } cases[] = {{65536, 1, &second}, {0, 1, &first}, {1, 0, nullptr}, {3 * 65536, 0, nullptr}, {-1, 0, nullptr}};
  for (const auto& c : cases) {
    endCalls = 0;
    endArgument = nullptr;
    item.userValue = c.tag;
    CModelManager::DispatchEnd(&item);
    EXPECT_EQ(endCalls, c.calls) << c.tag;
    EXPECT_EQ(endArgument, c.argument) << c.tag;
  }
  EXPECT_EQ(manager.EndingRequest(), nullptr) << "remembered only during the call";

  // A played animation that ends (wave: 30 frames at 30 a second) calls it once.
  endCalls = 0;
  endRequest = nullptr;
  ASSERT_TRUE(manager.PlayAnimation(0, 0, kWave, 0, CountEnd, &first, 1.0f, 0));
  // The wave lasts one second and a step is 200 ticks, so twelve steps cover 2.4 seconds. The loop
  // stops at the first call, and the limit keeps a lost end from hanging the test.
  for (int step = 0; step < 12 && endCalls == 0; ++step) {
    clock.Advance(200);
    manager.ResetAnimation(0, 0);
  }
  EXPECT_EQ(endCalls, 1);
  EXPECT_EQ(endArgument, &first);
  EXPECT_EQ(endRequest, Request(0));
  // The manager dies with the fixture, so the global must not keep pointing at it.
  endManager = nullptr;
}

TEST_F(ModelManagerTest, RowsAndInstancesOutsideTheTableDoNothing) {
  manager.LoadSet(0, nullptr, &clock);
  // 260 is the first row past the table, row 2 exists but is empty, and FindRow gives -1 for an
  // unknown name, so its result can be passed on unchecked.
  const struct {
    int row, instance;
  } cases[] = {{-1, 0}, {0, 1}, {0, -1}, {260, 0}, {2, 0}, {manager.FindRow("nobody"), 0}};
  for (const auto& c : cases) {
    EXPECT_EQ(manager.GetModel(c.row, c.instance), nullptr) << c.row << " " << c.instance;
    EXPECT_FALSE(manager.PlayAnimation(c.row, c.instance, kWave, 0, CountEnd, nullptr, 1.0f, 0));
    manager.ResetAnimation(c.row, c.instance);
    manager.RenderModel(c.row, c.instance, nullptr);
  }
  // The loads outside the table return nothing to compare; the check is that they come back
  // without touching memory beyond it.
  manager.Load(-1, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0, 1, 0x2);
  // Instances past the 16 bits a request's tag gives them are not made.
  manager.Load(3, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0, 70000, 0);
  // 70000 is cut to 65535 instances, the last of them number 65534. A larger index would spill
  // into the row half of the tag and name another row.
  EXPECT_EQ(manager.RowInstances(3), 0xFFFF);
  EXPECT_EQ(manager.GetModel(3, 0xFFFF), nullptr);
  manager.LoadRowFiles(261, "player2", nullptr, nullptr, nullptr, 1, 0x8);
}

TEST_F(ModelManagerTest, ARowWithoutFilesBuildsEmptyObjectsThatDrawNothing) {
  manager.LoadSet(0, nullptr, &clock);
  // 0x1000 keeps the files from being attached, while the animation side is still built. Playing
  // and drawing must therefore work on an object that holds no model.
  manager.LoadRowFiles(3, "player2", "fefluff/play_an", "gamedata/skel", "fefluff/play", 2, 0x1000 | kPlayerRowFlags);
  ASSERT_NE(manager.GetModel(3, 1), nullptr);
  EXPECT_EQ(manager.GetModel(3, 1)->ModelCount(), 0) << "no archive is ever attached";
  EXPECT_TRUE(manager.PlayAnimation(3, 1, kWave, 0, nullptr, nullptr, 1.0f, 0));
  manager.ResetAnimation(3, 1);
  EXPECT_EQ(LitPixels(Picture(3)), 0);
}

TEST_F(ModelManagerTest, LoadingTheCurrentSetDoesNothingAndAnotherUnloadsItFirst) {
  manager.LoadSet(0, nullptr, &clock);
  CRenderObjFastModel* object = manager.GetModel(0, 0);
  manager.LoadSet(0, nullptr, &clock);
  // The same pointer shows that the second call left the row alone and did not rebuild it.
  EXPECT_EQ(manager.GetModel(0, 0), object);
  EXPECT_NE(CRotatingLights::Get(), nullptr);
  // A different set frees the first one's rows, so the object pointer taken above must not be used
  // from here on.
  manager.LoadSet(1, nullptr, &clock);
  EXPECT_EQ(manager.CurrentSet(), 1);
  EXPECT_EQ(manager.RowCount(), 1);
  EXPECT_EQ(manager.GetModel(0, 0), nullptr) << "set 1's only row is empty";
  EXPECT_EQ(manager.FindRow("player2"), -1);
  manager.UnloadAll();
  EXPECT_EQ(manager.CurrentSet(), -1);
  EXPECT_EQ(CRotatingLights::Get(), nullptr);
  EXPECT_EQ(QXGLAnimationBuffer_State().skinBuffer, nullptr) << "the shared bone buffer went with the set";
}

// The bone buffer is counted by reference. The test holds one and the loaded set adds another;
// unloading may give back only the set's own, or whoever still holds the buffer would lose it.
TEST_F(ModelManagerTest, UnloadingWithoutASetLeavesTheSharedBoneBufferToWhoeverHoldsIt) {
  ASSERT_EQ(CSkeleton::InitMaxBones(50), 1);  // as the match start holds it
  manager.UnloadAll();
  EXPECT_NE(QXGLAnimationBuffer_State().skinBuffer, nullptr);
  manager.LoadSet(0, nullptr, &clock);
  manager.UnloadAll();
  EXPECT_NE(QXGLAnimationBuffer_State().skinBuffer, nullptr) << "only the reference the set took is dropped";
  // This drops the test's own reference, the last one, and only now does the buffer go.
  QXGLAnimationBuffer_Release();
  EXPECT_EQ(QXGLAnimationBuffer_State().skinBuffer, nullptr);
}

TEST_F(ModelManagerTest, SetOneBlendsEveryInstanceAndLightsItsLitRowsAmbient) {
  WriteLitModel();
  ModelRowDescription* table = manager.Table(1);
  // Two instances with flag 0x100 for the ambient light. The row must be filled before LoadSet,
  // and instance 1 then takes the model's second variation.
  table[0] = {"lit", "lit", nullptr, nullptr, nullptr, 2, 0x100, 0};
  manager.LoadSet(1, nullptr, &clock);
  ASSERT_EQ(manager.RowInstances(0), 2);
  EXPECT_EQ(manager.FindRow("lit"), 0);
  for (int i = 0; i < 2; ++i) {
    CRenderObjFastModel* object = manager.GetModel(0, i);
    ASSERT_NE(object, nullptr);
    ASSERT_EQ(object->ModelCount(), 1);
    ASSERT_NE(object->GetStateBlock(0), nullptr);
    EXPECT_EQ(object->GetStateBlock(0)->transparencyMethod, 1) << "game render state 2 is 1: blend";
    const LightParameters* light = object->GetLightBlock(0);
    ASSERT_NE(light, nullptr);
    // 0xDC is 220, so red, green and blue become 220 / 255, about 0.863, while alpha stays 1.
    const float grey = 0xDC / 255.0f;
    for (int c = 0; c < 4; ++c) EXPECT_FLOAT_EQ(light->ambient[c], c == 3 ? 1.0f : grey) << c;
  }
  // Without flag 0x100 the ambient colour is left as the model has it.
  manager.UnloadAll();
  // The set has to be unloaded before the changed flag can count, as loading the current set again
  // does nothing.
  table[0].flags = 0;
  manager.LoadSet(1, nullptr, &clock);
  EXPECT_EQ(manager.GetModel(0, 0)->GetStateBlock(0)->transparencyMethod, 1);
  EXPECT_NE(manager.GetModel(0, 0)->GetLightBlock(0)->ambient[0], 0xDC / 255.0f);
}

TEST_F(ModelManagerTest, ALitRowTakesTheRotatingLightsInWhite) {
  WriteLitModel();
  manager.Table(1)[0] = {"lit", "lit", nullptr, nullptr, nullptr, 2, 0x100, 0};
  manager.LoadSet(1, nullptr, &clock);
  CRotatingLights* lights = CRotatingLights::Get();
  ASSERT_NE(lights, nullptr);
  // Each update turns the lights by -0.03, so two of them give the angle -0.06 used below.
  lights->Update();
  lights->Update();
  // The light block is filled as the instance is drawn, so the lights have to be updated before
  // this call and the block read after it.
  manager.RenderModel(0, 1, nullptr);
  const LightParameters* block = manager.GetModel(0, 1)->GetLightBlock(0);
  ASSERT_NE(block, nullptr);
  // Mode 2 after two turns of -0.03: (200 cos a, 200 sin a, 15), normalised.
  const double a = -0.06, x = 200 * std::cos(a), y = 200 * std::sin(a), z = 15, length = std::sqrt(x * x + y * y + z * z);
  // Both lights get the same direction: 200 cos a is about 199.64, 200 sin a about -11.99 and the
  // length about 200.56, which gives roughly (0.995, -0.060, 0.075).
  for (int n = 0; n < 2; ++n) {
    EXPECT_NEAR(block->x[n], x / length, 1e-6) << n;
    EXPECT_NEAR(block->y[n], y / length, 1e-6) << n;
    EXPECT_NEAR(block->z[n], z / length, 1e-6) << n;
    for (int c = 0; c < 4; ++c) EXPECT_EQ(block->colour[n][c], 1.0f) << n;
  }
}

// Runs without the fixture and relies on the shared manager never having loaded a set; the tests
// above use a manager of their own.
TEST(ModelManagerInstance, TheProcessHasOneManagerThatStartsEmpty) {
  CModelManager& manager = CModelManager::Get();
  EXPECT_EQ(&CModelManager::Get(), &manager);
  EXPECT_EQ(manager.CurrentSet(), -1);
  EXPECT_EQ(manager.RowCount(), 0);
  EXPECT_EQ(manager.FindRow("player2"), -1) << "the rows are named only once a set is loaded";
  EXPECT_EQ(manager.GetModel(0, 0), nullptr);
}

TEST(RotatingLights, EachModeTurnsTheDirectionAndTheAngleStaysWithinATurn) {
  CRotatingLights lights;
  const struct {
    int mode;
    double x, y, z;  // before normalising, at angle a: c = 200 cos a, s = 200 sin a
  } cases[] = {{0, 15, 0, 0}, {1, 0, 15, 0}, {2, 0, 0, 15}};
  for (const auto& c : cases) {
    lights.mode = c.mode;
    lights.angle = 0.0f;
    double angle = 0.0;
    // 500 steps of 0.03 make 15 radians, more than two full turns, so the wrap is passed twice.
    for (int step = 0; step < 500; ++step) {
      lights.Update();
      // Follows the angle in double precision in the same order, wrapping first and stepping
      // after. That is why the angle may go beyond a full turn by up to one step.
      angle = std::fmod(angle, 2 * 3.14159265358979) - 0.03;
      EXPECT_LE(std::fabs(lights.angle), 2 * 3.1416f + 0.03f) << "wrapped, then advanced";
    }
    // The fixed height 15 sits on the axis the mode turns about: mode 0 gives (15, c, s), mode 1
    // (c, 15, s) and mode 2 (c, s, 15).
    const double cs = 200 * std::cos(angle), sn = 200 * std::sin(angle);
    // Mode 0 circles about the x axis: (height, c, s).
    const double v[3] = {c.mode == 0 ? c.x : cs, c.mode == 2 ? sn : c.mode == 1 ? c.y : cs, c.mode == 2 ? c.z : sn};
    const double length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(lights.direction[k], v[k] / length, 1e-4) << c.mode << " " << k;
    EXPECT_EQ(lights.w, 1.0f);
  }
}

// The count starts after one full load and unload, since blocks made once and kept for later would
// otherwise look like leaks.
TEST_F(ModelManagerTest, UnloadingEverythingGivesBackEveryBlockALoadTook) {
  manager.LoadSet(0, nullptr, &clock);
  manager.PlayAnimation(0, 0, kCheer, 0x40000000u, nullptr, nullptr, 1.0f, 0);
  manager.UnloadAll();
  // The first cycle made the pools that live on (fast-model pool, library tables).
  const int before = BlocksInUse();
  manager.LoadSet(0, nullptr, &clock);
  manager.PlayAnimation(0, 0, kCheer, 0x40000000u, nullptr, nullptr, 1.0f, 0);
  manager.PlayAnimation(1, 0, kWave, 0x20000000u, nullptr, nullptr, 1.0f, 3);
  // Makes sure the second cycle really took blocks, so the equality at the end can't hold just
  // because nothing was loaded.
  EXPECT_GT(BlocksInUse(), before + 20);
  manager.UnloadAll();
  // The library keeps a module's state blocks past the module unless their
  // parameter text has a "UID" statement; the two models' texts have none,
  // and each has two (its textured jersey and its plain meshes).
  constexpr int kStateBlocksKept = 4;
  EXPECT_EQ(BlocksInUse(), before + kStateBlocksKept);
}

TEST_F(ModelManagerTest, ALitRowWithoutRotatingLightsStillDraws) {
  manager.LoadSet(0, nullptr, &clock);
  // The lights are dropped while the set stays loaded, so the row's 0x100 flag finds none when it
  // is drawn.
  CRotatingLights::Release();
  manager.LoadRowFiles(2, "player2", "fefluff/play_an", "gamedata/skel", "fefluff/play", 1, kPlayerRowFlags | 0x100);
  manager.ResetAnimation(2, 0);
  EXPECT_GT(LitPixels(Picture(2)), 100);
}

TEST_F(ModelManagerTest, ThePlayerRowPlayingAnAnimationMatchesItsGoldenPicture) {
  manager.LoadSet(0, nullptr, &clock);
  // The resting figure is pictured before anything plays, as the reference for both the changed
  // pixels and the height of the feet.
  const std::vector<uint32_t> rest = [&] {
    manager.ResetAnimation(0, 0);
    return Picture(0);
  }();
  ASSERT_TRUE(manager.PlayAnimation(0, 0, kCheer, 0x40000000u, nullptr, nullptr, 1.0f, 0));
  clock.Advance(250);
  // Moving the clock doesn't change the pose by itself; this call brings the instance to the new
  // time before it is drawn.
  manager.ResetAnimation(0, 0);
  const std::vector<uint32_t> pixels = Picture(0);
  EXPECT_GT(LitPixels(rest), 300);
  EXPECT_GT(LitPixels(pixels), 300) << "a figure skinned twice in a frame draws both times";
  EXPECT_GT(goldentest::DifferingPixels(pixels, rest), 50u) << "the arms are up";
  // The hips rise a little from their 144 units in the jump: nothing sinks
  // below where the figure stood (hips at 12 would sink it some 26 rows).
  EXPECT_LE(LowestLitRow(pixels) - LowestLitRow(rest), 2);
  EXPECT_EQ(goldentest::CompareWithGolden("player2_cheer", pixels, kSize), "");
}

}  // namespace
