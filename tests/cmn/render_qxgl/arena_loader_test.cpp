// The arena component base and the arena file loader: arena info, entry
// names, entry arrays, and one load from a hand-made "gamedata/arena.viv"
// with nested archives, watched by recording components.
#include "cmn/render_qxgl/arena_file_loader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "archive_tool.h"
#include "cmn/ai/game_setup.h"
#include "cmn/render_qxgl/arena_components.h"
#include "cmn/render_qxgl/arena_scene.h"
#include "cmn/render_qxgl/hockey_scene.h"
#include "cmn/render_qxgl/scene_factories.h"
#include "data_source.h"
#include "lib/cmn/render_qxgl/render_fast_model.h"
#include "lib/cmn/render_qxgl/textures.h"
#include "platform/files/bigfile.h"
#include "platform/memory/heap.h"
#include "render_world_fixture.h"
#include "cached_builds.h"

namespace {

// Sets single info values by index and leaves the others as ArenaInfo makes them. Values are
// narrowed to 16 bits.
ArenaInfo InfoWith(std::initializer_list<std::pair<int, int>> values) {
  ArenaInfo info;
  for (const auto& [index, value] : values) info.values[index] = static_cast<int16_t>(value);
  return info;
}

TEST(ArenaLoaderInfo, TeamArchivesKeepTheOrderOfFirstAppearance) {
  int teams[ARENA_TEAM_ARCHIVE_VALUES];
  ArenaInfo same = InfoWith({{0, 4}, {2, 4}, {6, 4}, {7, 4}, {16, 4}, {19, 4}});
  ASSERT_EQ(ArenaFileLoader::TeamArchives(same, teams), 1);
  EXPECT_EQ(teams[0], 4);
  // Values 60..65 at indexes 6, 7, 16, 19, 2, 0 in that order.
  ArenaInfo distinct = InfoWith({{6, 60}, {7, 61}, {16, 62}, {19, 63}, {2, 64}, {0, 65}});
  ASSERT_EQ(ArenaFileLoader::TeamArchives(distinct, teams), 6);
  EXPECT_EQ(std::vector<int>(teams, teams + 6), (std::vector<int>{60, 61, 62, 63, 64, 65}));
  // Read in the order 6, 7, 16, 19, 2, 0 the values are 3, 1, 3, 1, 8, 3. Each team is kept where
  // it first appears, which leaves 3, 1, 8.
  ArenaInfo mixed = InfoWith({{6, 3}, {7, 1}, {16, 3}, {19, 1}, {2, 8}, {0, 3}});
  ASSERT_EQ(ArenaFileLoader::TeamArchives(mixed, teams), 3);
  EXPECT_EQ(std::vector<int>(teams, teams + 3), (std::vector<int>{3, 1, 8}));
}

class ArenaInfoFill : public testing::Test {
 protected:
  // ArenaInfo::Fill reads the global game setup, so it is zeroed after each test to keep the
  // options of one test out of the next.
  void TearDown() override { std::memset(&g_GameSetup.data, 0, sizeof g_GameSetup.data); }
};

TEST_F(ArenaInfoFill, ScoreboardSetsAndCrowdSetsAreCapped) {
  const struct {
    int element, set;
  } boards[] = {{30, 30}, {31, 99}, {90, 99}, {91, 91}, {99, 99}, {100, 99}, {255, 99}, {0, 0}};
  // Scoreboard values up to 30 and from 91 to 99 are kept; 31 to 90 and those above 99 become 99.
  // The table tests both sides of each limit.
  for (const auto& b : boards) {
    g_GameSetup.data.byteOptions[19] = static_cast<uint8_t>(b.element);
    ArenaInfo info;
    info.Fill(0);
    EXPECT_EQ(info[19], b.set) << b.element;
  }
  // A team id above 99 falls back to crowd set 99, so 150 gives 99 while 12 stays 12.
  for (const auto& [team, crowd] : std::vector<std::pair<int, int>>{{150, 99}, {99, 99}, {12, 12}}) {
    g_GameSetup.data.teams[0].teamId = team;
    ArenaInfo info;
    info.Fill(0);
    EXPECT_EQ(info[0], crowd) << team;
  }
}

TEST_F(ArenaInfoFill, ValuesComeFromTheirArenaElements) {
  // Option e holds e + 1, so an expected value names its source: 23 at index 17 comes from option
  // 22. The added one keeps option 0 apart from a value that was never set.
  for (int e = 0; e < 23; ++e) g_GameSetup.data.byteOptions[e] = static_cast<uint8_t>(e + 1);
  ArenaInfo info;
  info.Fill(2);
  // index: element (+1 as filled above), from the table of the arena info.
  const int expected[ArenaInfo::kValues] = {0, 2, 6, 7, 8, 9, 10, 11, 12, 13, 14, 2, 15, 16, 17, 18, 19, 23, 22, 20};
  for (int i = 0; i < ArenaInfo::kValues; ++i) EXPECT_EQ(info[i], expected[i]) << i;
  // Reading just past either end gives 0 and does not touch the array.
  EXPECT_EQ(info[20], 0);
  EXPECT_EQ(info[-1], 0);
}

// The index chooses which info value goes into the format: index 2 holds 7, so "PUCK_%03d" becomes
// PUCK_007, and the extension is added after it. With ARENA_NAME_AS_IS no value is put in and the
// name is used as it stands.
TEST(ArenaLoaderNames, EntryNamesTakeTheirFormatValue) {
  ArenaInfo info = InfoWith({{2, 7}, {16, 3}});
  char name[256];
  ARENA_EntryName(name, sizeof name, "PUCK_%03d", 2, info, ".fsh");
  EXPECT_STREQ(name, "PUCK_007.fsh");
  ARENA_EntryName(name, sizeof name, "roof_%02d", 16, info, ".ord");
  EXPECT_STREQ(name, "roof_03.ord");
  ARENA_EntryName(name, sizeof name, "hinet_mesh.do", ARENA_NAME_AS_IS, info, "");
  EXPECT_STREQ(name, "hinet_mesh.do");
}

TEST(ArenaEntryArrays, HoldNullsUntilSetAndReleaseTheirElements) {
  // The heap must be up before MEM_alloc and RENDER_New are used below.
  ASSERT_TRUE(CNSMem::Init());
  CNSMem::Get(0);
  ArenaFileArray files(2);
  EXPECT_EQ(files.Count(), 2);
  EXPECT_EQ(files.Get(0), nullptr);
  void* block = MEM_alloc("ArenaTest", 16, 0);
  ASSERT_NE(block, nullptr);
  // From here on the array owns the block and frees it in ReleaseAll, so the test must not free
  // it. The two calls with an index outside the array take no ownership; otherwise the block would
  // be freed more than once.
  files.Set(1, block);
  files.Set(2, block);  // outside: nothing
  files.Set(-1, block);
  EXPECT_EQ(files.Get(1), block);
  EXPECT_EQ(files.Get(2), nullptr);
  files.ReleaseAll();  // the sanitizer sees a leak or a double free
  EXPECT_EQ(files.Get(1), nullptr);
  ArenaInstanceArray instances(1);
  instances.Set(0, RENDER_New<CRenderObjFastModel>("CRenderObjFastModel", nullptr));
  instances.ReleaseAll();
  EXPECT_EQ(instances.Get(0), nullptr);
}

// A component whose tables the test writes and whose hooks log to a shared list.
struct Log {
  std::vector<std::string> calls;
  // The model hook reads the library through this pointer without a check, so a test must set it
  // before it calls Load.
  ArenaFileLoader* loader = nullptr;
  // What the first three library slots held at each model hook, so a load adds three entries for
  // each component.
  std::vector<CTextureFile*> librarySlots;
};
// Global because the hooks have no other way to report to the test. The fixture replaces it before
// each test, which also drops the pointers of the test before.
Log logged;

class RecordingComponent : public ArenaComponent {
 public:
  // The base class is built before the members, so the table sizes are read while the parameters
  // are still full; only then are the vectors moved into the members. The tables do not change
  // afterwards, so the references returned by the entry methods stay valid as long as the
  // component does.
  RecordingComponent(std::string label, std::vector<ArenaModelEntry> models, std::vector<ArenaTextureEntry> textures,
                     std::vector<ArenaInstanceEntry> instances, std::vector<ArenaFileEntry> files)
      : ArenaComponent(static_cast<int>(models.size()), static_cast<int>(instances.size()),
                       static_cast<int>(textures.size()), static_cast<int>(files.size())),
        label(std::move(label)),
        modelTable(std::move(models)),
        textureTable(std::move(textures)),
        instanceTable(std::move(instances)),
        fileTable(std::move(files)) {}
  const ArenaModelEntry& ModelEntry(int i) const override { return modelTable[i]; }
  const ArenaTextureEntry& TextureEntry(int i) const override { return textureTable[i]; }
  const ArenaInstanceEntry& InstanceEntry(int i) const override { return instanceTable[i]; }
  const ArenaFileEntry& FileEntry(int i) const override { return fileTable[i]; }
  void OnTexturesLoaded(const ArenaInfo&) override { logged.calls.push_back(label + " textures"); }
  void OnModelsCreated(const ArenaInfo&) override {
    logged.calls.push_back(label + " models");
    // Sampled in this hook because the library exists only while the models are built; after Load
    // it is null.
    if (CTextureLibrary* library = logged.loader->Library())
      for (int slot = 0; slot < 3; ++slot) logged.librarySlots.push_back(library->GetFile(slot));
  }
  void OnFilesLoaded(const ArenaInfo&) override { logged.calls.push_back(label + " files"); }
  // The scene is null when Load is called without one, and the logged text tells the two cases
  // apart.
  void OnInstancesCreated(const ArenaInfo&, CHRScene* scene) override {
    logged.calls.push_back(label + (scene ? " instances in a scene" : " instances"));
  }

 private:
  std::string label;
  std::vector<ArenaModelEntry> modelTable;
  std::vector<ArenaTextureEntry> textureTable;
  std::vector<ArenaInstanceEntry> instanceTable;
  std::vector<ArenaFileEntry> fileTable;
};

class Opaque : public ArenaMaterial {
 public:
  void Apply(CRenderObjFastModel* instance) const override { instance->SetRenderState(7, 64); }
};
// Instance entries hold a pointer to their material, so it is a constant that outlives every load.
const Opaque kOpaque;
// A plain shift along z: the last row holds the translation, which the test reads back as
// matrix(3, 2).
const Matrix4 kShift = {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 4264, 1}};

// Does nothing. Only its address matters, which the load must copy from the entry into the
// instance.
void Marker(CRenderObj*) {}

std::vector<uint8_t> Text(const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); }

// Builds an archive in memory. The result is plain bytes, so it can be a member of another
// archive, which is how the nested ones are made.
std::vector<uint8_t> Archive(const std::vector<BigfMember>& members) {
  std::vector<uint8_t> image;
  EXPECT_TRUE(BIGF_build({}, members, &image));
  return image;
}

class ArenaLoader : public RenderWorldFixture {
 protected:
  void SetUp() override {
    RenderWorldFixture::SetUp();
    logged = Log{};
    // The character archive's members: models and texture files the load can really build.
    const fs::path folder = fs::path(GELVARO_DATA_DIR) / "gamedata" / "characs.viv";
    std::string error;
    // The steps work on the same member list in turn, and the chain stops at the first failure,
    // whose text is then shown.
    ASSERT_TRUE(tools::membersOf(folder, false, &characs, &error) && CachedBuildModelMembers(folder, characs, error) &&
                tools::buildPictureMembers(folder, characs, error))
        << error;
  }
  void TearDown() override {
    // The scene goes before the base fixture takes down the render world it was made in. It is
    // still null in tests that load without a scene.
    CRenderObj::Delete(scene);
    RenderWorldFixture::TearDown();
  }
  // Copies a member under a new name, so real models and textures can stand where the loader looks
  // for arena files. An unknown name fails the test but returns an empty member, and the test goes
  // on.
  BigfMember Member(const std::string& from, const std::string& as) {
    for (const BigfMember& m : characs)
      if (m.name == from) return BigfMember{as, m.data};
    ADD_FAILURE() << from;
    return {};
  }
  // arena.viv: common.viv (the model and a texture), both arena archives and
  // two team archives holding a file of the same name.
  void WriteArena() {
    const std::vector<BigfMember> common = {Member("towel.ord", "boards.ord"), Member("towel.orl", "boards.orl"),
                                            Member("misc.fsh", "brdsbase.fsh"), {"common.txt", Text("common")}};
    const std::vector<BigfMember> arena = {
        {"common.viv", Archive(common)},
        {"zyvarena.viv", Archive({{"rink.txt", Text("league")}})},
        {"intarena.viv", Archive({{"rink.txt", Text("international")}})},
        {"team_07.viv", Archive({{"order.txt", Text("seven")}, Member("plyrind.fsh", "logo_007.fsh")})},
        {"team_06.viv", Archive({{"order.txt", Text("six")}})},
    };
    const std::vector<uint8_t> image = Archive(arena);
    // The stream is a temporary and is closed at the end of the statement, so the archive is
    // complete on disk before Start runs.
    std::ofstream(home.root / "game" / "gamedata" / "arena.viv", std::ios::binary)
        .write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
  }
  // Text adds no terminator, so the number of characters to read is taken from the expected word:
  // "seven" for entry 0 and "international" for the others.
  std::string FileText(ArenaComponent& c, int i) {
    const char* data = static_cast<const char*>(c.files->Get(i));
    return data ? std::string(data, data + std::strlen(i == 0 ? "seven" : "international")) : "(none)";
  }
  std::vector<BigfMember> characs;
  CHRScene* scene = nullptr;
};

// Leaves the last four pointers null. A test that needs a material or a draw callback sets it on
// the result.
ArenaInstanceEntry Instance(int model, int list, int link, const Matrix4* placement = nullptr) {
  return ArenaInstanceEntry{model, placement, list, link, nullptr, nullptr, nullptr, nullptr};
}

TEST_F(ArenaLoader, OneLoadFillsEveryComponentAndLinksItsInstances) {
  WriteArena();
  Start();
  scene = RENDER_New<CHRScene>("CHRScene");
  ASSERT_NE(scene, nullptr);
  ArenaInstanceEntry drawn = Instance(0, kIceAboveGroup, kArenaInGroup, &kShift);
  drawn.material = &kOpaque;
  drawn.preDraw = Marker;
  // The four instances share one model and one list and differ in their link: not linked, before
  // the group, inside it and after it. Only the third has a placement, a material and a callback.
  RecordingComponent boards(
      "boards", {{"boards", ARENA_NAME_AS_IS, 0, -1}},
      {{"brdsbase", ARENA_NAME_AS_IS, 0, 1}, {"logo_%03d", 7, 0, 1}},
      {Instance(0, kIceAboveGroup, kArenaNotLinked), Instance(0, kIceAboveGroup, kArenaBeforeGroup), drawn,
       Instance(0, kIceAboveGroup, kArenaAfterGroup)},
      {{"order.txt", ARENA_NAME_AS_IS, 256}, {"rink.txt", ARENA_NAME_AS_IS, 0}});
  // Names model 0 without having any models, to show that the instance is still made.
  RecordingComponent stands("stands", {}, {{"brdsbase", ARENA_NAME_AS_IS, 0, 1}},
                            {Instance(0, kOffPlayGroup, kArenaInGroup)}, {{"absent.bin", ARENA_NAME_AS_IS, 0}});
  RecordingComponent empty("empty", {}, {}, {}, {});
  ArenaFileLoader loader;
  logged.loader = &loader;
  loader.AddComponent(&boards);
  loader.AddComponent(&stands);
  loader.AddComponent(&empty);
  // Team values: 7 at index 6 comes before 6 at index 7.
  const ArenaInfo info = InfoWith({{1, 2}, {6, 7}, {7, 7}, {16, 6}, {19, 7}, {2, 6}, {0, 7}});
  loader.Load(info, scene);

  // The load goes phase by phase through all components, not component by component: each one has
  // its textures before the first model is made, and its files before the first instance.
  EXPECT_EQ(logged.calls,
            (std::vector<std::string>{"boards textures", "stands textures", "empty textures", "boards models",
                                      "stands models", "empty models", "boards files", "stands files", "empty files",
                                      "boards instances in a scene", "stands instances in a scene",
                                      "empty instances in a scene"}));
  EXPECT_EQ(loader.Library(), nullptr) << "the library lives only during the build";
  // The slot counter runs on from the first component's files to the second's.
  ASSERT_EQ(logged.librarySlots.size(), 9u);
  EXPECT_EQ(logged.librarySlots[0], boards.textureFiles->At(0));
  EXPECT_EQ(logged.librarySlots[1], boards.textureFiles->At(1));
  EXPECT_EQ(logged.librarySlots[2], stands.textureFiles->At(0));
  EXPECT_NE(boards.textureFiles->At(1), nullptr) << "logo_007 from the team archive";
  ASSERT_NE(boards.models->At(0), nullptr);
  // Both team archives hold an order.txt, with "seven" and "six".
  EXPECT_EQ(FileText(boards, 0), "seven") << "the first team archive answers first";
  EXPECT_EQ(FileText(boards, 1), "international");
  EXPECT_EQ(stands.files->Get(0), nullptr) << "a missing member leaves its entry null";

  CRenderObjNamedGroup* group = scene->Group(kIceAboveGroup);
  std::vector<CRenderObjFastModel*> instances;
  for (int i = 0; i < 4; ++i) instances.push_back(boards.instances->At(i));
  for (CRenderObjFastModel* instance : instances) {
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(instance->GetRenderModel(), boards.models->At(0));
  }
  // An instance that is not linked has no neighbours, while the other three are found around and
  // inside the group.
  EXPECT_EQ(instances[0]->next, nullptr);
  EXPECT_EQ(instances[0]->previous, nullptr);
  EXPECT_EQ(group->previous, instances[1]);
  EXPECT_EQ(group->LastChild(), instances[2]);
  EXPECT_EQ(group->next, instances[3]);
  EXPECT_EQ(instances[2]->matrix(3, 2), 4264.0f);
  // Without a placement the instance keeps a translation of 0.
  EXPECT_EQ(instances[1]->matrix(3, 2), 0.0f);
  EXPECT_EQ(instances[2]->preRender, Marker);
  CRenderObjFastModel* unmodelled = stands.instances->At(0);
  ASSERT_NE(unmodelled, nullptr);
  EXPECT_EQ(unmodelled->GetRenderModel(), nullptr) << "no models array: an instance over no model";
  EXPECT_EQ(scene->Group(kOffPlayGroup)->LastChild(), unmodelled);
  // A count of zero leaves the array pointer null, so such a component has no array to ask for
  // entries.
  EXPECT_EQ(empty.models, nullptr);
  EXPECT_EQ(empty.instances, nullptr);
}

TEST_F(ArenaLoader, TheLeagueRinkReadsTheLeagueArchiveAndATenthComponentIsIgnored) {
  WriteArena();
  Start();
  RecordingComponent rink("rink", {}, {}, {}, {{"rink.txt", ARENA_NAME_AS_IS, 0}});
  std::vector<RecordingComponent*> others;
  ArenaFileLoader loader;
  logged.loader = &loader;
  loader.AddComponent(&rink);
  // With the rink that makes ten components for nine places. Places 1 to 8 go to the first eight
  // of these, and the last one is dropped without an error.
  for (int i = 0; i < 9; ++i) {
    others.push_back(new RecordingComponent("other", {}, {}, {}, {}));
    loader.AddComponent(others.back());
  }
  EXPECT_EQ(loader.Component(8), others[7]);
  EXPECT_EQ(loader.Component(9), nullptr);
  // Index 1 is left at its default here, which selects the league archive. The null scene makes
  // the hooks log plain "instances".
  loader.Load(ArenaInfo{}, nullptr);
  const char* data = static_cast<const char*>(rink.files->Get(0));
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(std::string(data, 6), "league");
  EXPECT_EQ(std::count(logged.calls.begin(), logged.calls.end(), "other instances"), 8);
  // The loader does not own its components, so the test deletes them, including the one that was
  // dropped.
  for (RecordingComponent* other : others) delete other;
}

TEST_F(ArenaLoader, SixDistinctTeamValuesLoadEveryTeamArchive) {
  std::vector<BigfMember> arena;
  std::vector<ArenaFileEntry> entries;
  const int indexes[ARENA_TEAM_ARCHIVE_VALUES] = {6, 7, 16, 19, 2, 0};
  ArenaInfo info;
  for (int i = 0; i < ARENA_TEAM_ARCHIVE_VALUES; ++i) {
    const int team = 60 + i;
    // Each team's file has a name of its own and lies in that team's archive only, so an entry can
    // be found only if its archive was opened. The same index supplies the number for the
    // archive's name and for the file's.
    info.values[indexes[i]] = static_cast<int16_t>(team);
    const std::string file = "only_" + std::to_string(team) + ".txt";
    arena.push_back({"team_" + std::to_string(team) + ".viv", Archive({{file, Text("team")}})});
    entries.push_back(ArenaFileEntry{"only_%02d.txt", indexes[i], 0});
  }
  const std::vector<uint8_t> image = Archive(arena);
  std::ofstream(home.root / "game" / "gamedata" / "arena.viv", std::ios::binary)
      .write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
  Start();
  RecordingComponent teams("teams", {}, {}, {}, entries);
  ArenaFileLoader loader;
  logged.loader = &loader;
  loader.AddComponent(&teams);
  loader.Load(info, nullptr);
  for (int i = 0; i < ARENA_TEAM_ARCHIVE_VALUES; ++i) {
    const char* data = static_cast<const char*>(teams.files->Get(i));
    ASSERT_NE(data, nullptr) << "team " << 60 + i;
    EXPECT_EQ(std::string(data, 4), "team");
  }
}

TEST_F(ArenaLoader, WithoutTheArenaArchiveTheLoadFindsNothingAndGoesOn) {
  // No arena.viv is written in this test. The load must still run through its phases: models and
  // textures stay null, the instance is made without a model, and the last hook is called.
  Start();
  RecordingComponent lone("lone", {{"boards", ARENA_NAME_AS_IS, 0, -1}}, {{"brdsbase", ARENA_NAME_AS_IS, 0, 1}},
                          {Instance(0, kIceAboveGroup, kArenaNotLinked)}, {});
  ArenaFileLoader loader;
  logged.loader = &loader;
  loader.AddComponent(&lone);
  loader.Load(ArenaInfo{}, nullptr);
  EXPECT_EQ(lone.models->At(0), nullptr);
  EXPECT_EQ(lone.textureFiles->At(0), nullptr);
  ASSERT_NE(lone.instances->At(0), nullptr);
  EXPECT_EQ(lone.instances->At(0)->GetRenderModel(), nullptr);
  EXPECT_EQ(logged.calls.back(), "lone instances");
}

TEST_F(ArenaLoader, TheSceneLoadBuildsTheArenaThroughItsFactoryAndTheSceneEndRemovesIt) {
  const std::vector<BigfMember> common = {Member("towel.ord", "mbrds_boards_front.ord"),
                                          Member("towel.orl", "mbrds_boards_front.orl"),
                                          Member("medal.ord", "puck1.ord"), Member("medal.orl", "puck1.orl"),
                                          Member("misc.fsh", "boardcmn.fsh")};
  const std::vector<uint8_t> image = Archive({{"common.viv", Archive(common)}});
  std::ofstream(home.root / "game" / "gamedata" / "arena.viv", std::ios::binary)
      .write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
  HRSceneFactories factories;
  factories.arena = RENDER_MakeArena;
  // The arena is built during Start, so its factory has to be set before. It is cleared right
  // after, so that later tests start without one.
  HRS_SetFactories(factories);
  Start();
  HRS_SetFactories(HRSceneFactories{});
  const ArenaComponents* arena = ArenaComponents::Get();
  ASSERT_NE(arena, nullptr);
  ASSERT_NE(arena->board, nullptr);
  CRenderObjFastModel* front = arena->board->instances->At(0);
  ASSERT_NE(front, nullptr);
  EXPECT_NE(front->GetRenderModel(), nullptr);
  EXPECT_EQ(front->GetRenderModel(), arena->board->models->At(0));
  // Only puck1 is in the archive. It fills model 1 and leaves model 0 null, so a missing neighbour
  // does not shift the entries.
  EXPECT_NE(arena->puck->models->At(1), nullptr);
  EXPECT_EQ(arena->puck->models->At(0), nullptr) << "a missing member leaves its model null";
  EXPECT_NE(arena->board->textureFiles->At(2), nullptr);
  EXPECT_EQ(RENDER_NearestDoor(2070, 0, 1276), 5);
  // Two frames are drawn with the arena in the scene, many of its members missing, before the
  // shutdown removes it.
  Frame();
  Frame();
  RENDER_Shutdown();
  EXPECT_EQ(ArenaComponents::Get(), nullptr);
}

}  // namespace
