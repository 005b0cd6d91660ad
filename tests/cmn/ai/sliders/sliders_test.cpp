/*
 * Checks the slider record, a numbered array of integer or float slots that SLIDERS_Apply builds
 * from four packed slider words together with the level, clock, game mode and team words in
 * g_GameSetup. Two golden tables pin every slot, and the remaining tests look at clamping, partial
 * refreshes and the accessors that combine slots. The set-up, the pad assignment and the record
 * are global, so the order matters: fill the set-up, assign the pads, apply the sliders, then
 * read. The fixture rebuilds an all-zero record before each test.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "cmn/ai/game_setup.h"
#include "cmn/ai/sliders/sliders.h"
#include "platform/app/ctrl.h"

namespace {

// One expected slot. isFloat selects which of f and i counts; the other stays 0 and is not
// compared.
struct Golden {
  bool isFloat;
  float f;
  int32_t i;
};
constexpr Golden I(int32_t value) { return {false, 0, value}; }
constexpr Golden F(float value) { return {true, value, 0}; }

// Every slot of the record for two set-ups: all sliders 0 at Level 0 with the
// default clock, and the mixed sliders below at Level 3, clock speed 15, game
// mode 6 and team words 0x9F and 0xC3. Slots no table names stay integer 0.
const Golden kAllZeroLevel0[SLIDERS_SLOTS] = {
    I(30), F(1.25f), F(0.62f), F(20.0f), F(40.0f), F(0.66f), F(0.25f), I(1),
    I(4), F(1.8f), F(1.015f), F(10.0f), F(4.5f), F(0.992f), F(1.045f), F(0.996f),
    F(0.3f), F(1.08f), F(5.0f), F(4.0f), F(6.0f), F(6.0f), F(15.0f), F(10.0f),
    F(25.0f), F(0.75f), F(120000.0f), F(1.12f), F(14.0f), F(25.0f), F(22.0f), F(125.0f),
    F(23.0f), F(15.0f), I(0), I(0), I(0), F(600.0f), F(15.0f), F(15.0f),
    F(60.0f), F(40.0f), F(75.0f), F(30.0f), F(45.0f), F(20.0f), F(5.0f), F(5.0f),
    F(45.0f), F(35.0f), F(30.0f), I(0), F(1.1f), F(0.7f), F(55.0f), F(70.0f),
    F(60.0f), F(50.0f), F(40.0f), F(30.0f), F(50.0f), F(40.0f), F(30.0f), F(5.0f),
    I(0), F(500.0f), F(50.0f), F(100.0f), F(-150.0f), F(-300.0f), F(300.0f), F(400.0f),
    F(450.0f), F(500.0f), F(100.0f), F(80.0f), F(75.0f), F(1.01f), F(1.05f), F(1.14f),
    F(1.05f), F(18.0f), F(35.0f), F(65.0f), F(55.0f), F(35.0f), F(40.0f), F(30.0f),
    F(20.0f), F(50.0f), F(25.0f), F(0.711f), F(0.006f), I(0), I(9900), F(0.0f),
    F(0.9f), F(1.0f), F(1.1f), F(1.1f), F(1.04f), F(0.9f), F(1.0f), F(15.0f),
    F(35.0f), F(65.0f), F(85.0f), I(0), F(24.0f), F(36.0f), I(0), F(55.0f),
    F(74.0f), F(130.0f), F(0.86f), F(80.0f), F(50.0f), F(35.0f), F(15.0f), F(1.1f),
    F(1.0f), F(0.85f), F(290.0f), F(355.0f), F(260.0f), F(1.2f), F(2.0f), F(10.0f),
    F(5.0f), F(15.0f), F(5.0f), I(40), I(30), I(8), F(10.0f), F(25.0f),
    F(20.0f), F(20.0f), F(10.0f), F(10.0f), I(100), I(400), I(20), F(89.0f),
    F(90.0f), F(0.88f), F(0.45f), F(0.35f), F(9.0f), F(9.0f), F(100.0f), F(110.0f),
    F(91.0f), F(75.0f), F(78.0f), F(71.0f), I(0), F(1.0f), F(1.0f), I(100),
    F(0.07f), F(0.2f), F(0.23f), F(0.3f), F(0.2f), I(0), I(0), I(0),
    I(0), I(0), I(74), I(10), F(2.5f), F(0.8f), F(0.3f), I(10),
    F(0.5f), I(0), I(0), I(2), F(0.994f), F(80.0f), F(55.0f), I(95),
    I(55), F(0.76f), F(0.87f), F(1.2f), F(12.0f), F(13.5f), F(12.0f), I(10),
    F(35.0f), F(1.22f), I(0), F(12.0f), F(6.0f), I(6600), I(2310), I(1650),
    F(92.0f), F(75.0f), F(60.0f), F(105.0f), F(3.0f), F(1.2f), F(40.0f), F(4.5f),
    I(2), F(8.0f), F(0.8f), F(0.8f), F(0.95f), F(1.25f), I(4950), F(6.0f),
    F(45.0f), F(28.0f), F(1.2f), F(1440000.0f), I(350), F(2.5f), F(200.0f), I(0),
    F(75.0f), F(2.0f), F(0.05f), F(0.1f), F(230400.0f), F(0.95f), F(0.24f), F(22.0f),
    F(300.0f), F(24.0f), F(75.0f), F(89.5f), F(105.0f), F(160.0f), F(1.0f), F(0.99f),
    F(0.97f), F(0.95f), F(3.0f), F(20.0f), F(200.0f), F(0.9f), F(0.9f), F(0.8f),
    F(3.0f), F(0.75f), F(54.0f), F(24.0f), I(20), I(45), I(6), F(306.0f),
    F(4.79f), F(70.0f), F(-1.0f), F(1.0f), F(22.0f), F(128.0f), F(60.0f), F(25.0f),
    F(1.0f), F(1.35f), I(6), F(100.0f), F(11.3667f), F(3.7f), F(9.3f), F(3.7f),
    F(15.0f), F(5.0f), F(40.0f), I(80), I(20), F(2000.0f), I(60), I(50),
    F(0.6f), F(0.6f), F(1.0f), F(1.0f), I(20), I(20), F(1.3f), F(0.05f),
    F(93.5f), F(87.0f), F(1.0f), F(1.1f), F(1.03f), F(0.95f), F(10.0f), F(5.0f),
    F(20.0f), F(20.0f), F(0.33f), F(0.5f), F(20.0f), F(15.0f), F(7.8f), F(3.5f),
    F(6.5f), F(2.5f), F(20.0f), F(5.0f), F(7.8f), F(20.0f), F(6.5f), F(10.0f),
    F(10.0f), F(3.0f), I(60), F(20.0f), F(18.0f), I(1), I(1), F(9.0f),
    F(0.33f), F(1.25f), F(1.33f), F(1.6f), F(20.0f), F(1.4f), F(0.8f), F(1.0f),
    F(0.8f), F(67.0f), F(20.0f), F(8.0f), F(2.1f), F(11.0f), F(5.2f), F(1.0f),
    F(20.0f), F(12.0f), I(45), I(30), F(13.0f), F(8.0f), F(4.0f), F(10.0f),
    F(30.0f), F(6.0f), I(7), F(3.0f), F(4.0f), I(1), F(60.0f), F(0.04f),
    F(0.25f), F(1.1f), F(0.3f), F(0.92f), F(0.15f), F(0.95f), F(0.15f), F(0.28f),
    F(0.12f), F(0.8f), F(0.48f), F(0.1f), F(0.3f), F(1.0f), F(17.0f), F(1.0f),
    F(0.03f), F(0.023f), I(20), I(90), F(60.0f), F(20.0f), I(1), F(3.0f),
    F(0.99f), F(0.99f), F(0.99f), F(2.3f), F(230400.0f), F(100000.0f), F(90.0f), F(25.0f),
    F(36864.0f), F(20.0f), I(0), F(-10.0f), F(3.0f), F(2.5f), F(0.975f), F(0.962f),
    F(0.93f), F(3.0f), F(12.0f), I(11), I(8), F(10.0f), F(5.0f), F(5.0f),
    F(15.0f), F(30.0f), F(10.0f), F(22.0f), F(14.0f),
};
// Read the rows as eight slots each, starting at slot 0. Slider 0 is 3 here, which moves slot 2
// from 0.62 to 0.68. An initializer list that is too short would still compile and leave the tail
// as integer 0, so an added slot needs an entry in both tables.
const Golden kMixedLevel3[SLIDERS_SLOTS] = {
    I(30), F(1.62f), F(0.68f), F(20.0f), F(40.0f), F(0.66f), F(0.55f), I(1),
    I(4), F(1.8f), F(1.015f), F(10.0f), F(4.5f), F(0.992f), F(1.045f), F(0.996f),
    F(0.3f), F(1.08f), F(5.0f), F(4.0f), F(6.0f), F(6.0f), F(15.0f), F(10.0f),
    F(25.0f), F(0.75f), F(120000.0f), F(1.12f), F(14.0f), F(25.0f), F(22.0f), F(125.0f),
    F(23.0f), F(15.0f), I(0), I(0), I(0), F(600.0f), F(7.0f), F(7.0f),
    F(60.0f), F(40.0f), F(75.0f), F(30.0f), F(45.0f), F(20.0f), F(5.0f), F(5.0f),
    F(45.0f), F(35.0f), F(30.0f), I(0), F(1.1f), F(0.7f), F(55.0f), F(70.0f),
    F(60.0f), F(50.0f), F(40.0f), F(30.0f), F(50.0f), F(40.0f), F(30.0f), F(5.0f),
    I(0), F(500.0f), F(50.0f), F(100.0f), F(-150.0f), F(-300.0f), F(300.0f), F(400.0f),
    F(450.0f), F(500.0f), F(100.0f), F(80.0f), F(75.0f), F(1.01f), F(1.05f), F(1.14f),
    F(1.05f), F(18.0f), F(35.0f), F(65.0f), F(55.0f), F(35.0f), F(40.0f), F(30.0f),
    F(20.0f), F(50.0f), F(25.0f), F(0.711f), F(0.006f), I(5), I(9900), F(83.0f),
    F(0.9f), F(1.0f), F(1.1f), F(1.1f), F(1.04f), F(0.9f), F(1.0f), F(15.0f),
    F(35.0f), F(65.0f), F(85.0f), I(0), F(24.0f), F(36.0f), I(0), F(55.0f),
    F(74.0f), F(130.0f), F(1.1f), F(80.0f), F(50.0f), F(35.0f), F(15.0f), F(1.1f),
    F(1.0f), F(0.85f), F(290.0f), F(355.0f), F(260.0f), F(1.2f), F(2.0f), F(10.0f),
    F(50.0f), F(80.0f), F(95.0f), I(40), I(30), I(8), F(10.0f), F(25.0f),
    F(20.0f), F(20.0f), F(10.0f), F(10.0f), I(100), I(400), I(20), F(80.0f),
    F(83.0f), F(1.12f), F(0.45f), F(0.35f), F(9.0f), F(9.0f), F(100.0f), F(110.0f),
    F(91.0f), F(75.0f), F(78.0f), F(71.0f), I(0), F(1.0f), F(1.0f), I(100),
    F(0.1f), F(0.05f), F(0.26f), F(0.34f), F(0.25f), I(0), I(0), I(0),
    I(0), I(7), I(74), I(10), F(2.5f), F(0.8f), F(0.3f), I(0),
    F(1.1f), I(21), I(3), I(2), F(0.994f), F(80.0f), F(55.0f), I(95),
    I(55), F(0.79f), F(1.02f), F(1.39f), F(19.0f), F(13.5f), F(19.0f), I(10),
    F(35.0f), F(0.6f), I(7), F(12.0f), F(6.0f), I(6600), I(2310), I(1650),
    F(104.0f), F(75.0f), F(90.0f), F(105.0f), F(3.0f), F(1.2f), F(40.0f), F(4.5f),
    I(2), F(8.0f), F(0.8f), F(0.8f), F(0.95f), F(1.25f), I(4950), F(6.0f),
    F(45.0f), F(28.0f), F(1.2f), F(1440000.0f), I(250), F(2.5f), F(200.0f), I(5),
    F(75.0f), F(2.0f), F(0.95f), F(0.65f), F(230400.0f), F(1.0f), F(0.24f), F(22.0f),
    F(300.0f), F(24.0f), F(75.0f), F(89.5f), F(105.0f), F(160.0f), F(1.0f), F(0.99f),
    F(0.97f), F(0.95f), F(3.0f), F(20.0f), F(200.0f), F(0.9f), F(0.9f), F(0.2f),
    F(3.0f), F(0.75f), F(85.0f), F(62.0f), I(20), I(45), I(6), F(306.0f),
    F(4.79f), F(70.0f), F(-1.0f), F(1.0f), F(22.0f), F(128.0f), F(60.0f), F(25.0f),
    F(1.0f), F(1.35f), I(6), F(100.0f), F(11.3667f), F(3.7f), F(9.3f), F(3.7f),
    F(15.0f), F(5.0f), F(40.0f), I(80), I(20), F(2000.0f), I(60), I(50),
    F(1.35f), F(0.75f), F(1.05f), F(1.2f), I(10), I(10), F(0.9f), F(1.3f),
    F(93.39999999999999f), F(93.6f), F(1.0f), F(0.98f), F(1.0f), F(1.0f), F(10.0f), F(16.0f),
    F(20.0f), F(15.0f), F(0.33f), F(0.3f), F(20.0f), F(25.0f), F(7.8f), F(7.8f),
    F(6.5f), F(6.5f), F(20.0f), F(35.0f), F(7.8f), F(20.0f), F(6.5f), F(10.0f),
    F(10.0f), F(3.0f), I(60), F(20.0f), F(18.0f), I(1), I(1), F(9.0f),
    F(0.33f), F(1.25f), F(1.33f), F(1.6f), F(20.0f), F(1.4f), F(0.8f), F(1.0f),
    F(0.8f), F(67.0f), F(20.0f), F(8.0f), F(2.1f), F(11.0f), F(5.2f), F(1.0f),
    F(20.0f), F(12.0f), I(45), I(30), F(13.0f), F(8.0f), F(4.0f), F(10.0f),
    F(30.0f), F(6.0f), I(7), F(3.0f), F(4.0f), I(1), F(60.0f), F(0.13f),
    F(0.65f), F(1.1f), F(0.3f), F(0.92f), F(0.15f), F(0.95f), F(0.15f), F(0.0f),
    F(0.32f), F(0.8f), F(0.48f), F(0.1f), F(0.3f), F(1.0f), F(17.0f), F(1.0f),
    F(0.03f), F(0.023f), I(20), I(90), F(60.0f), F(20.0f), I(1), F(3.0f),
    F(0.99f), F(0.99f), F(0.99f), F(2.3f), F(230400.0f), F(100000.0f), F(90.0f), F(25.0f),
    F(36864.0f), F(20.0f), I(0), F(-10.0f), F(3.0f), F(2.5f), F(0.975f), F(0.962f),
    F(0.93f), F(3.0f), F(12.0f), I(11), I(8), F(10.0f), F(5.0f), F(5.0f),
    F(15.0f), F(30.0f), F(10.0f), F(22.0f), F(14.0f),
};

// Slider n's value in the mixed profile: (5n + 3) mod 16, so every table is
// read at an entry of its own and the values 8 to 15 read entry 7.
void mixedSliders(uint32_t words[4]) {
  // The loop below only ORs bits in, so the words must start at zero.
  std::memset(words, 0, 4 * sizeof(uint32_t));
  // Slider n lives in word n / 8 at bit 4 * (n % 8). Slider 9, for example, gets (45 + 3) % 16 = 0
  // in bits 4 to 7 of word 1, and slider 2 gets 13, which reads entry 7. Stopping at 31 sliders
  // leaves the top four bits of word 3 clear.
  for (int n = 0; n < 31; ++n) words[n / 8] |= static_cast<uint32_t>((5 * n + 3) % 16) << (4 * (n % 8));
}

// Starts from a reset set-up so that nothing carries over from an earlier call, and assigns pads
// only after the fields are in place. It does not touch the slider record: call SLIDERS_Apply
// afterwards to make the new level, clock and team words count there.
void setup(uint32_t rulesWord, uint8_t gameMode, uint32_t team0, uint32_t team1) {
  GAMESETUP_Reset(&g_GameSetup);
  g_GameSetup.data.rulesWord = rulesWord;
  g_GameSetup.data.gameMode = gameMode;
  g_GameSetup.data.teamSettings[0] = team0;
  g_GameSetup.data.teamSettings[1] = team1;
  CTRL_reset();
  CTRL_assignpads();
}

void expectRecord(const Golden* golden) {
  for (int slot = 0; slot < SLIDERS_SLOTS; ++slot) {
    // Adds the slot number to any failure message, since the checks below print only values.
    SCOPED_TRACE(slot);
    const TuningSlot& value = SLIDERS_Slot(slot);
    // The type must agree before a value is compared. A mismatch returns from this helper at once,
    // so later slots go unreported, but the calling test carries on.
    ASSERT_EQ(value.isFloat, golden[slot].isFloat);
    if (value.isFloat) EXPECT_FLOAT_EQ(value.f, golden[slot].f);
    else EXPECT_EQ(value.i, golden[slot].i);
  }
}

class Sliders : public ::testing::Test {
 protected:
  // Leaves each test with Level 0, zeroed team words and a record built from zero sliders. Tests
  // that read slots without applying anything first depend on this.
  void SetUp() override {
    setup(0, 0, 0, 0);
    uint32_t zero[4] = {};
    SLIDERS_Apply(zero);
  }
  // Resets only the set-up. The slider record keeps the last test's values until SetUp applies
  // zeros again.
  void TearDown() override { GAMESETUP_Reset(&g_GameSetup); }
};

// Needs no steps of its own, because SetUp has already built exactly this record.
TEST_F(Sliders, AllSlidersZeroAtLevelZeroFillEverySlot) { expectRecord(kAllZeroLevel0); }

TEST_F(Sliders, MixedSlidersAtLevelThreeWithAFastClockFillEverySlot) {
  uint32_t words[4];
  mixedSliders(words);
  // The shift binds tighter than the OR, so this is 3 | 60 = 63: level 3 in bits 0 and 1, clock
  // speed 15 in bits 2 to 5. In the team words the low four bits drive slots 280 and 281 and the
  // high four bits 282 and 283: 0x9F gives 1.35 and 1.05, 0xC3 gives 0.75 and 1.2.
  setup(3 | 15 << 2, 6, 0x9F, 0xC3);
  SLIDERS_Apply(words);
  expectRecord(kMixedLevel3);
}

// A slider value above 7 reads the last table entry (the tables have eight).
TEST_F(Sliders, ValuesAboveSevenReadTheLastEntry) {
  for (uint32_t value : {7u, 8u, 15u}) {
    // Sets sliders 0, 2 and 25, which feed slots 2, 177 and 225 in that order. Value 7 gives the
    // reference result that 8 and 15 must repeat.
    uint32_t words[4] = {value | value << 8, 0, 0, value << 4};
    SLIDERS_Apply(words);
    EXPECT_FLOAT_EQ(SLIDERS_GetTuning(2), 0.82f) << value;
    EXPECT_EQ(SLIDERS_GetInt(177), 21) << value;
    EXPECT_FLOAT_EQ(SLIDERS_GetTuning(225), 6.3f) << value;
  }
}

// The slots that take the slider's value itself read it as 0 to 7 too (a
// slider value is 0 to 7); a four-bit 8 to 15 reads 7.
TEST_F(Sliders, RawValueSlotsTakeTheSliderValueZeroToSeven) {
  // Pairs each raw-value slot with its slider. SLIDER_GlassBreak appears twice because slots 93
  // and 223 both carry it.
  const struct {
    int slot;
    SliderId slider;
  } slots[] = {{93, SLIDER_GlassBreak}, {169, SLIDER_Aggression}, {194, SLIDER_PassAssist}, {223, SLIDER_GlassBreak}};
  for (uint32_t value = 0; value < 16; ++value) {
    for (const auto& s : slots) {
      SCOPED_TRACE(testing::Message() << "slot " << s.slot << " value " << value);
      uint32_t words[4] = {};
      const int number = static_cast<int>(s.slider);
      // Only the slider under test is non-zero, so a slot wired to another slider would read 0 and
      // fail for every value but 0.
      words[number / 8] = value << (4 * (number % 8));
      SLIDERS_Apply(words);
      const int32_t expected = static_cast<int32_t>(value < 8 ? value : 7);
      // The clamp is checked twice, once when decoding the packed word and once in the stored
      // slot. The slot must also be an integer, as the golden tables expect.
      EXPECT_EQ(SLIDERS_Value(words, s.slider), expected);
      EXPECT_FALSE(SLIDERS_Slot(s.slot).isFloat);
      EXPECT_EQ(SLIDERS_GetInt(s.slot), expected);
    }
  }
}

// Slot 169 times slot 286 or 287, truncated: at most 7 x 1.3 = 9 (the
// aggression value reached 19 with an unclamped 15).
TEST_F(Sliders, TheAggressionValueStaysWithinTheSevenEntries) {
  for (uint32_t value = 0; value < 16; ++value) {
    // Bits 12 to 15 of word 1 hold slider 11, the aggression slider.
    uint32_t words[4] = {0, value << 12, 0, 0};
    SLIDERS_Apply(words);
    for (int team = 0; team < 2; ++team) {
      // An upper bound is enough here, because the factor depends on the pairing: at Level 0 slot
      // 286 holds 1.3 and slot 287 holds 0.05.
      EXPECT_LE(SLIDERS_GetAggressionValue(team), 9) << value;
      EXPECT_EQ(SLIDERS_GetCheckChance(team), SLIDERS_GetAggressionValue(team));
    }
  }
}

// Where slider words enter the set-up, values above 7 become 7; the unused
// last four bits of word 3 are left as they are.
TEST_F(Sliders, ClampingTheWordsKeepsEverySliderWithinSeven) {
  // Word 0 holds only values from 8 to 15, word 1 only values from 0 to 7 that must come through
  // unchanged, and word 2 mixes both. In word 3 the 9 in slider 24 becomes 7 while the leading F
  // stays.
  uint32_t words[4] = {0xFEDCBA98u, 0x76543210u, 0x8F7F0F9Fu, 0xF0000009u};
  SLIDERS_ClampWords(words);
  EXPECT_EQ(words[0], 0x77777777u);
  EXPECT_EQ(words[1], 0x76543210u);
  EXPECT_EQ(words[2], 0x77770777u);
  EXPECT_EQ(words[3], 0xF0000007u);
  // Reads the result back through the decoder as well, so the packed layout and SLIDERS_Value must
  // agree on where each slider sits.
  for (int n = 0; n < SLIDERS_COUNT; ++n) EXPECT_LE(SLIDERS_Value(words, static_cast<SliderId>(n)), 7);
}

TEST_F(Sliders, TheClockSpeedAddsToTheGoalieSlotsByLevel) {
  uint32_t zero[4] = {};
  setup(3 | 15 << 2, 0, 0, 0);
  SLIDERS_Apply(zero);
  EXPECT_NEAR(SLIDERS_GetTuning(288), 92.9f, 1e-4);
  EXPECT_NEAR(SLIDERS_GetTuning(289), 93.1f, 1e-4);
  // Level 0 with the same clock speed of 15. Against the 93.5 and 87 in kAllZeroLevel0, both slots
  // rise by 0.2.
  setup(15 << 2, 0, 0, 0);
  SLIDERS_Apply(zero);
  EXPECT_NEAR(SLIDERS_GetTuning(288), 93.7f, 1e-4);
  EXPECT_NEAR(SLIDERS_GetTuning(289), 87.2f, 1e-4);
}

TEST_F(Sliders, TeamTuningRefreshesTheBiasAndGameSpeedSlotsOnly) {
  g_GameSetup.data.teamSettings[0] = 0x0F;
  // SLIDERS_ApplyTeamTuning takes no words and reads the sliders from the set-up, so the value
  // goes there. Slider 0 at 5 should move slot 2 from 0.62 to 0.74.
  g_GameSetup.data.sliders[0] = 5;
  SLIDERS_ApplyTeamTuning();
  // The low four bits of team word 0 are 15, which lifts slot 280 from 0.6 to 1.35.
  EXPECT_FLOAT_EQ(SLIDERS_GetTuning(280), 1.35f);
  EXPECT_FLOAT_EQ(SLIDERS_GetTuning(2), 0.74f);
  EXPECT_FLOAT_EQ(SLIDERS_GetTuning(1), 1.25f) << "the burst slot keeps its value";
}

TEST_F(Sliders, StepsMomentumAndCurves) {
  // The same four values stand in slots 238 to 241 of the golden tables. Slot 242 holds 3.0, so
  // the 0 expected for step 4 shows that the index is bounded and does not run on into the next
  // slot.
  const float steps[4] = {1, 0.99f, 0.97f, 0.95f};
  for (int n = 0; n < 4; ++n) EXPECT_FLOAT_EQ(SLIDERS_GetStep(n), steps[n]);
  EXPECT_FLOAT_EQ(SLIDERS_GetStep(4), 0);
  const float bonus[4] = {25, 10, 0, 0};
  for (uint32_t level = 0; level < 4; ++level) {
    // No apply follows, so the bonus has to come from the current level in the set-up and not from
    // the record.
    g_GameSetup.data.rulesWord = level;
    EXPECT_FLOAT_EQ(SLIDERS_GetMomentumBonus(), bonus[level]);
  }
  // SetUp filled slots 268 to 271 with 11.3667, 3.7, 9.3 and 3.7, so reading 0 proves they were
  // cleared. They stay 0 until the next SLIDERS_Apply.
  SLIDERS_ClearCurves();
  for (int slot = 268; slot <= 271; ++slot) EXPECT_EQ(SLIDERS_GetTuning(slot), 0) << slot;
  // One index below the range and one just past its end: both must give 0 instead of reading
  // outside the record.
  EXPECT_EQ(SLIDERS_GetTuning(-1), 0);
  EXPECT_EQ(SLIDERS_GetTuning(SLIDERS_SLOTS), 0);
}

// Which slot each per-team accessor reads for team 0 under the four pairings
// of user (U) and computer (C) sides; values at Level 0 with aggression 7.
TEST_F(Sliders, PerTeamAccessorsByPairing) {
  // Aggression is set to 7 because its factor would not show at 0, where every pairing gives 0.
  uint32_t words[4] = {0, 7u << 12, 0, 0};
  // One row of inputs and results. The two flags say whether each side has a user; the other
  // members are what the accessors must return for team 0. The products in the rows keep the two
  // slots visible: intercept is 0.8 times slot 290 or 291, and burst is slot 1 (1.25) times slot
  // 292 or 293. pair3 is 20 in each row because slots 296 and 297 both hold 20 at Level 0.
  struct Pairing {
    bool user0, user1;
    int32_t pair1;
    float goalie, intercept, pair2, pair3, pair4, team, teamB, pair7, pair8, burst;
    int32_t aggression;
  };
  // U v C reads the first slot of each pair; C v U, U v U and C v C the second
  // (284 and 285 hold the same value at every level),
  // except the burst factor, which reads 293 only for C v U.
  const Pairing cases[] = {
      {true, false, 20, 93.5f, 0.8f, 10, 20, 0.33f, 20, 7.8f, 6.5f, 20, 1.25f * 1.03f, 9},
      {false, true, 20, 87, 0.8f * 1.1f, 5, 20, 0.5f, 15, 3.5f, 2.5f, 5, 1.25f * 0.95f, 0},
      {true, true, 20, 87, 0.8f * 1.1f, 5, 20, 0.5f, 15, 3.5f, 2.5f, 5, 1.25f * 1.03f, 0},
      {false, false, 20, 87, 0.8f * 1.1f, 5, 20, 0.5f, 15, 3.5f, 2.5f, 5, 1.25f * 1.03f, 0},
  };
  for (const Pairing& c : cases) {
    SCOPED_TRACE(testing::Message() << c.user0 << c.user1);
    setup(0, 0, 0, 0);
    g_GameSetup.data.slotPads[0] = c.user0;
    // Index 0 is the first slot of side 0, and GAMESETUP_SLOTS_PER_SIDE is the first slot of side
    // 1. A true flag is stored as 1, a false one as 0.
    g_GameSetup.data.slotPads[GAMESETUP_SLOTS_PER_SIDE] = c.user1;
    // setup() assigned the pads before these two entries were written, so the assignment has to
    // run again or all four cases would see the same pairing.
    CTRL_assignpads();
    SLIDERS_Apply(words);
    EXPECT_EQ(SLIDERS_GetPairValue1(0), c.pair1);
    EXPECT_FLOAT_EQ(SLIDERS_GetGoalieFactor(0), c.goalie);
    EXPECT_FLOAT_EQ(SLIDERS_GetInterceptFactor(0), c.intercept);
    EXPECT_FLOAT_EQ(SLIDERS_GetPairValue2(0), c.pair2);
    EXPECT_FLOAT_EQ(SLIDERS_GetPairValue3(0), c.pair3);
    EXPECT_FLOAT_EQ(SLIDERS_GetPairValue4(0), c.pair4);
    EXPECT_FLOAT_EQ(SLIDERS_GetTeamFactor(0), c.team);
    EXPECT_FLOAT_EQ(SLIDERS_GetTeamFactorB(0), c.teamB);
    EXPECT_FLOAT_EQ(SLIDERS_GetPairValue7(0), c.pair7);
    EXPECT_FLOAT_EQ(SLIDERS_GetPairValue8(0), c.pair8);
    EXPECT_FLOAT_EQ(SLIDERS_GetBurstFactor(0), c.burst);
    // Only a user side facing the computer takes the 1.3 factor and reaches 9; the other pairings
    // take 0.05 and truncate to 0.
    EXPECT_EQ(SLIDERS_GetAggressionValue(0), c.aggression) << "7 x 1.3 = 9.1 and 7 x 0.05 = 0.35, truncated";
  }
}

// The goalie factor multiplies the team's own goalie-bias slot.
TEST_F(Sliders, TheGoalieFactorUsesTheTeamsOwnBias) {
  uint32_t zero[4] = {};
  // Only team 1 gets a bias, in the high four bits of its word. If the accessor used the wrong
  // team's slot, the two expected results would swap.
  setup(0, 0, 0, 0xF0);
  SLIDERS_Apply(zero);
  // With a zero bias field the goalie slot holds 1.0, not the 0.6 that slot 280 shows for zero, so
  // team 0 gets the plain 87 of slot 289.
  EXPECT_FLOAT_EQ(SLIDERS_GetGoalieFactor(0), 87);
  EXPECT_FLOAT_EQ(SLIDERS_GetGoalieFactor(1), 1.35f * 87);
}

}  // namespace
