/*
 * Checks the compilers that turn animation text into a bank module and index text into a table of
 * fixed-size names. The bank tests build a module in memory from inline text, with a callback
 * supplying the skeleton, then load it with the engine's own loader and look animations up by
 * name. Some read the stored bytes directly, others create animation objects from the pool and
 * sample poses. The byte buffer has to stay alive while the loader and any objects made from it
 * are in use. Tables of bad texts pin each error message together with its source name and line.
 */
#include "modgen/bank_source.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "anim/channels/keyframe_anim.h"
#include "anim/objects/animation_bank.h"
#include "qxgl/loader/dynamic_loader.h"

namespace {

using modgen::anim::BuildBankModule;
using modgen::anim::BuildIndexFile;

// A skeleton callback that fails for any file. Its message has to reappear in the compiler's own
// error, behind the source's name and line.
bool NoSkeleton(const std::string&, std::string*, std::string* error) {
  *error = "no skeletons here";
  return false;
}

// Accepts only "fig.txt". The arm is bone 1, a child of the root, resting one unit along x.
bool TwoBoneSkeleton(const std::string& file, std::string* text, std::string*) {
  *text = "skeleton fig\nbone root - - 0 0 0\nbone arm root - 1 0 0\n";
  return file == "fig.txt";
}

TEST(BankTextTest, CurvesBecomeKeyFramesAndKeysAnEventTrack) {
  const char* text =
      "bank moves  # the record\nskeleton fig.txt\nproperty zyvflags 2\n"
      "anim wave 5\ncurve arm rz sine 90 4 0 10\ncurve arm tx ramp 0 8\ncurve root ty const 3\n"
      "events wave_e\nkey 1 AI 65539\nkey 3 SFX 2\n";
  std::vector<uint8_t> bytes;
  std::string error;
  ASSERT_TRUE(BuildBankModule(text, "m", TwoBoneSkeleton, &bytes, &error)) << error;
  // The callback resolves the module's imported names. It accepts only those starting with
  // "event." and returns the name's length as the address, so "event.AI" gives 8 and "event.SFX"
  // gives 9, which shows below that each key was linked to its own name.
  DynamicLoader loader(bytes.data(), static_cast<uint32_t>(bytes.size()),
                       [](const char* name, bool& found) -> void* {
                         found = std::strncmp(name, "event.", 6) == 0;
                         return reinterpret_cast<void*>(std::strlen(name));
                       });
  ASSERT_EQ(loader.GetStatus(), DynamicLoader::Status::kLoaded);
  void* bank = nullptr;
  ASSERT_TRUE(loader.GetAddr("AnimationBank", "moves", &bank));
  ASSERT_EQ(AnimBank_GetCount(bank), 2);
  uint16_t id = 0;
  EXPECT_TRUE(PropertyNames_GetId(AnimBank_GetPropertyNames(bank), "zyvflags", &id));
  EXPECT_EQ(id, 2);
  // Key frames: bone 0 a translation, bone 1 Euler angles then a translation; frame f at 4 floats a bone.
  const auto* wave = static_cast<const uint8_t*>(AnimBank_FindData(bank, "wave"));
  ASSERT_NE(wave, nullptr);
  EXPECT_EQ(QXGLAnim::Read16(wave), QXGLAnim::kKeyFrameAnim);
  // Nine floats: three for the root's translation, then three angles and three translation values
  // for the arm. Channels without a curve are stored only where another axis of the same group has
  // one.
  EXPECT_EQ(QXGLAnim::Read32(wave + 8), 9u);  // floats a frame
  EXPECT_EQ(QXGLAnim::Read32(wave + 12), 5u);
  const uint32_t sectionWords = QXGLAnim::Read32(wave + 4);
  // The frames follow a 16-byte header and a section table whose size varies, so their start has
  // to be computed from the count at offset 4.
  const uint8_t* frames = wave + 16 + 8 * sectionWords;
  // The sine has amplitude 90, period 4 and offset 10: frame 0 gives 10, and frame 1, a quarter
  // period on, gives 10 + 90 = 100. The ramp from 0 to 8 over 5 frames has 4 steps, so tx is 2 at
  // frame 1.
  const float expected[2][9] = {{0, 3, 0, 0, 0, 10, 0, 0, 0}, {0, 3, 0, 0, 0, 100, 2, 0, 0}};
  for (int f = 0; f < 2; ++f)
    for (int v = 0; v < 9; ++v) EXPECT_NEAR(QXGLAnim::ReadFloat(frames + 4 * (9 * f + v)), expected[f][v], 1e-4) << f << v;
  // Event keys: the id field holds the imported name's value (its length here).
  const auto* events = static_cast<const uint8_t*>(AnimBank_FindData(bank, "wave_e"));
  ASSERT_NE(events, nullptr);
  EXPECT_EQ(QXGLAnim::Read16(events), QXGLAnim::kEventTrack);
  EXPECT_EQ(QXGLAnim::Read32(events + 4), 2u);
  // The first key starts at offset 8 and the second at 24, so a key takes 16 bytes, beginning with
  // its id, time and value.
  EXPECT_EQ(QXGLAnim::Read32(events + 8), std::strlen("event.AI"));
  EXPECT_EQ(QXGLAnim::ReadFloat(events + 12), 1.0f);
  EXPECT_EQ(QXGLAnim::ReadFloat(events + 16), 65539.0f);
  EXPECT_EQ(QXGLAnim::Read32(events + 24), std::strlen("event.SFX"));
}

// A reach eases to its pose over its frames and holds it to the end.
TEST(BankTextTest, AReachEasesToItsPoseAndHoldsIt) {
  const char* text =
      "bank moves\nskeleton fig.txt\nanim r 6\ncurve arm rz reach 10 100 2\ncurve arm tx reach 0 8 4\n"
      "curve root ty const 3\n";
  std::vector<uint8_t> bytes;
  std::string error;
  ASSERT_TRUE(BuildBankModule(text, "m", TwoBoneSkeleton, &bytes, &error)) << error;
  // This bank has no events and so no imported names, which is why no callback is needed.
  DynamicLoader loader(bytes.data(), static_cast<uint32_t>(bytes.size()), nullptr);
  ASSERT_EQ(loader.GetStatus(), DynamicLoader::Status::kLoaded);
  void* bank = nullptr;
  ASSERT_TRUE(loader.GetAddr("AnimationBank", "moves", &bank));
  const auto* anim = static_cast<const uint8_t*>(AnimBank_FindData(bank, "r"));
  ASSERT_NE(anim, nullptr);
  const uint8_t* frames = anim + 16 + 8 * QXGLAnim::Read32(anim + 4);
  // Smoothstep 3t^2 - 2t^3 at t = f / FRAMES, typed out.
  const float rz[6] = {10, 55, 100, 100, 100, 100};
  // Four frames to get from 0 to 8: at frame 1, t is 0.25 and the curve gives 0.1875 - 0.03125 =
  // 0.15625, times 8 is 1.25. From frame 4 on the pose holds. The angle takes two frames and is
  // halfway, at 55, on frame 1.
  const float tx[6] = {0, 1.25f, 4, 6.75f, 8, 8};
  for (int f = 0; f < 6; ++f) {
    // Within a frame of nine floats, 5 is the arm's z angle and 6 its x translation, after the
    // root's three values.
    EXPECT_NEAR(QXGLAnim::ReadFloat(frames + 4 * (9 * f + 5)), rz[f], 1e-4) << f;
    EXPECT_NEAR(QXGLAnim::ReadFloat(frames + 4 * (9 * f + 6)), tx[f], 1e-4) << f;
  }
}

// A bone whose translation is keyed on one axis keeps its rest offset on
// the others: a root track moving the hips along x keeps their height.
TEST(BankTextTest, UnkeyedTranslationAxesKeepTheBonesRestOffset) {
  // The arm rests at 1, 5, 7. All three differ, so an axis that was zeroed or swapped shows in the
  // result.
  const auto raisedArm = [](const std::string&, std::string* text, std::string*) {
    *text = "skeleton fig\nbone root - - 0 0 0\nbone arm root - 1 5 7\n";
    return true;
  };
  // The tests that create objects from the pool run between this call and UnregisterType; those
  // that only read stored bytes do without it.
  ASSERT_TRUE(AnimationBank_RegisterType(300000));
  const char* text = "bank moves\nskeleton fig.txt\nanim along 3\ncurve arm tx ramp 0 8\n"
                     "anim up 3\ncurve arm ty const 2\n";
  std::vector<uint8_t> bytes;
  std::string error;
  ASSERT_TRUE(BuildBankModule(text, "m", raisedArm, &bytes, &error)) << error;
  DynamicLoader loader(bytes.data(), static_cast<uint32_t>(bytes.size()), nullptr);
  ASSERT_EQ(loader.GetStatus(), DynamicLoader::Status::kLoaded);
  void* bank = nullptr;
  ASSERT_TRUE(loader.GetAddr("AnimationBank", "moves", &bank));
  const QXGLAnim::ModuleBounds bounds(&loader);
  // Frame 2 is the last of three, so the ramp has reached 8 while y and z keep the rest values 5
  // and 7. In the second animation y is set to 2, with x and z left at 1 and 7.
  const struct {
    const char* name;
    float translation[3];  // the arm's at frame 2
  } rows[] = {{"along", {8, 5, 7}}, {"up", {1, 2, 7}}};
  for (const auto& row : rows) {
    QXGLAnim::AnimObject* object = QXGLAnim::ThePool()->CreateFromData(AnimBank_FindData(bank, row.name), &bounds);
    ASSERT_NE(object, nullptr) << row.name;
    // A pose takes 12 floats for each of the two bones. The arm starts at 12 and its translation
    // at 12 + 8 = 20. Filling with -1, which no expected value equals, exposes floats that the
    // sampling leaves unwritten.
    std::vector<float> pose(24, -1.0f);
    EXPECT_TRUE(object->Sample(2.0f, {pose.data(), 2}, nullptr));
    for (int axis = 0; axis < 3; ++axis) EXPECT_NEAR(pose[20 + axis], row.translation[axis], 1e-4) << row.name << axis;
    QXGLAnim::ThePool()->DestroyObject(object);
  }
  AnimationBank_UnregisterType();
}

// The same curves stored in every format sample alike, each within its
// format's error; a frame rate puts the channels in a composite.
TEST(BankTextTest, FormatsStoreTheSameCurves) {
  ASSERT_TRUE(AnimationBank_RegisterType(300000));
  const std::string curves = "curve arm rz sine 90 8 0 10\ncurve arm rx ramp -30 40\ncurve arm tx ramp 0 8\ncurve root ty const 3\n";
  // The first row is the uncompressed form that the others are measured against. Its own tolerance
  // is 0, so two objects made from the same data must sample exactly alike.
  const struct {
    const char* name;
    const char* statements;
    uint16_t type;
    float tolerance;
  } rows[] = {{"a_keys", "", QXGLAnim::kKeyFrameAnim, 0},
              {"b_delta4", "format delta4\n", QXGLAnim::kCompositeAnim, 0.05f},
              {"c_delta8", "format delta8\n", QXGLAnim::kCompositeAnim, 4e-3f},
              {"d_delta16", "format delta16\n", QXGLAnim::kCompositeAnim, 1e-4f},
              {"e_short", "format short\n", QXGLAnim::kShortQuatAnim, 4e-3f},
              {"f_fps", "format short\nfps 2\n", QXGLAnim::kCompositeAnim, 4e-3f}};
  std::string text = "bank moves\nskeleton fig.txt\n";
  // Puts the same curves under every animation name, so differences can come only from the format
  // and frame rate statements in between.
  for (const auto& row : rows) text += std::string("anim ") + row.name + " 9\n" + row.statements + curves;
  std::vector<uint8_t> bytes;
  std::string error;
  ASSERT_TRUE(BuildBankModule(text, "m", TwoBoneSkeleton, &bytes, &error)) << error;
  {
    DynamicLoader loader(bytes.data(), static_cast<uint32_t>(bytes.size()), nullptr);
    ASSERT_EQ(loader.GetStatus(), DynamicLoader::Status::kLoaded);
    void* bank = nullptr;
    ASSERT_TRUE(loader.GetAddr("AnimationBank", "moves", &bank));
    const QXGLAnim::ModuleBounds bounds(&loader);
    QXGLAnim::Pool& pool = *QXGLAnim::ThePool();
    QXGLAnim::AnimObject* reference = pool.CreateFromData(AnimBank_FindData(bank, "a_keys"), &bounds);
    ASSERT_NE(reference, nullptr);
    for (const auto& row : rows) {
      const auto* block = static_cast<const uint8_t*>(AnimBank_FindData(bank, row.name));
      ASSERT_NE(block, nullptr);
      EXPECT_EQ(QXGLAnim::Read16(block), row.type) << row.name;
      QXGLAnim::AnimObject* object = pool.CreateFromData(block, &bounds);
      ASSERT_NE(object, nullptr) << row.name;
      for (int f = 0; f < 9; ++f) {
        // Both poses start from the same zeros, so a float that neither object writes cannot cause
        // a difference.
        std::vector<float> want(24, 0.0f), got(24, 0.0f);
        ASSERT_TRUE(reference->Sample(static_cast<float>(f), {want.data(), 2}, nullptr));
        ASSERT_TRUE(object->Sample(static_cast<float>(f), {got.data(), 2}, nullptr)) << row.name;
        // Only what the curves drive is compared: 8 to 10 are the root's translation, 16 to 19 the
        // arm's rotation and 20 to 22 its translation. The root's rotation has no curve and is
        // left out.
        for (int i : {8, 9, 10, 16, 17, 18, 19, 20, 21, 22})
          ASSERT_NEAR(got[i], want[i], row.tolerance) << row.name << " frame " << f << " float " << i;
      }
      // With the frame rate in use, 9 frames at 2 a second last 4.5. Animations that store no rate
      // still report their length in frames, 9.
      object->SetUseFrameRate(true);
      float duration = 0;
      ASSERT_TRUE(object->GetDuration(&duration));
      EXPECT_EQ(duration, std::string(row.name) == "f_fps" ? 4.5f : 9.0f) << row.name;
      pool.DestroyObject(object);
    }
    pool.DestroyObject(reference);
  }
  AnimationBank_UnregisterType();
}

TEST(BankTextTest, FaultsNameTheSourceAndLine) {
  // Each text stops at a single fault, and "f" is the source name passed to the compiler. The line
  // number is that of the offending statement, counted from 1.
  const struct {
    const char* text;
    const char* message;
  } rows[] = {
      {"anim a 3\n", "f:1: anim before the bank's name"},
      {"bank b\nbones 2\nformat delta8\n", "f:3: expected after an anim: format keyframes|delta4|delta8|delta16|short"},
      {"bank b\nbones 2\nanim a 3\nformat delta5\n", "f:4: unknown format delta5"},
      {"bank b\nbones 2\nanim a 3\nfps 256\n", "f:4: expected after an anim: fps N (1 to 255)"},
      {"bank b\nbones 2\nanim a 3\nformat short\n", "f:4: animation a has no curves to store as short"},
      {"bank b\nbones 2\ncurve 0 rx const 1\n", "f:3: a curve outside an animation"},
      {"bank b\nbones 2\nanim a 3\ncurve 2 rx const 1\n", "f:4: no bone 2"},
      {"bank b\nbones 2\nanim a 3\ncurve 1 qx const 1\n", "f:4: unknown channel qx"},
      {"bank b\nbones 2\nanim a 3\ncurve 1 rx sine 1 0 0 0\n", "f:4: expected: sine AMPLITUDE PERIOD PHASE OFFSET (period above 0)"},
      {"bank b\nbones 2\nanim a 3\ncurve 1 rx reach 1 2 0\n", "f:4: expected: reach FROM TO FRAMES (frames above 0)"},
      {"bank b\nbones 2\nanim a 3\ncurve 1 rx const 1\ncurve 1 rx const 2\n", "f:5: channel rx of bone 1 has a curve already"},
      {"bank b\nbones 2\nanim a 0\n", "f:3: expected: anim NAME FRAMES (1 to 10000)"},
      {"bank b\nbones 2\nanim a 3\nanim a 3\n", "f:4: animation a listed twice"},
      {"bank b\nevents e\nkey 5 AI 1\nkey 4 AI 1\n", "f:4: keys must ascend by time"},
      {"bank b\nkey 5 AI 1\n", "f:2: a key outside an event track"},
      {"bank b\nskeleton x.txt\n", "f:2: skeleton x.txt: no skeletons here"},
      {"bank b\nbones 300\n", "f:2: expected once: bones N (1 to 256)"},
      {"bank b\nproperty p 70000\n", "f:2: expected: property NAME ID"},
      {"# nothing\n", "f:1: no bank"},
  };
  for (const auto& row : rows) {
    std::vector<uint8_t> bytes;
    std::string error;
    EXPECT_FALSE(BuildBankModule(row.text, "f", NoSkeleton, &bytes, &error)) << row.text;
    EXPECT_EQ(error, row.message) << row.text;
  }
}

// Unnamed entries get the fill name: here entries 1 and 3 become "idle", while 0 and 2 keep their
// own whatever order they are listed in.
TEST(IndexTextTest, EntriesAreNamedOrFilledAndTwentyFourBytesEach) {
  std::vector<uint8_t> bytes;
  std::string error;
  ASSERT_TRUE(BuildIndexFile("entries 4\nentry 2 skate_r\nentry 0 abcdefghijklmnopqrstuvwx\nfill idle\n", "i", &bytes,
                             &error))
      << error;
  ASSERT_EQ(bytes.size(), 96u);
  // This name is exactly 24 characters and fills its entry with no room for a terminating zero, so
  // it is compared by length. The shorter names are padded with zeros and can be compared as C
  // strings.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&bytes[0]), 24), "abcdefghijklmnopqrstuvwx");
  EXPECT_STREQ(reinterpret_cast<const char*>(&bytes[24]), "idle");
  EXPECT_STREQ(reinterpret_cast<const char*>(&bytes[48]), "skate_r");
  EXPECT_EQ(bytes[48 + 23], 0);
  const struct {
    const char* text;
    const char* message;
  } rows[] = {
      {"entry 0 a\n", "i:1: entry before the number of entries"},
      {"entries 2\nentry 2 a\n", "i:2: expected: entry I NAME, I below the count"},
      {"entries 2\nentry 0 abcdefghijklmnopqrstuvwxy\n", "i:2: name abcdefghijklmnopqrstuvwxy is longer than 24 characters"},
      {"entries 2\nentry 0 a\nentry 0 b\n", "i:3: entry 0 named twice"},
      {"entries 99999999\n", "i:1: expected once, first: entries N (0 to 65536)"},
      {"", "i:0: no entries"},
  };
  for (const auto& row : rows) {
    EXPECT_FALSE(BuildIndexFile(row.text, "i", &bytes, &error)) << row.text;
    EXPECT_EQ(error, row.message) << row.text;
  }
}

}  // namespace
