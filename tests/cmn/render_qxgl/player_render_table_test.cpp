// The player render table: set-up, render commands, cues, props and grips.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "anim/trajectory/trajectory.h"
#include "cmn/render_qxgl/fold_accents.h"
#include "cue_record.h"
#include "cmn/render_qxgl/hr_interface.h"
#include "cmn/render_qxgl/player_animation.h"
#include "cmn/render_qxgl/player_objects.h"
#include "cmn/render_qxgl/render_allocator.h"
#include "cmn/render_qxgl/render_scene.h"
#include "platform/events/event_dispatcher.h"
#include "platform/memory/heap.h"
#include "platform/memory/memory.h"
#include "replay/data_provider.h"

namespace {

constexpr int kGoalie = 18;
// Entry 3 is never given a description by the fixture, so the skater tests run on the defaults of
// the table. Entry 18 is set up as a goalie in SetUp.
constexpr int kSkater = 3;

// The animation side: bones by a fixed table, goalie 18 mirrored.
const char* const kBones[] = {"root", "head", "lHand", "rHand", "stick_rot"};
// The position in the table is the bone number: head is 1, lHand 2, rHand 3 and stick_rot 4. An
// unknown name gives -1.
int findBone(const char* name) {
  for (int i = 0; i < 5; ++i)
    if (std::strcmp(kBones[i], name) == 0) return i;
  return -1;
}
bool mirroredPlayers[RENDER_PLAYER_ENTRIES];
bool isMirrored(int player) { return mirroredPlayers[player]; }
// Cleared before each test, so a scale of 0 means that nothing was passed on for that player.
float scales[RENDER_PLAYER_ENTRIES][2];
void setScales(int player, float body, float head) {
  scales[player][0] = body;
  scales[player][1] = head;
}
// Puts the player into x and the bone into y, so a test can read from the result which pair was
// asked for.
bool bonePosition(int player, int bone, Vector4* out) {
  *out = Vector4{float(player), float(bone), 7.0f, 1.0f};
  return true;
}
// The functions are matched to the members by position, so their order has to follow the struct.
const PlayerAnimationAccess kAnimation = {isMirrored, setScales, findBone, bonePosition};


// Holds the last call to the effect hook; count goes up with each call.
struct DoorCall {
  int effect, on, value, count;
};
DoorCall doorCall;
// Stands in for the search of the arena: a point with positive x belongs to door 4, any other to
// door 1.
int nearestDoor(const Vector4& point) { return point.x > 0 ? 4 : 1; }
void trigger(int effect, int on, int value) { doorCall = {effect, on, value, doorCall.count + 1}; }
int crackStrength = 0;
void crack(const Vector4&, int strength) { crackStrength = strength; }

// The fixture starts memory, events and data providers, puts recording functions in place of the
// animation, the arena effects and the cue hook, then creates the table and sets up one mirrored
// goalie. Tests act mostly as the game would, by sending events through Command or EVSend, and
// read the outcome from the player's entry, the prop slots or the recorded calls. Hooks and
// switches are global, so TearDown puts them back.
class PlayerRenderTableTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(CNSMem::Init());
    CNSMem::Get(0);
    EVInit();
    DataProviderManager::Init();
    std::memset(mirroredPlayers, 0, sizeof mirroredPlayers);
    std::memset(scales, 0, sizeof scales);
    mirroredPlayers[kGoalie] = true;
    // The animation access has to be there before a player is set up, because set-up hands the
    // scales on through it.
    PLAYERANIM_SetAccess(&kAnimation);
    RENDER_SetArenaEffectHooks({nearestDoor, trigger, crack});
    doorCall = {};
    cueRecord().count = 0;
    crackStrength = 0;
    RENDER_ResetPlayerObjects();
    // Static because setup, a member that outlives this function, keeps a pointer to the words.
    static const int32_t words[16] = {};
    setup = RenderSetup{words, nullptr, nullptr};
    RENDER_PreInit(setup);
    ASSERT_NE(RENDER_GetWorld(), nullptr);
    CHRInterface::Create()->playerEffectHook = recordCue;
    RENDER_InitPlayerTable(RENDER_PLAYER_ENTRIES, 7, 9, 0);
    PlayerDescription goalie = Describe("GOALIE", 1);
    // This goalie takes number 0 of team 0, so players that a test adds to that team start at 1.
    RENDER_SetUpPlayer(Entry(kGoalie), goalie);
  }
  void TearDown() override {
    // The table and world go while the event system is still running; EVShutdown follows further
    // down.
    RENDER_Shutdown();
    RENDER_ResetPlayerObjects();
    PLAYERANIM_SetAccess(nullptr);
    RENDER_SetArenaEffectHooks({});
    RENDER_GlobalScaleOverride = 0;
    EVShutdown();
    DataProviderManager::Init();
  }
  static PlayerDescription Describe(const char* name, int role, int team = 0) {
    PlayerDescription d = {};
    // A name that fills the field leaves it without a terminator. The name test uses this to check
    // that set-up puts one in.
    std::strncpy(d.name, name, sizeof d.name);
    d.jersey = 12;
    d.faceId = 5001;
    d.bodyScale = 1.1f;
    d.headScale = 1.0f;
    // The role is in the low four bits and the team above them, so a goalie of team 1 is 1 | 16 =
    // 17.
    d.kindWord = role | (team << 4);
    return d;
  }
  static PlayerRenderEntry* Entry(int i) { return RENDER_GetPlayerObject(i); }
  // The point travels as an integer holding its address, so it must stay alive until the event is
  // handled. Tests read the outcome right after the call.
  static void Command(int player, int command, intptr_t value, const Vector4* point = nullptr) {
    EVSend(player, reinterpret_cast<intptr_t>(point), RENDER_COMMAND_EVENT, command, value);
  }
  static const RenderPropSlot& Slot(int slot) { return *RENDER_GetPropSlot(slot); }
  RenderSetup setup;
};

TEST_F(PlayerRenderTableTest, InitialisationGivesEveryEntryItsDefaults) {
  const PlayerRenderTable* table = RENDER_GetPlayerTable();
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table->count, 65);
  EXPECT_FLOAT_EQ(table->tableStep, 0.1f);
  EXPECT_EQ(RENDER_GetUniformId(0), 7);
  EXPECT_EQ(RENDER_GetUniformId(1), 9);
  // The first entry, the first one beyond the forty players and the last of the 65.
  for (int i : {0, 40, 64}) {
    const PlayerRenderEntry* e = Entry(i);
    EXPECT_EQ(e->index, i);
    EXPECT_EQ(e->teamNumber, -1);
    // Colour 12 stands for no indicator; a negative colour in a request leads back to it.
    EXPECT_EQ(e->IndicatorColour(), 12);
    EXPECT_EQ(e->LeftGloveOff() | e->RightGloveOff(), 0);
    EXPECT_FLOAT_EQ(e->bodyScale, 1.0f);
  }
  EXPECT_EQ(RENDER_GetPlayerObject(65), nullptr);
  EXPECT_EQ(RENDER_GetPlayerObject(-1), nullptr);
}

// The name is limited to 19 bytes, accented letters are folded and the rest is put in upper case.
// Folding does not cover every letter: byte C5 stays as it is, while E9 becomes E and FC becomes
// U.
TEST_F(PlayerRenderTableTest, NamesAreCutFoldedAndUpperCased) {
  struct Case {
    const char* given;
    const char* stored;
  } cases[] = {
      {"abcdefghijklmnopqrs", "ABCDEFGHIJKLMNOPQRS"},             // 19 bytes fit
      {"abcdefghijklmnopqrst", "ABCDEFGHIJKLMNOPQRS"},            // 20: the last becomes the terminator
      {"abcdefghijklmnopqrstuvwxy", "ABCDEFGHIJKLMNOPQRS"},       // 25
      {"\xC5ng\xE9 M\xFCller", "\xC5NGE MULLER"},                 // Å kept, é and ü folded
      {"\xE7\xF1\xFF\xD6", "CNY\xD6"},
  };
  for (const Case& c : cases) {
    RENDER_SetUpPlayer(Entry(41), Describe(c.given, 0));
    EXPECT_EQ(std::string(Entry(41)->name), c.stored) << c.given;
    EXPECT_EQ(Entry(41)->name[19], '\0');
  }
}

TEST_F(PlayerRenderTableTest, FoldingFollowsTheFiftyThreePairs) {
  // Typed from the table: each source byte and its letter.
  const char* source = "ÀÁÂÃÇÈÉÊËÌÍÎÏÐÑÒÓÔÕØÙÚÛÝàáâãäåçèéêëìíîïðñòóôõöøùúûüýÿ";
  const char* target = "AAAACEEEEIIIIDNOOOOOUUUYAAAAAACEEEEIIIIDNOOOOOOUUUUYY";
  std::string bytes;  // UTF-8 of Latin-1 letters to Windows-1252 bytes
  // Each letter takes two bytes in UTF-8, hence the step of 2. The first one is C3 80: (C3 & 1F)
  // << 6 = C0, and 80 & 3F = 0, which gives byte C0.
  for (const char* p = source; *p; p += 2)
    bytes.push_back(static_cast<char>(((p[0] & 0x1F) << 6) | (p[1] & 0x3F)));
  // Guards the typed list: a letter lost or saved in another encoding would make the comparison
  // below meaningless.
  ASSERT_EQ(bytes.size(), 53u);
  std::string text = bytes;
  RENDER_FoldAccents(text.data());
  EXPECT_EQ(text, target);
  // Bytes outside the list must come back unchanged, plain small letters among them, so folding
  // alone does not change case for them. Byte 0 is left out because it ends the text.
  for (int b = 1; b < 256; ++b) {
    if (bytes.find(static_cast<char>(b)) != std::string::npos) continue;
    char one[2] = {static_cast<char>(b), 0};
    RENDER_FoldAccents(one);
    EXPECT_EQ(static_cast<uint8_t>(one[0]), b) << "byte " << b << " stays";
  }
}

// Each team has its own count, and set-up order decides the number, not the entry index. Team 0
// already has the goalie at 0, so entries 0 and 1 get 1 and 2; in team 1, entries 20 and 39 get 0
// and 1. Entries from 40 on keep -1 and use up no number.
TEST_F(PlayerRenderTableTest, TeamNumbersCountPerTeamForTheFortyPlayersOnly) {
  RENDER_SetUpPlayer(Entry(0), Describe("A", 0, 0));
  RENDER_SetUpPlayer(Entry(20), Describe("B", 0, 1));
  RENDER_SetUpPlayer(Entry(1), Describe("C", 0, 0));
  RENDER_SetUpPlayer(Entry(39), Describe("D", 0, 1));
  RENDER_SetUpPlayer(Entry(40), Describe("E", 0, 0));
  RENDER_SetUpPlayer(Entry(41), Describe("F", 0, 1));
  EXPECT_EQ(Entry(kGoalie)->teamNumber, 0);
  EXPECT_EQ(Entry(0)->teamNumber, 1);
  EXPECT_EQ(Entry(1)->teamNumber, 2);
  EXPECT_EQ(Entry(20)->teamNumber, 0);
  EXPECT_EQ(Entry(39)->teamNumber, 1);
  EXPECT_EQ(Entry(40)->teamNumber, -1);
  EXPECT_EQ(Entry(41)->teamNumber, -1);
  EXPECT_FLOAT_EQ(scales[0][0], 1.1f) << "the scales reach the animation part";
  EXPECT_FLOAT_EQ(scales[40][0], 0.0f) << "not for the 41st entry";
}

TEST_F(PlayerRenderTableTest, SetUpCopiesTheDescriptionAndDoublesBigHeads) {
  PlayerDescription d = Describe("x", 1, 1);
  d.modelKind = 2;
  // The top byte is 0x0D, binary 1101, and its low three bits are 101 = 5. With model kind 1 the
  // same id gives variant 0.
  d.faceId = 0x0D000123;
  d.skinKind = 3;
  d.flags = 0x21;
  d.headScale = 1.25f;
  // Set-up reads this switch, so it must be on beforehand; the head scale then becomes 1.25 * 2 =
  // 2.5.
  RENDER_GetPlayerTable()->bigHeads = 1;
  RENDER_SetUpPlayer(Entry(25), d);
  const PlayerRenderEntry* e = Entry(25);
  EXPECT_EQ(e->team, 1);
  EXPECT_TRUE(e->IsGoalie());
  EXPECT_EQ(e->variant, 5) << "low three bits of the face id's top byte";
  EXPECT_EQ(e->skinKind, 3);
  EXPECT_EQ(e->flags, 0x21);
  EXPECT_FLOAT_EQ(e->headScale, 2.5f);
  d.modelKind = 1;
  RENDER_SetUpPlayer(Entry(26), d);
  EXPECT_EQ(Entry(26)->variant, 0);
}

// Mode 2 hangs the helmet on the head bone as a prop in one of the slots from 18 up. Setting the
// player up again must release that slot, or it would still name a holder whose helmet is back in
// mode 1.
TEST_F(PlayerRenderTableTest, SettingUpAPlayerWithHelmetModeTwoFreesTheHeadSlot) {
  PlayerRenderEntry* e = Entry(23);
  RENDER_SetPlayerAttachMode(e, 2);
  EXPECT_EQ(Slot(18 + 3).holder, 23);
  EXPECT_EQ(Slot(18 + 3).bone, findBone("head"));
  EXPECT_EQ(Slot(18 + 3).handMatrix, RENDER_GetGrip(13)) << "another bone takes the slot's third grip";
  RENDER_SetUpPlayer(e, Describe("X", 0, 1));
  EXPECT_EQ(Slot(21).holder, -1);
  EXPECT_EQ(e->helmet, 1);
}

TEST_F(PlayerRenderTableTest, GivingSlotOneFastensItToTheStickBone) {
  PlayerRenderEntry* e = Entry(kSkater);
  // The second argument is the hand, 0 for left and 1 for right. Slot 1 is the exception that goes
  // to the stick bone, though it is still noted as the left hand's prop.
  RENDER_GivePlayerProp(e, 0, 1);
  EXPECT_EQ(Slot(1).holder, kSkater);
  EXPECT_EQ(Slot(1).bone, findBone("stick_rot"));
  EXPECT_EQ(Slot(1).handMatrix, RENDER_GetGrip(0)) << "slot 1 on another bone: grip 0";
  EXPECT_EQ(e->leftHandProp, 1);
  RENDER_GivePlayerProp(e, 1, 2);
  EXPECT_EQ(Slot(2).holder, -1) << "slot 2 is refused";
  EXPECT_EQ(e->rightHandProp, -1);
  // A hand holds one prop at a time, so giving it another frees the slot of the first.
  RENDER_GivePlayerProp(e, 0, 5);
  EXPECT_EQ(Slot(1).holder, -1) << "the hand's previous prop is released";
  EXPECT_EQ(Slot(5).bone, findBone("lHand"));
  EXPECT_EQ(Slot(5).handMatrix, RENDER_GetGrip(4));
  RENDER_GivePlayerProp(e, 1, 17);
  EXPECT_EQ(Slot(17).handMatrix, RENDER_GetGrip(27));
  // A slot of -1 detaches the props of every slot, and the holders' hand fields are cleared with
  // them.
  RENDER_DetachProp(-1);
  EXPECT_EQ(e->leftHandProp, -1);
  EXPECT_EQ(e->rightHandProp, -1);
  EXPECT_EQ(Slot(17).holder, -1);
}

TEST_F(PlayerRenderTableTest, SlotGripTableAsGiven) {
  // (slot, left, right, other) typed from the table; every other slot has none.
  const int rows[][4] = {{0, 1, 14, -1},  {1, -1, -1, 0},  {5, 4, 18, -1},   {7, 6, 20, -1},  {8, 5, 19, -1},
                         {9, 9, 23, -1},  {10, 7, 21, -1}, {11, 8, 22, -1},  {12, 10, 24, -1}, {16, 11, 15, -1},
                         {17, 26, 27, -1}};
  for (int slot = 0; slot < RENDER_PROP_SLOTS; ++slot) {
    int expected[3] = {-1, -1, -1};
    // All slots from 18 up share grips 12, 25 and 13; the slots below start from -1 and are filled
    // in from the rows.
    if (slot >= 18) expected[0] = 12, expected[1] = 25, expected[2] = 13;
    for (const auto& row : rows)
      if (row[0] == slot) expected[0] = row[1], expected[1] = row[2], expected[2] = row[3];
    for (int kind = 0; kind < 3; ++kind) EXPECT_EQ(RENDER_SlotGrip(slot, kind), expected[kind]) << slot << "," << kind;
  }
}

TEST_F(PlayerRenderTableTest, GripMatricesAsGiven) {
  const Matrix4& g14 = *RENDER_GetGrip(14);
  const float row14[16] = {-0.6549235f, -0.5313162f, -0.5373816f, 0, 0.2190001f, 0.5471511f, -0.8078772f, 0,
                           0.7232666f, -0.6467848f, -0.2419837f, 0, 15.79692f, -0.6050187f, 5.068663f, 1};
  for (int i = 0; i < 16; ++i) EXPECT_FLOAT_EQ(g14.m[i], row14[i]);
  // Elements 12 to 15 are the last row, which holds the translation.
  const float row21[4] = {78.85722f, 21.02218f, -5.693523f, 1};
  for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(RENDER_GetGrip(21)->m[12 + i], row21[i]);
  EXPECT_FLOAT_EQ(RENDER_GetGrip(8)->m[4], -0.1429742f);
  EXPECT_EQ(RENDER_GetGrip(28), nullptr);
  for (int g = 0; g < RENDER_GRIPS; ++g) {
    const Matrix4& m = *RENDER_GetGrip(g);
    // The dot product of rows a and b has to be 1 when they are the same row and 0 otherwise. The
    // largest deviation is kept, and the sums run in double so that rounding stays far below the
    // limit of 1e-5.
    double worst = 0;
    for (int a = 0; a < 3; ++a)
      for (int b = 0; b < 3; ++b) {
        double dot = 0;
        for (int k = 0; k < 3; ++k) dot += double(m(a, k)) * m(b, k);
        worst = std::fmax(worst, std::fabs(dot - (a == b ? 1.0 : 0.0)));
      }
    EXPECT_LT(worst, 1e-5) << "grip " << g << ": every grip as given is a rotation";
    // The fourth column has to be 0, 0, 0, 1, so that a grip never changes the w of a point.
    EXPECT_EQ(m.m[3] + m.m[7] + m.m[11], 0.0f);
    EXPECT_EQ(m.m[15], 1.0f);
  }
}

TEST_F(PlayerRenderTableTest, APropFollowsAKnownHandThroughItsGrip) {
  // Grip 26 on a hand turned a quarter about y and moved: the prop's point
  // (1, 0, 0) lands where the composed rotation says.
  const Matrix4& grip = *RENDER_GetGrip(26);
  const Matrix4 hand{{0, 0, -1, 0, 0, 1, 0, 0, 1, 0, 0, 0, 100, 50, 20, 1}};
  Matrix4 prop;
  // Points are rows multiplied from the left, so the grip acts first and the hand second. The
  // point (1, 0, 0) becomes (13, 0, -5) in the hand's space and then (95, 50, 7).
  grip.Multiply(prop, hand);
  // Grip: x→x, and translation (12, 0, -5); hand: x→-z, z→x.
  Vector4 p;
  p.SetTransformed(Vector4{1, 0, 0, 1}, prop);
  EXPECT_NEAR(p.x, 100 + -5, 1e-5);
  EXPECT_NEAR(p.y, 50, 1e-5);
  EXPECT_NEAR(p.z, 20 - 13, 1e-5);
}

// Every command 0-26 on a skater and on a mirrored goalie.
TEST_F(PlayerRenderTableTest, CommandTable) {
  struct Expect {
    int left, right, holds, helmet;
    float fade;
  };
  for (int player : {kSkater, kGoalie}) {
    const bool mirrored = player == kGoalie;
    // Commands -1 and 27 lie just outside the range and must change nothing.
    for (int c = -1; c <= 27; ++c) {
      PlayerRenderEntry* e = Entry(player);
      // Command 0 puts gloves, stick, helmet and hand props back to their defaults, so no case
      // sees the effects of the one before. It also sets the fade to 0, which is why 0.5 is
      // written afterwards: a command that leaves the fade alone then shows 0.5.
      Command(player, 0, 0);
      e->fade = 0.5f;
      // Command 8 takes the helmet setting as its value, and 1 would look the same as the default,
      // so it is sent 0.
      Command(player, c, c == 8 ? 0 : 1);
      Expect want{0, 0, 1, 1, 0.5f};
      // For a mirrored player the left and right commands trade places, 1 with 2 and 18 with 19.
      // The expectations are therefore written for the side that is really affected.
      const int effective =
          !mirrored ? c : c == 1 ? 2 : c == 2 ? 1 : c == 18 ? 19 : c == 19 ? 18 : c;
      switch (effective) {
        case 0: want.fade = 0; break;
        case 1: want.left = 1; break;
        case 2: want.right = 1; break;
        case 7: break;
        case 8: want.helmet = 0; break;
        case 11: want.holds = 0; break;
        case 22: want.fade = 0.8f; break;
        default: break;
      }
      EXPECT_EQ(e->LeftGloveOff(), want.left) << player << " command " << c;
      EXPECT_EQ(e->RightGloveOff(), want.right) << player << " command " << c;
      EXPECT_EQ(e->HoldsStick() ? 1 : 0, want.holds) << player << " command " << c;
      EXPECT_EQ(e->helmet, want.helmet) << player << " command " << c;
      EXPECT_FLOAT_EQ(e->fade, want.fade) << player << " command " << c;
      // The hand prop commands carry the slot number plus one, so value 1 means slot 0, and -1 is
      // an empty hand.
      const int leftProp = effective == 18 ? 0 : -1, rightProp = effective == 19 ? 0 : -1;
      EXPECT_EQ(e->leftHandProp, leftProp) << player << " command " << c;
      EXPECT_EQ(e->rightHandProp, rightProp) << player << " command " << c;
    }
  }
}

TEST_F(PlayerRenderTableTest, AMirroredGoalieTakesOffTheRightGloveOnCommandOne) {
  Command(kGoalie, 1, 1);
  EXPECT_EQ(Entry(kGoalie)->RightGloveOff(), 1);
  EXPECT_EQ(Entry(kGoalie)->LeftGloveOff(), 0);
}

TEST_F(PlayerRenderTableTest, FadeLevels) {
  const float fades[] = {1.0f, 0.8f, 0.6f, 0.35f, 0.175f, 0, 0};
  // The value is a step from 0, fully visible, to 5, gone. A value beyond the steps, such as 9,
  // also gives 0.
  const int values[] = {0, 1, 2, 3, 4, 5, 9};
  for (int i = 0; i < 7; ++i) {
    Command(kSkater, 22, values[i]);
    EXPECT_FLOAT_EQ(Entry(kSkater)->fade, fades[i]) << values[i];
  }
}

// Value 6 gives slot 5. Value 39 leaves the hand as it is, and 0 empties it and frees the slot.
TEST_F(PlayerRenderTableTest, HandPropCommandsKeepThirtyNineAndReleaseOnZero) {
  Command(kSkater, 18, 6);
  EXPECT_EQ(Entry(kSkater)->leftHandProp, 5);
  Command(kSkater, 18, 39);
  EXPECT_EQ(Entry(kSkater)->leftHandProp, 5);
  Command(kSkater, 18, 0);
  EXPECT_EQ(Entry(kSkater)->leftHandProp, -1);
  EXPECT_EQ(Slot(5).holder, -1);
}

TEST_F(PlayerRenderTableTest, DoorGlassSwitchAndFocusCommands) {
  const Vector4 right{300, 0, 0, 1}, left{-300, 0, 0, 1};
  // Command 9 switches the effect of the nearest door on and command 10 switches it off. The point
  // decides the door, so x = 300 reaches door 4 and x = -300 door 1.
  Command(kSkater, 9, 3, &right);
  EXPECT_EQ(doorCall.effect, 4);
  EXPECT_EQ(doorCall.on, 1);
  EXPECT_EQ(doorCall.value, 3);
  Command(kSkater, 10, 2, &left);
  EXPECT_EQ(doorCall.effect, 1);
  EXPECT_EQ(doorCall.on, 0);
  Command(kSkater, 23, 77, &left);
  EXPECT_EQ(crackStrength, 77);
  // Commands 24 and 25 set and clear a global, which TearDown also clears in case a test stops
  // between them.
  Command(kSkater, 24, 0);
  EXPECT_EQ(RENDER_GlobalScaleOverride, 1);
  Command(kSkater, 25, 0);
  EXPECT_EQ(RENDER_GlobalScaleOverride, 0);
  Command(kGoalie, 26, 0);
  EXPECT_EQ(RENDER_GetFocusPlayer(), kGoalie);
}

TEST_F(PlayerRenderTableTest, StickCuesFollowTheGoalieRuleAndTheSwitch) {
  // For a skater only X and T pass; for a goalie these two are held back and the other code tried
  // gets through. Value 1000 gives an amount of (1000 + 500) * 30 / 1500 = 30.
  struct Case {
    int player;
    uint32_t code;
    bool passes;
  } cases[] = {{kGoalie, 'X', false}, {kGoalie, 'T', false}, {kGoalie, 0xDEADBEEFu, true},
               {kSkater, 'X', true},  {kSkater, 'T', true},  {kSkater, 'Y', false}};
  for (const Case& c : cases) {
    cueRecord().count = 0;
    EVSend(c.player, 0, RENDER_CUE_EVENT, static_cast<intptr_t>(c.code), 1000);
    EXPECT_EQ(cueRecord().count, c.passes ? 1 : 0) << c.player << " " << c.code;
    if (c.passes) {
      EXPECT_EQ(cueRecord().last.amount, 30);
    }
  }
  cueRecord().count = 0;
  EVSend(kSkater, 0, RENDER_CUE_EVENT, 'X', -1000);
  EXPECT_EQ(cueRecord().last.amount, -10) << "(-1000 + 500) * 30 / 1500 truncates toward zero";
  // The switch silences both ways to a cue, the cue event and the commands 5 and 6; once it is on
  // again, a command gives one cue.
  RENDER_SetPlayerCues(false);
  cueRecord().count = 0;
  EVSend(kSkater, 0, RENDER_CUE_EVENT, 'X', 1000);
  Command(kSkater, 5, 1000);
  EXPECT_EQ(cueRecord().count, 0);
  RENDER_SetPlayerCues(true);
  Command(kSkater, 6, 1000);
  EXPECT_EQ(cueRecord().count, 1);
}

// The entries can still be read after the shutdown, but the command must leave them alone once the
// table is gone.
TEST_F(PlayerRenderTableTest, HandlersDoNothingWithoutTheTable) {
  RENDER_Shutdown();
  Command(kSkater, 1, 1);
  EXPECT_EQ(Entry(kSkater)->LeftGloveOff(), 0);
}

TEST_F(PlayerRenderTableTest, DeletingTheTableTellsTheEffectHookOffForEveryEntry) {
  cueRecord().count = 0;
  RENDER_DeletePlayerTable();
  // Two switch-off calls for each of the 65 entries make 130, and the last one is for entry 64.
  EXPECT_EQ(cueRecord().count, 2 * 65);
  EXPECT_EQ(cueRecord().last.player, 64);
  EXPECT_EQ(cueRecord().last.on, 0);
  EXPECT_EQ(RENDER_GetPlayerTable(), nullptr);
}

TEST_F(PlayerRenderTableTest, VisibilityIndicatorsBonesAndNets) {
  RENDER_SetPlayerVisibility(Entry(40), 0, 1);
  // Any value but 0 counts as on: 7 is read back as 1.
  RENDER_SetPlayerVisibility(Entry(40), 1, 7);
  EXPECT_EQ(Entry(40)->LeftGloveOff(), 1);
  EXPECT_EQ(Entry(40)->RightGloveOff(), 1);
  RENDER_SetPlayerVisibility(Entry(40), 0, 0);
  EXPECT_EQ(Entry(40)->LeftGloveOff(), 0);

  // The request is two little-endian 32-bit words, the colour and then the on switch. Here they
  // are colour 3 and on, which also sets bit 0 of the entry's state.
  uint8_t request[8] = {3, 0, 0, 0, 1, 0, 0, 0};
  RENDER_SetPlayerIndicator(kSkater, request);
  EXPECT_EQ(Entry(kSkater)->IndicatorColour(), 3);
  EXPECT_EQ(Entry(kSkater)->state & 1, 1);
  EXPECT_EQ(CHRInterface::Instance()->indicators[3].used, 1);
  EXPECT_EQ(CHRInterface::Instance()->indicators[3].player, kSkater);
  const int32_t none = -5;
  // The colour becomes negative and the switch goes off, so the entry falls back to colour 12.
  std::memcpy(request, &none, 4);
  request[4] = 0;
  RENDER_SetPlayerIndicator(kSkater, request);
  EXPECT_EQ(Entry(kSkater)->IndicatorColour(), 12);
  RENDER_HidePlayerIndicators();
  for (const HRIndicatorRecord& r : CHRInterface::Instance()->indicators) EXPECT_EQ(r.used, 0);

  Vector4 at{};
  RENDER_GetPlayerBonePosition(Entry(9), &at, 0, 2);
  // The fake bone lookup returns the player in x and the bone in y, so this shows that both
  // numbers arrive unchanged.
  EXPECT_EQ(at.x, 9);
  EXPECT_EQ(at.y, 2);

  CTrajectory nets[2];
  // The trajectories are only registered here; PlaceNets writes their matrices afterwards.
  RENDER_SetNetTraj(&nets[0], 0);
  RENDER_SetNetTraj(&nets[1], 1);
  RENDER_PlaceNets();
  // Net 0 is turned half a turn about y, which negates x and z, and stands at z = 4176. Net 1 is
  // not turned and stands at z = -4176.
  const float net0[16] = {-1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -1, 0, 0, 0, 4176, 1};
  const float net1[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, -4176, 1};
  for (int i = 0; i < 16; ++i) {
    EXPECT_EQ(nets[0].world.m[i], net0[i]);
    EXPECT_EQ(nets[1].world.m[i], net1[i]);
  }
}

}  // namespace
