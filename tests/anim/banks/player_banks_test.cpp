#include "anim/banks/player_banks.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <fstream>
#include <sstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "anim/banks/anim_bank.h"
#include "anim/banks/anim_events.h"
#include "anim/objects/animation_bank.h"
#include "anim/objects/event_track.h"
#include "file_fixture.h"
#include "fuzz_seed.h"
#include "modgen/anim_set.h"
#include "modgen/bank_source.h"
#include "platform/events/event_dispatcher.h"
#include "qxgl/loader/dynamic_loader.h"

namespace {

std::string DataText(const std::string& name) {
  std::ifstream source(GELVARO_DATA_DIR "/gamedata/" + name);
  return std::string((std::istreambuf_iterator<char>(source)), std::istreambuf_iterator<char>());
}

// The data set's banks and indexes, built as mkdata builds them, in the scratch game folder.
void WriteDataSetBanks(const std::filesystem::path& gameFolder) {
  const auto readSkeleton = [](const std::string& file, std::string* text, std::string* error) {
    *text = DataText(file);
    *error = "empty";
    return !text->empty();
  };
  std::filesystem::create_directories(gameFolder / "gamedata");
  std::string bankText, indexText, indexName, error;
  std::vector<modgen::anim::AnimSetRow> rows;
  ASSERT_TRUE(modgen::anim::ParseAnimSet(DataText("anims.animset.txt"), "anims", &bankText, &indexText, &indexName,
                                         &rows, &error))
      << error;
  ASSERT_EQ(indexName, "zyv.map");
  const std::string banks[3][2] = {{"anims", bankText}, {"faceexpr", DataText("faceexpr.bank.txt")},
                                   {"handanim", DataText("handanim.bank.txt")}};
  for (const auto& [name, text] : banks) {
    std::vector<uint8_t> bytes;
    ASSERT_FALSE(text.empty()) << name;
    ASSERT_TRUE(modgen::anim::BuildBankModule(text, name, readSkeleton, &bytes, &error)) << error;
    writeFile(gameFolder / "gamedata" / (name + ".o"), bytes);
  }
  const std::string indexes[3][2] = {{"zyv", indexText}, {"faceexpr", DataText("faceexpr.map.txt")},
                                     {"handanim", DataText("handanim.map.txt")}};
  for (const auto& [name, text] : indexes) {
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(modgen::anim::BuildIndexFile(text, name, &bytes, &error)) << error;
    writeFile(gameFolder / "gamedata" / (name + ".map"), bytes);
  }
}

class PlayerBanksTest : public FileSystemTest {
 protected:
  void SetUp() override {
    FileSystemTest::SetUp();
    ASSERT_TRUE(AnimationBank_RegisterType(400000));
    WriteDataSetBanks(home.root / "game");
  }
  void TearDown() override {
    UnloadHandAnimBanks();
    UnloadFacialExprBanks();
    UnloadPlayerBanks();
    ANIM_EventTable_Shutdown();
    AnimationBank_UnregisterType();
    FileSystemTest::TearDown();
  }
  // Every block makes an object of the library; all but event tracks (key
  // frames, delta streams, 16-bit keys, composites) pose a figure of bones bones.
  static void ExpectPlayable(CAnimBank* bank, const void* block, int bones) {
    ASSERT_NE(block, nullptr);
    const QXGLAnim::ModuleBounds bounds(bank->Module());
    QXGLAnim::Pool& pool = *QXGLAnim::ThePool();
    QXGLAnim::AnimObject* object = pool.CreateFromData(block, &bounds);
    ASSERT_NE(object, nullptr);
    if (object->Type() != QXGLAnim::kEventTrack) {
      std::vector<float> pose(static_cast<size_t>(bones) * 12, 0.0f);
      EXPECT_TRUE(object->Sample(1.5f, {pose.data(), bones}, nullptr)) << object->Type();
    }
    pool.DestroyObject(object);
  }
};

TEST_F(PlayerBanksTest, TheDataSetsBanksResolveEveryEntryWithTheirVariants) {
  ASSERT_TRUE(LoadPlayerBanks("gamedata/anims.o", "gamedata/zyv.map"));
  ASSERT_TRUE(LoadFacialExprBanks("gamedata/faceexpr.o", "gamedata/faceexpr.map"));
  ASSERT_TRUE(LoadHandAnimBanks("gamedata/handanim.o", "gamedata/handanim.map"));
  EXPECT_EQ(ANIM_GetPlayerFlagsId(), 2);
  CAnimBank* player = ANIM_GetPlayerBank();
  ASSERT_EQ(player->ResolvedCount(), kPlayerIndexEntries);
  int moves = 0;
  std::set<const void*> seen;
  for (int32_t i = 0; i < kPlayerIndexEntries; ++i) {
    const void* const* triple = ANIM_GetBoneOffset(i);
    ASSERT_NE(triple, nullptr) << i;
    EXPECT_EQ(ANIM_GetPlayerAnim(i), triple[0]);
    for (int v = 0; v < 3; ++v) EXPECT_NE(triple[v], nullptr) << i << " " << v;
    if (triple[1] != triple[0]) {
      // A move: body, root motion and events are three animations.
      ++moves;
      EXPECT_NE(triple[2], triple[1]) << i;
      EXPECT_EQ(QXGLAnim::Read16(static_cast<const uint8_t*>(triple[2])), QXGLAnim::kEventTrack) << i;
    }
    for (int v = 0; v < 3; ++v)
      if (seen.insert(triple[v]).second) ExpectPlayable(player, triple[v], 24);
  }
  // Skate, glide, shot, pass, check, goalie stance and save, and the numbered
  // moves of the set: 8 glides and idles, 79 skating moves, idles and the coaches' loop;
  // 77 shots, passes, pickups and dekes; 19 faceoff stances and draws, bench
  // sitting and climbs and the referee's drop and standby; 60 two-player
  // pair animations and the injured receiver's two falls; 19 goalie stance
  // and pose moves; 77 goalie saves, moves between stances and recoveries;
  // 44 checkers', bracing and stick-check moves; 26 fight moves.
  EXPECT_EQ(moves, 7 + 8 + 79 + 77 + 19 + 60 + 2 + 19 + 77 + 44 + 26);
  EXPECT_EQ(ANIM_GetPlayerAnim(kPlayerIndexEntries), nullptr);
  EXPECT_EQ(ANIM_GetBoneOffset(-1), nullptr);
  for (int32_t i = 0; i < kFaceExprIndexEntries; ++i) {
    ASSERT_NE(ANIM_GetFaceExprAnim(i), nullptr);
    ExpectPlayable(ANIM_GetFaceExprBank(), *ANIM_GetFaceExprAnim(i), 3);
  }
  for (int32_t i = 0; i < kHandAnimIndexEntries; ++i) {
    ASSERT_NE(ANIM_GetHandAnim(i), nullptr);
    ExpectPlayable(ANIM_GetHandAnimBank(), *ANIM_GetHandAnim(i), 5);
  }
  EXPECT_EQ(ANIM_GetFaceExprAnim(kFaceExprIndexEntries), nullptr);
  EXPECT_EQ(ANIM_GetHandAnim(kHandAnimIndexEntries), nullptr);
}

// The ids the match AI plays, with the frames its tables name for them at the least.
TEST_F(PlayerBanksTest, EveryAnimationTheMatchPlaysByNumberIsItsOwnMoveOfAtLeastItsFrames) {
  ASSERT_TRUE(LoadPlayerBanks("gamedata/anims.o", "gamedata/zyv.map"));
  const void* idle = ANIM_GetPlayerAnim(600);
  const struct {
    int id;
    int frames;
  } wanted[] = {{378, 30}, {379, 30}, {380, 30}, {402, 30}, {569, 30}, {576, 30}, {640, 30}, {119, 30},
                // Skating: a stride starts one past its list's push-off frame (35 and 461 at 14,
                // 36 and 37 at 16); coast push-offs reach frame 22 of 448; crossovers cross at
                // 10 or 11; hockey stops push off at 20; backward stops at 16 of 460; the pivot
                // runs 11 frames, the backward stop 15, the pivot turn turns from frame 5, the
                // pivot exit stops at frame 12.
                {35, 14}, {36, 16}, {37, 16}, {39, 12}, {40, 11}, {461, 14}, {397, 21}, {447, 17}, {448, 23},
                {374, 20}, {375, 19}, {376, 20}, {377, 19}, {452, 22}, {453, 19}, {454, 19}, {455, 20},
                {41, 12}, {42, 12}, {43, 12}, {44, 11}, {393, 21}, {394, 21}, {395, 18}, {396, 18},
                {460, 17}, {595, 15}, {596, 14}, {381, 12}, {382, 12}, {451, 16}, {391, 6}, {392, 6},
                {458, 13}, {459, 13}, {222, 1}, {570, 1}, {233, 1}};
  std::string bankText, indexText, indexName, error;
  std::vector<modgen::anim::AnimSetRow> rows;
  ASSERT_TRUE(modgen::anim::ParseAnimSet(DataText("anims.animset.txt"), "anims", &bankText, &indexText, &indexName,
                                         &rows, &error));
  CAnimBank* bank = ANIM_GetPlayerBank();
  for (const auto& row : wanted) {
    const void* const* triple = ANIM_GetBoneOffset(row.id);
    ASSERT_NE(triple, nullptr) << row.id;
    EXPECT_NE(triple[0], idle) << row.id;
    EXPECT_NE(triple[1], triple[0]) << row.id;
    // The body's key frames run over the set's frame count, at least the wanted one.
    const QXGLAnim::ModuleBounds bounds(bank->Module());
    QXGLAnim::AnimObject* object = QXGLAnim::ThePool()->CreateFromData(triple[0], &bounds);
    ASSERT_NE(object, nullptr) << row.id;
    QXGLAnim::ThePool()->DestroyObject(object);
    bool listed = false;
    for (const auto& set : rows) {
      if (set.id != row.id) continue;
      listed = true;
      EXPECT_GE(set.frames, row.frames) << row.id;
    }
    EXPECT_TRUE(listed) << row.id;
  }
}

// Each set row's frame count, as the set's own parser reads it, is the
// count the loaded bank measured for its entry; the unload forgets them.
TEST_F(PlayerBanksTest, TheBankMeasuresEveryRowsFrameCountOnceAtLoad) {
  std::string bankText, indexText, indexName, error;
  std::vector<modgen::anim::AnimSetRow> rows;
  ASSERT_TRUE(modgen::anim::ParseAnimSet(DataText("anims.animset.txt"), "anims", &bankText, &indexText, &indexName,
                                         &rows, &error));
  ASSERT_TRUE(LoadPlayerBanks("gamedata/anims.o", "gamedata/zyv.map"));
  for (const auto& row : rows) EXPECT_EQ(ANIM_GetPlayerAnimFrames(row.id), static_cast<float>(row.frames)) << row.id;
  // The idle that fills the other entries runs 30 frames.
  EXPECT_EQ(ANIM_GetPlayerAnimFrames(7), 30.0f);
  EXPECT_EQ(ANIM_GetPlayerAnimFrames(-1), 0.0f);
  EXPECT_EQ(ANIM_GetPlayerAnimFrames(kPlayerIndexEntries), 0.0f);
  UnloadPlayerBanks();
  EXPECT_EQ(ANIM_GetPlayerAnimFrames(rows.front().id), 0.0f);
}

TEST(AnimSet, BadRowsAreRefusedWithTheirLine) {
  const char* bad[] = {"index zyv.map\nentries 10\nset 12 30 loop glide\n", "index zyv.map\nentries 10\nset 3 30 loop fly\n",
                       "index zyv.map\nentries 10\nset 3 1 loop glide\n", "index zyv.map\nentries 10\nset 3 30 twice glide\n",
                       "index zyv.map\nentries 10\nset 3 30 loop glide\nset 3 30 loop glide\n",
                       "entries 10\nset 3 30 loop glide\n", "index ../x\nentries 10\n"};
  for (const char* text : bad) {
    std::string bankText, indexText, indexName, error;
    std::vector<modgen::anim::AnimSetRow> rows;
    EXPECT_FALSE(modgen::anim::ParseAnimSet(text, "set", &bankText, &indexText, &indexName, &rows, &error)) << text;
    EXPECT_NE(error.find("set:"), std::string::npos) << error;
  }
}

// The data set's bones as its skeleton text gives them: each bone's index
// and rest offset from its parent (the spine's bones rest unrotated).
struct RestBone {
  int index;
  double offset[3];
};
std::map<std::string, RestBone> DataSetBones() {
  std::istringstream lines(DataText("skel.skeleton.txt"));
  std::map<std::string, RestBone> bones;
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream words(line);
    std::string word, name, parent, mirror;
    RestBone bone{static_cast<int>(bones.size()), {}};
    if (!(words >> word) || word != "bone") continue;
    words >> name >> parent >> mirror >> bone.offset[0] >> bone.offset[1] >> bone.offset[2];
    bones[name] = bone;
  }
  return bones;
}

// v turned by the unit quaternion q (x, y, z, w), in double.
std::array<double, 3> Turned(const double* q, const std::array<double, 3>& v) {
  const double t[3] = {2 * (q[1] * v[2] - q[2] * v[1]), 2 * (q[2] * v[0] - q[0] * v[2]),
                       2 * (q[0] * v[1] - q[1] * v[0])};
  return {v[0] + q[3] * t[0] + (q[1] * t[2] - q[2] * t[1]), v[1] + q[3] * t[1] + (q[2] * t[0] - q[0] * t[2]),
          v[2] + q[3] * t[2] + (q[0] * t[1] - q[1] * t[0])};
}

// q · r, both (x, y, z, w).
std::array<double, 4> Product(const double* q, const double* r) {
  return {q[3] * r[0] + q[0] * r[3] + q[1] * r[2] - q[2] * r[1], q[3] * r[1] - q[0] * r[2] + q[1] * r[3] + q[2] * r[0],
          q[3] * r[2] + q[0] * r[1] - q[1] * r[0] + q[2] * r[3], q[3] * r[3] - q[0] * r[0] - q[1] * r[1] - q[2] * r[2]};
}

// Skaters lean forward over their skates, along the skeleton's x, not to a
// side: the head, placed from the loback up through the sampled pose in
// double precision, lies ahead of the loback by at least a 10-degree lean
// where the move leans, and its sideways offset stays a small part of its
// forward one. The hand-made skate, glide and idle and the numbered stride,
// glide, turn, stop, stance and deke moves of the match.
TEST_F(PlayerBanksTest, SkatersLeanForwardNotToTheirSide) {
  ASSERT_TRUE(LoadPlayerBanks("gamedata/anims.o", "gamedata/zyv.map"));
  const std::map<std::string, RestBone> bones = DataSetBones();
  const char* const spine[] = {"loback", "midback", "upback", "neck", "head"};
  for (const char* name : spine) ASSERT_EQ(bones.count(name), 1u) << name;
  const struct {
    int id;
    bool leans;
  } moves[] = {{0, true}, {1, true}, {7, false}, {35, true}, {378, true}, {41, true},
               {393, true}, {576, false}, {69, true}};
  constexpr int kBones = 24;
  const double upToHead = 22 + 26 + 12;  // midback to head at rest
  CAnimBank* bank = ANIM_GetPlayerBank();
  const QXGLAnim::ModuleBounds bounds(bank->Module());
  for (const auto& move : moves) {
    const void* const* triple = ANIM_GetBoneOffset(move.id);
    ASSERT_NE(triple, nullptr) << move.id;
    QXGLAnim::AnimObject* body = QXGLAnim::ThePool()->CreateFromData(triple[0], &bounds);
    ASSERT_NE(body, nullptr) << move.id;
    const float frames = ANIM_GetPlayerAnimFrames(move.id);
    for (float frame : {0.0f, frames / 3, 2 * frames / 3}) {
      std::vector<float> pose(kBones * 12, 0.0f);
      for (int b = 0; b < kBones; ++b) pose[12 * b + 7] = 1.0f;
      ASSERT_TRUE(body->Sample(frame, {pose.data(), kBones}, nullptr)) << move.id;
      std::array<double, 3> at{0, 0, 0};
      std::array<double, 4> turn{0, 0, 0, 1};
      for (size_t i = 1; i < std::size(spine); ++i) {
        const float* q = &pose[12 * bones.at(spine[i - 1]).index + 4];
        const double local[4] = {q[0], q[1], q[2], q[3]};
        const double norm =
            std::sqrt(local[0] * local[0] + local[1] * local[1] + local[2] * local[2] + local[3] * local[3]);
        ASSERT_GT(norm, 0.5) << move.id << " " << spine[i - 1];
        const double unit[4] = {local[0] / norm, local[1] / norm, local[2] / norm, local[3] / norm};
        turn = Product(turn.data(), unit);
        const double* offset = bones.at(spine[i]).offset;
        const std::array<double, 3> step = Turned(turn.data(), {offset[0], offset[1], offset[2]});
        for (int a = 0; a < 3; ++a) at[a] += step[a];
      }
      const double forward = at[0], sideways = std::fabs(at[2]);
      if (move.leans) {
        EXPECT_GT(forward, upToHead * std::sin(10 * M_PI / 180)) << move.id << " frame " << frame;
      }
      EXPECT_LT(sideways, 3.0 + 0.4 * std::fabs(forward)) << move.id << " frame " << frame << " forward " << forward;
    }
    QXGLAnim::ThePool()->DestroyObject(body);
  }
}

using AiEvents = std::vector<std::pair<EVArg, EVArg>>;
AiEvents* aiEvents = nullptr;
void CatchAi(EVArg, EVArg, EVArg c, EVArg d) { aiEvents->push_back({c, d}); }

// The AI game events (kind 6) that the loaded shot's event track (player entry 2) sends.
AiEvents ShotAiEvents() {
  AiEvents received;
  const void* const* shot = ANIM_GetBoneOffset(2);
  EXPECT_NE(shot, nullptr);
  if (!shot) return received;
  aiEvents = &received;
  EVInit();
  EVAddHandler(6, CatchAi);
  QXGLAnim::EventTrack track;
  track.SetData(static_cast<const uint8_t*>(shot[2]));
  track.FireEvents(0, 23, ANIM_GetEventHandlers(), nullptr);
  EVShutdown();
  aiEvents = nullptr;
  return received;
}

TEST_F(PlayerBanksTest, TheShotsReleaseKeySendsItsAiEvent) {
  ASSERT_TRUE(LoadPlayerBanks("gamedata/anims.o", "gamedata/zyv.map"));
  EXPECT_EQ(ShotAiEvents(), (AiEvents{{1, 3}}));
}

// The banks share the event ids: reloading the face bank keeps the player
// bank's keys on their own game event kind; the last unload frees the handlers.
TEST_F(PlayerBanksTest, ReloadingOneBankKeepsTheOthersEvents) {
  ASSERT_TRUE(LoadPlayerBanks("gamedata/anims.o", "gamedata/zyv.map"));
  ASSERT_TRUE(LoadFacialExprBanks("gamedata/faceexpr.o", "gamedata/faceexpr.map"));
  UnloadFacialExprBanks();
  ASSERT_TRUE(LoadFacialExprBanks("gamedata/faceexpr.o", "gamedata/faceexpr.map"));
  EXPECT_EQ(ShotAiEvents(), (AiEvents{{1, 3}}));
  UnloadPlayerBanks();
  EXPECT_NE(ANIM_GetEventHandlers(), nullptr);
  UnloadFacialExprBanks();
  EXPECT_EQ(ANIM_GetEventHandlers(), nullptr);
}

TEST_F(PlayerBanksTest, MissingOrShortFilesAreAnErrorAndTheBankAnswersNone) {
  EXPECT_FALSE(LoadPlayerBanks("gamedata/none.o", "gamedata/zyv.map"));
  EXPECT_EQ(ANIM_GetPlayerAnim(0), nullptr);
  EXPECT_EQ(ANIM_GetPlayerFlagsId(), 0);
  EXPECT_FALSE(LoadPlayerBanks("gamedata/anims.o", "gamedata/none.map"));
  EXPECT_EQ(ANIM_GetPlayerAnim(0), nullptr);
  // The face index (13 entries) read as the player index (647) is too short.
  EXPECT_FALSE(LoadPlayerBanks("gamedata/anims.o", "gamedata/faceexpr.map"));
  EXPECT_EQ(ANIM_GetBoneOffset(0), nullptr);
  // Without an index the bank loads and resolves nothing.
  EXPECT_TRUE(LoadHandAnimBanks("gamedata/handanim.o", nullptr));
  EXPECT_EQ(ANIM_GetHandAnim(0), nullptr);
  UnloadHandAnimBanks();
  EXPECT_EQ(ANIM_GetHandAnimBank(), nullptr);
}

}  // namespace

namespace {

// The bank fuzz target's input: a 16-bit index length, the index, the module.
std::vector<uint8_t> BankFuzzInput(const std::filesystem::path& index, const std::filesystem::path& module) {
  std::vector<uint8_t> input(2);
  for (const auto& path : {index, module}) {
    std::ifstream in(path, std::ios::binary);
    input.insert(input.end(), std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (input.size() > 2 && path == index) {
      input[0] = static_cast<uint8_t>(input.size() - 2);
      input[1] = static_cast<uint8_t>((input.size() - 2) >> 8);
    }
  }
  return input;
}

// The bank fuzz target starts from the data set's face and hand banks with their indexes.
TEST_F(PlayerBanksTest, FuzzSeedsAreTheDataSetsBanks) {
  const std::filesystem::path folder = home.root / "game" / "gamedata";
  ExpectFuzzSeed("anim_bank", "faceexpr", BankFuzzInput(folder / "faceexpr.map", folder / "faceexpr.o"));
  ExpectFuzzSeed("anim_bank", "handanim", BankFuzzInput(folder / "handanim.map", folder / "handanim.o"));
}

}  // namespace
