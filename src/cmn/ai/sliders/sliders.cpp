/*
 * Turns the match set-up into one array of numeric slots and answers reads of it by slot number. A
 * fill looks up slider values and the difficulty level in constant tables, copies the fixed slots,
 * then writes the team biases and adds a bonus to the goalie pair. Each slot carries a type flag,
 * so the readers can convert between integer and float on demand. Until the first fill the readers
 * see zeros, so SLIDERS_Apply has to run before the values are used. The per-team accessors choose
 * between two slots at call time, from which side has a user, and so follow controller changes
 * without a refill.
 */
#include "cmn/ai/sliders/sliders.h"

#include "cmn/ai/ai_tuning.h"
#include "cmn/ai/flow/match_rules.h"
#include "cmn/ai/game_setup.h"
#include "platform/app/ctrl.h"
#include "platform/app/game_main.h"

namespace {

// Static storage starts as zero, which reads as integer 0. A slot that none of the tables names,
// such as 34 or 110, keeps that value after a fill.
TuningSlot record[SLIDERS_SLOTS];

// One column for each slider value, 0 to 7.
constexpr int kEntries = 8;
using Table = float[kEntries];

// The flag and the union member must change together, because the readers choose the member by
// isFloat. Neither setter checks the slot number, so callers must pass 0 to 404.
void setFloat(int slot, float value) {
  record[slot].isFloat = true;
  record[slot].f = value;
}

// Also turns a float slot into an integer one, as SLIDERS_ClearCurves does with slots that the
// fixed table fills as floats.
void setInt(int slot, int32_t value) {
  record[slot].isFloat = false;
  record[slot].i = value;
}

static_assert(kEntries == SLIDERS_MAX_VALUE + 1, "a slider value picks one of the eight entries");

// The result is already limited to 7, so it can index a table row without a further check.
int entry(const uint32_t words[4], SliderId slider) { return SLIDERS_Value(words, slider); }

// One row ties a slot to the slider that drives it. A slider may drive several slots, each with
// its own curve: FightDifficulty at value 4 gives 20, 55 and 60 in slots 128, 129 and 130.
struct SliderSlot {
  int slot;
  SliderId slider;
  Table values;
};

// The row order matters in one place: applyTeamSlots reads the GameSpeed row as element 1, so that
// row must stay second. Curves may fall as the slider rises, as PuckControl does in slot 193, from
// 1.22 down to 0.6.
const SliderSlot kFloatSliderSlots[] = {
    {1, SLIDER_BurstPercent, {1.25f, 1.32f, 1.41f, 1.47f, 1.52f, 1.55f, 1.58f, 1.62f}},
    {2, SLIDER_GameSpeed, {0.62f, 0.65f, 0.67f, 0.68f, 0.71f, 0.74f, 0.77f, 0.82f}},
    {6, SLIDER_Acceleration, {0.25f, 0.3f, 0.35f, 0.4f, 0.45f, 0.5f, 0.55f, 0.6f}},
    {95, SLIDER_HitstickEffect, {0, 25, 45, 65, 75, 83, 92, 100}},
    {114, SLIDER_HitPower, {0.86f, 0.91f, 0.95f, 0.98f, 1, 1.03f, 1.06f, 1.1f}},
    {128, SLIDER_FightDifficulty, {5, 10, 13, 15, 20, 30, 45, 50}},
    {129, SLIDER_FightDifficulty, {15, 20, 25, 30, 55, 63, 70, 80}},
    {130, SLIDER_FightDifficulty, {5, 10, 13, 15, 60, 70, 80, 95}},
    {145, SLIDER_ShotPower, {0.88f, 0.92f, 0.95f, 1, 1.03f, 1.06f, 1.09f, 1.12f}},
    {176, SLIDER_ShotBlocking, {0.5f, 0.7f, 0.9f, 1, 1.1f, 1.2f, 1.3f, 1.5f}},
    {185, SLIDER_SoftDumpSpeed, {0.76f, 0.79f, 0.82f, 0.84f, 0.86f, 0.88f, 0.9f, 0.92f}},
    {186, SLIDER_DumpSpeed, {0.87f, 0.89f, 0.92f, 0.94f, 0.96f, 0.98f, 1, 1.02f}},
    {187, SLIDER_SoftDumpHeight, {1.2f, 1.25f, 1.3f, 1.33f, 1.35f, 1.37f, 1.39f, 1.41f}},
    {188, SLIDER_DumpHeight, {12, 14, 15, 16.2f, 17, 17.6f, 18.4f, 19}},
    {190, SLIDER_DumpHeight, {12, 14, 15, 16.2f, 17, 17.6f, 18.4f, 19}},
    {193, SLIDER_PuckControl, {1.22f, 1.16f, 1.08f, 1, 0.95f, 0.9f, 0.8f, 0.6f}},
    {200, SLIDER_PassSpeed, {92, 95, 100, 104, 108, 112, 116, 120}},
    {202, SLIDER_SaucerPassSpeed, {60, 64, 68, 74, 78, 82, 86, 90}},
    {225, SLIDER_PuckFriction, {2, 2.6f, 3, 3.5f, 4, 4.7f, 5.5f, 6.3f}},
    {226, SLIDER_PuckElasticity, {0.05f, 0.1f, 0.25f, 0.35f, 0.45f, 0.6f, 0.75f, 0.95f}},
    {227, SLIDER_PuckElasticity, {0.1f, 0.022f, 0.25f, 0.28f, 0.32f, 0.35f, 0.5f, 0.65f}},
    {229, SLIDER_PuckElasticity, {0.95f, 0.97f, 0.975f, 0.98f, 0.985f, 0.99f, 0.995f, 1}},
    {247, SLIDER_PassInterceptions, {0.8f, 0.7f, 0.65f, 0.6f, 0.55f, 0.45f, 0.35f, 0.2f}},
    {250, SLIDER_PokeEffect, {54, 58, 62, 66, 72, 77, 82, 85}},
    {251, SLIDER_PokeEffect, {24, 32, 36, 40, 44, 48, 58, 62}},
    {359, SLIDER_PuckControl, {0.28f, 0.23f, 0.2f, 0.18f, 0.12f, 0.05f, 0, 0}},
    {381, SLIDER_HitDifficulty, {100000, 129600, 135000, 147456, 186000, 230000, 270000, 300000}},
};

// Same layout as SliderSlot, but the values are stored as integers, so SLIDERS_GetInt returns them
// without going through FloatToInt.
struct IntSliderSlot {
  int slot;
  SliderId slider;
  int32_t values[kEntries];
};

// Values may be negative: ShotAccuracy runs from 10 at slider value 0 to -10 at 7, so readers must
// keep the sign.
const IntSliderSlot kIntSliderSlots[] = {
    {175, SLIDER_ShotAccuracy, {10, 7, 4, 2, 0, -2, -6, -10}},
    {177, SLIDER_Fatigue, {0, 3, 6, 9, 12, 15, 18, 21}},
    {178, SLIDER_FatigueRecovery, {0, 3, 6, 9, 12, 15, 18, 21}},
    {220, SLIDER_InjuriesLevel, {350, 300, 250, 200, 150, 100, 75, 50}},
};

// Slots that take the slider's value itself (0 to 7).
const struct {
  int slot;
  SliderId slider;
} kValueSlots[] = {
    {169, SLIDER_Aggression}, {194, SLIDER_PassAssist}, {223, SLIDER_GlassBreak}, {93, SLIDER_GlassBreak}};

// The four columns are the difficulty levels 0 to 3.
struct LevelSlot {
  int slot;
  float values[4];
};

// From 286 on, neighbouring slots up to 307 form pairs, the even slot first. The accessors below
// choose one of the two by who controls the teams, so a pair must be kept together when slots are
// renumbered.
const LevelSlot kLevelSlots[] = {
    {38, {15, 11, 8, 7}},           {39, {15, 11, 8, 7}},          {143, {89, 86, 83, 80}},
    {144, {90, 90, 86, 83}},        {160, {0.07f, 0.08f, 0.09f, 0.1f}}, {161, {0.2f, 0.1f, 0.05f, 0.05f}},
    {162, {0.23f, 0.24f, 0.25f, 0.26f}}, {163, {0.3f, 0.34f, 0.34f, 0.34f}}, {164, {0.2f, 0.24f, 0.27f, 0.25f}},
    {286, {1.3f, 0.9f, 0.9f, 0.9f}}, {287, {0.05f, 0.5f, 0.9f, 1.3f}}, {288, {93.5f, 92.5f, 92, 92.3f}},
    {289, {87, 89, 92, 92.5f}},     {290, {1, 1, 1, 1}},           {291, {1.1f, 1.05f, 1, 0.98f}},
    {292, {1.03f, 1, 1, 1}},        {293, {0.95f, 0.98f, 1, 1}},   {294, {10, 10, 10, 10}},
    {295, {5, 7, 10, 16}},          {296, {20, 20, 20, 20}},       {297, {20, 20, 20, 15}},
    {298, {0.33f, 0.33f, 0.33f, 0.33f}}, {299, {0.5f, 0.4f, 0.33f, 0.3f}}, {300, {20, 20, 20, 20}},
    {301, {15, 15, 20, 25}},        {302, {7.8f, 7.8f, 7.8f, 7.8f}}, {303, {3.5f, 5, 7.8f, 7.8f}},
    {304, {6.5f, 6.5f, 6.5f, 6.5f}}, {305, {2.5f, 4, 6.8f, 6.5f}}, {306, {20, 20, 20, 20}},
    {307, {5, 10, 25, 35}},         {351, {0.04f, 0.09f, 0.11f, 0.13f}}, {352, {0.25f, 0.33f, 0.48f, 0.65f}},
    {360, {0.12f, 0.16f, 0.24f, 0.32f}},
};

constexpr int32_t kPairValue1[4] = {20, 15, 12, 10};  // slots 284 and 285
// Indexed by level and read directly by SLIDERS_GetMomentumBonus, not through the record.
constexpr float kMomentumBonus[4] = {25, 10, 0, 0};
// Indexed by level and added to slots 288 and 289 in the speed-game modes. At level 1 with clock
// speed 0, slot 288 goes from 92.5 to 92.8.
constexpr float kGameModeGoalieBonus[4] = {0.2f, 0.3f, 0.5f, 0.5f};

// Holds a whole TuningSlot, so copying a row sets the flag and the number in one step.
struct FixedSlot {
  int slot;
  TuningSlot value;
};

constexpr TuningSlot I(int32_t value) { return TuningSlot{false, {.i = value}}; }
constexpr TuningSlot F(float value) { return TuningSlot{true, {.f = value}}; }

// These slots depend on no setting. None of them appears in the slider, level or team groups, and
// a new row should keep it so, since this table is copied after the slider and level tables and
// would overwrite them.
const FixedSlot kFixedSlots[] = {
    {0, I(30)},
    {3, F(20.0f)},
    {4, F(40.0f)},
    {5, F(0.66f)},
    {7, I(1)},
    {8, I(4)},
    {9, F(1.8f)},
    {10, F(1.015f)},
    {11, F(10.0f)},
    {12, F(4.5f)},
    {13, F(0.992f)},
    {14, F(1.045f)},
    {15, F(0.996f)},
    {16, F(0.3f)},
    {17, F(1.08f)},
    {18, F(5.0f)},
    {19, F(4.0f)},
    {20, F(6.0f)},
    {21, F(6.0f)},
    {22, F(15.0f)},
    {23, F(10.0f)},
    {24, F(25.0f)},
    {25, F(0.75f)},
    {26, F(120000.0f)},
    {27, F(1.12f)},
    {28, F(14.0f)},
    {29, F(25.0f)},
    {30, F(22.0f)},
    {31, F(125.0f)},
    {32, F(23.0f)},
    {33, F(15.0f)},
    {37, F(600.0f)},
    {40, F(60.0f)},
    {41, F(40.0f)},
    {42, F(75.0f)},
    {43, F(30.0f)},
    {44, F(45.0f)},
    {45, F(20.0f)},
    {46, F(5.0f)},
    {47, F(5.0f)},
    {48, F(45.0f)},
    {49, F(35.0f)},
    {50, F(30.0f)},
    {51, I(0)},
    {52, F(1.1f)},
    {53, F(0.7f)},
    {54, F(55.0f)},
    {55, F(70.0f)},
    {56, F(60.0f)},
    {57, F(50.0f)},
    {58, F(40.0f)},
    {59, F(30.0f)},
    {60, F(50.0f)},
    {61, F(40.0f)},
    {62, F(30.0f)},
    {63, F(5.0f)},
    {64, I(0)},
    {65, F(500.0f)},
    {66, F(50.0f)},
    {67, F(100.0f)},
    {68, F(-150.0f)},
    {69, F(-300.0f)},
    {70, F(300.0f)},
    {71, F(400.0f)},
    {72, F(450.0f)},
    {73, F(500.0f)},
    {74, F(100.0f)},
    {75, F(80.0f)},
    {76, F(75.0f)},
    {77, F(1.01f)},
    {78, F(1.05f)},
    {79, F(1.14f)},
    {80, F(1.05f)},
    {81, F(18.0f)},
    {82, F(35.0f)},
    {83, F(65.0f)},
    {84, F(55.0f)},
    {85, F(35.0f)},
    {86, F(40.0f)},
    {87, F(30.0f)},
    {88, F(20.0f)},
    {89, F(50.0f)},
    {90, F(25.0f)},
    {91, F(0.711f)},
    {92, F(0.006f)},
    {94, I(9900)},
    {96, F(0.9f)},
    {97, F(1.0f)},
    {98, F(1.1f)},
    {99, F(1.1f)},
    {100, F(1.04f)},
    {101, F(0.9f)},
    {102, F(1.0f)},
    {103, F(15.0f)},
    {104, F(35.0f)},
    {105, F(65.0f)},
    {106, F(85.0f)},
    {107, I(0)},
    {108, F(24.0f)},
    {109, F(36.0f)},
    {111, F(55.0f)},
    {112, F(74.0f)},
    {113, F(130.0f)},
    {115, F(80.0f)},
    {116, F(50.0f)},
    {117, F(35.0f)},
    {118, F(15.0f)},
    {119, F(1.1f)},
    {120, F(1.0f)},
    {121, F(0.85f)},
    {122, F(290.0f)},
    {123, F(355.0f)},
    {124, F(260.0f)},
    {125, F(1.2f)},
    {126, F(2.0f)},
    {127, F(10.0f)},
    {131, I(40)},
    {132, I(30)},
    {133, I(8)},
    {134, F(10.0f)},
    {135, F(25.0f)},
    {136, F(20.0f)},
    {137, F(20.0f)},
    {138, F(10.0f)},
    {139, F(10.0f)},
    {140, I(100)},
    {141, I(400)},
    {142, I(20)},
    {146, F(0.45f)},
    {147, F(0.35f)},
    {148, F(9.0f)},
    {149, F(9.0f)},
    {150, F(100.0f)},
    {151, F(110.0f)},
    {152, F(91.0f)},
    {153, F(75.0f)},
    {154, F(78.0f)},
    {155, F(71.0f)},
    {156, I(0)},
    {157, F(1.0f)},
    {158, F(1.0f)},
    {159, I(100)},
    {165, I(0)},
    {166, I(0)},
    {167, I(0)},
    {168, I(0)},
    {170, I(74)},
    {171, I(10)},
    {172, F(2.5f)},
    {173, F(0.8f)},
    {174, F(0.3f)},
    {179, I(2)},
    {180, F(0.994f)},
    {181, F(80.0f)},
    {182, F(55.0f)},
    {183, I(95)},
    {184, I(55)},
    {189, F(13.5f)},
    {191, I(10)},
    {192, F(35.0f)},
    {195, F(12.0f)},
    {196, F(6.0f)},
    {197, I(6600)},
    {198, I(2310)},
    {199, I(1650)},
    {201, F(75.0f)},
    {203, F(105.0f)},
    {204, F(3.0f)},
    {205, F(1.2f)},
    {206, F(40.0f)},
    {207, F(4.5f)},
    {208, I(2)},
    {209, F(8.0f)},
    {210, F(0.8f)},
    {211, F(0.8f)},
    {212, F(0.95f)},
    {213, F(1.25f)},
    {214, I(4950)},
    {215, F(6.0f)},
    {216, F(45.0f)},
    {217, F(28.0f)},
    {218, F(1.2f)},
    {219, F(1.44e+06f)},
    {221, F(2.5f)},
    {222, F(200.0f)},
    {224, F(75.0f)},
    {228, F(230400.0f)},
    {230, F(0.24f)},
    {231, F(22.0f)},
    {232, F(300.0f)},
    {233, F(24.0f)},
    {234, F(75.0f)},
    {235, F(89.5f)},
    {236, F(105.0f)},
    {237, F(160.0f)},
    {238, F(1.0f)},
    {239, F(0.99f)},
    {240, F(0.97f)},
    {241, F(0.95f)},
    {242, F(3.0f)},
    {243, F(20.0f)},
    {244, F(200.0f)},
    {245, F(0.9f)},
    {246, F(0.9f)},
    {248, F(3.0f)},
    {249, F(0.75f)},
    {252, I(20)},
    {253, I(45)},
    {254, I(6)},
    {255, F(306.0f)},
    {256, F(4.79f)},
    {257, F(70.0f)},
    {258, F(-1.0f)},
    {259, F(1.0f)},
    {260, F(22.0f)},
    {261, F(128.0f)},
    {262, F(60.0f)},
    {263, F(25.0f)},
    {264, F(1.0f)},
    {265, F(1.35f)},
    {266, I(6)},
    {267, F(100.0f)},
    {268, F(11.3667f)},
    {269, F(3.7f)},
    {270, F(9.3f)},
    {271, F(3.7f)},
    {272, F(15.0f)},
    {273, F(5.0f)},
    {274, F(40.0f)},
    {275, I(80)},
    {276, I(20)},
    {277, F(2000.0f)},
    {278, I(60)},
    {279, I(50)},
    {308, F(7.8f)},
    {309, F(20.0f)},
    {310, F(6.5f)},
    {311, F(10.0f)},
    {312, F(10.0f)},
    {313, F(3.0f)},
    {314, I(60)},
    {315, F(20.0f)},
    {316, F(18.0f)},
    {317, I(1)},
    {318, I(1)},
    {319, F(9.0f)},
    {320, F(0.33f)},
    {321, F(1.25f)},
    {322, F(1.33f)},
    {323, F(1.6f)},
    {324, F(20.0f)},
    {325, F(1.4f)},
    {326, F(0.8f)},
    {327, F(1.0f)},
    {328, F(0.8f)},
    {329, F(67.0f)},
    {330, F(20.0f)},
    {331, F(8.0f)},
    {332, F(2.1f)},
    {333, F(11.0f)},
    {334, F(5.2f)},
    {335, F(1.0f)},
    {336, F(20.0f)},
    {337, F(12.0f)},
    {338, I(45)},
    {339, I(30)},
    {340, F(13.0f)},
    {341, F(8.0f)},
    {342, F(4.0f)},
    {343, F(10.0f)},
    {344, F(30.0f)},
    {345, F(6.0f)},
    {346, I(7)},
    {347, F(3.0f)},
    {348, F(4.0f)},
    {349, I(1)},
    {350, F(60.0f)},
    {353, F(1.1f)},
    {354, F(0.3f)},
    {355, F(0.92f)},
    {356, F(0.15f)},
    {357, F(0.95f)},
    {358, F(0.15f)},
    {361, F(0.8f)},
    {362, F(0.48f)},
    {363, F(0.1f)},
    {364, F(0.3f)},
    {365, F(1.0f)},
    {366, F(17.0f)},
    {367, F(1.0f)},
    {368, F(0.03f)},
    {369, F(0.023f)},
    {370, I(20)},
    {371, I(90)},
    {372, F(60.0f)},
    {373, F(20.0f)},
    {374, I(1)},
    {375, F(3.0f)},
    {376, F(0.99f)},
    {377, F(0.99f)},
    {378, F(0.99f)},
    {379, F(2.3f)},
    {380, F(230400.0f)},
    {382, F(90.0f)},
    {383, F(25.0f)},
    {384, F(36864.0f)},
    {385, F(20.0f)},
    {386, I(0)},
    {387, F(-10.0f)},
    {388, F(3.0f)},
    {389, F(2.5f)},
    {390, F(0.975f)},
    {391, F(0.962f)},
    {392, F(0.93f)},
    {393, F(3.0f)},
    {394, F(12.0f)},
    {395, I(11)},
    {396, I(8)},
    {397, F(10.0f)},
    {398, F(5.0f)},
    {399, F(5.0f)},
    {400, F(15.0f)},
    {401, F(30.0f)},
    {402, F(10.0f)},
    {403, F(22.0f)},
    {404, F(14.0f)},
};

// Linear in the four-bit setting: 0 gives 0.6, 8 gives the neutral 1.0 and 15 gives 1.35.
float playerBias(uint32_t value) { return 0.6f + 0.05f * static_cast<float>(value); }

// Settings up to 8 stay at 1.0, so this bias can only raise the goalie: 10 gives 1.1 and 15 gives
// 1.35. The test comes first because value is unsigned and value - 8 would wrap below 8.
float goalieBias(uint32_t value) { return value <= 8 ? 1.0f : 1.0f + 0.05f * static_cast<float>(value - 8); }

// Modes 5 to 8, both ends included.
bool speedGameMode() {
  uint8_t mode = g_GameSetup.data.gameMode;
  return mode >= 5 && mode <= 8;
}

void applyTeamSlots(const uint32_t words[4]) {
  for (int team = 0; team < 2; ++team) {
    // The lowest four bits hold the player bias and the next four the goalie bias. A low byte of
    // 0xA8 gives 1.0 for the players and 1.1 for the goalie.
    uint32_t word = g_GameSetup.data.teamSettings[team];
    setFloat(SLIDERS_PLAYER_BIAS_SLOT + team, playerBias(word & 0xF));
    setFloat(SLIDERS_GOALIE_BIAS_SLOT + team, goalieBias((word >> 4) & 0xF));
  }
  // Element 1 is the GameSpeed row for slot 2. During a full fill this repeats the value just
  // written; it matters when SLIDERS_ApplyTeamTuning calls this function alone.
  setFloat(2, kFloatSliderSlots[1].values[entry(words, SLIDER_GameSpeed)]);
}

// The goalie pair grows in the speed-game modes and with a faster clock setting:
// by k x (ClockSpeed + 5) + c, (k, c) = (0.04, -0.2) at the two hard levels
// and (0.01, 0) at the two easy ones.
void adjustGoalieSlots(int level) {
  float growth = 0;
  // Both bonuses add up in growth, so a speed-game mode and a clock setting can apply together.
  if (speedGameMode()) growth += kGameModeGoalieBonus[level];
  int clockSpeed = RULESWORD_ClockSpeed();
  // Clock speed 0 must add nothing. Without this test the easy levels would still get 0.01 x 5 =
  // 0.05.
  if (clockSpeed != 0) {
    const float k = level >= 2 ? 0.4f / 10 : 0.1f / 10;
    // c is set so that clock speed 5, where the sum is 10, gives exactly 0.2 at levels 2 and 3 and
    // 0.1 at levels 0 and 1.
    const float c = (level >= 2 ? 0.2f : 0.1f) - 10 * k;
    growth += k * static_cast<float>(clockSpeed + 5) + c;
  }
  // Adds to what the level table has just stored, so it must run once after each level fill; a
  // second run would add the growth twice. At level 2 in mode 6 with clock speed 3, growth is 0.5
  // + 0.04 x 8 - 0.2 = 0.62, and both slots go from 92 to 92.62.
  record[288].f += growth;
  record[289].f += growth;
}

bool validSlot(int slot) { return slot >= 0 && slot < SLIDERS_SLOTS; }

// A positive result from CTRL_padside counts as a user team, zero or less as a computer team. It
// is asked on each call and not cached.
bool isUserTeam(int team) { return CTRL_padside(team) > 0; }

// True when the first slot of a user/computer pair applies: this team has a
// user and the other has none.
bool userAgainstComputer(int team) {
  // Any team number other than 1 is treated as team 0, which keeps 1 - own within 0 and 1.
  int own = team == 1 ? 1 : 0;
  return isUserTeam(own) && !isUserTeam(1 - own);
}

// Two users or two computer teams both get otherSlot, as does a computer team facing a user.
float pick(int team, int userSlot, int otherSlot) {
  return SLIDERS_GetTuning(userAgainstComputer(team) ? userSlot : otherSlot);
}

}  // namespace

int SLIDERS_Value(const uint32_t words[4], SliderId slider) {
  int number = static_cast<int>(slider);
  // Eight sliders share a word, four bits each. PuckFriction is number 25, so it sits in word 3 at
  // shift 4.
  int value = static_cast<int>((words[number / 8] >> (4 * (number % 8))) & 0xF);
  return value < SLIDERS_MAX_VALUE ? value : SLIDERS_MAX_VALUE;
}

void SLIDERS_ClampWords(uint32_t words[4]) {
  for (int number = 0; number < SLIDERS_COUNT; ++number) {
    const int shift = 4 * (number % 8);
    uint32_t& word = words[number / 8];
    if (((word >> shift) & 0xF) > SLIDERS_MAX_VALUE) {
      // Clears the four bits before setting them to 7, leaving the neighbours alone: 0xA3 in the
      // low byte becomes 0x73.
      word = (word & ~(0xFu << shift)) | (static_cast<uint32_t>(SLIDERS_MAX_VALUE) << shift);
    }
  }
}

// The result indexes the four-entry level tables without a check, so it must stay within 0 to 3.
int SLIDERS_Level() { return static_cast<int>(RULESWORD_Field(0, 3)); }

// Only the sliders come from the argument; the team words, game mode, level and clock speed are
// read from the current set-up whatever words are passed. Running it again is harmless, because
// the level table resets slots 288 and 289 before the growth is added.
void SLIDERS_Apply(const uint32_t words[4]) {
  for (const SliderSlot& s : kFloatSliderSlots) setFloat(s.slot, s.values[entry(words, s.slider)]);
  for (const IntSliderSlot& s : kIntSliderSlots) setInt(s.slot, s.values[entry(words, s.slider)]);
  for (const auto& s : kValueSlots) setInt(s.slot, SLIDERS_Value(words, s.slider));
  // Read once, so the level table, the 284/285 pair and the goalie growth all use the same level.
  const int level = SLIDERS_Level();
  for (const LevelSlot& s : kLevelSlots) setFloat(s.slot, s.values[level]);
  setInt(284, kPairValue1[level]);
  setInt(285, kPairValue1[level]);
  for (const FixedSlot& s : kFixedSlots) record[s.slot] = s.value;
  applyTeamSlots(words);
  // Has to follow the level loop, which would otherwise overwrite the growth.
  adjustGoalieSlots(level);
}

void SLIDERS_ApplyMatchTuning() {
  SLIDERS_Apply(g_GameSetup.data.sliders);
  MATCHTUNING_Fill(&g_MatchTuning);
}

// Leaves slots 288 and 289 alone, so repeated calls during a match do not pile up growth. A
// changed level, clock speed or game mode therefore needs a full fill to reach the record.
void SLIDERS_ApplyTeamTuning() { applyTeamSlots(g_GameSetup.data.sliders); }

void SLIDERS_ClearCurves() {
  // The fixed table fills these four as floats. They become integer zeros here, which both readers
  // return as 0, and the next SLIDERS_Apply brings the floats back.
  for (int slot = 268; slot <= 271; ++slot) setInt(slot, 0);
}

// The reference points into the record, so a caller that keeps it sees later fills. A slot number
// outside the record yields a shared integer zero instead of an out-of-range read.
const TuningSlot& SLIDERS_Slot(int slot) {
  static const TuningSlot none = I(0);
  return validSlot(slot) ? record[slot] : none;
}

// Testing the flag before reading the union keeps an integer slot from being taken as float bits:
// slot 0 holds integer 30 and returns 30.0.
float SLIDERS_GetTuning(int slot) {
  const TuningSlot& value = SLIDERS_Slot(slot);
  return value.isFloat ? value.f : static_cast<float>(value.i);
}

int32_t SLIDERS_GetInt(int slot) {
  const TuningSlot& value = SLIDERS_Slot(slot);
  return value.isFloat ? FloatToInt(value.f) : value.i;
}

// The range test matters because the next slots hold other values: n = 4 would read slot 242,
// which is 3.0.
float SLIDERS_GetStep(int n) { return n >= 0 && n <= 3 ? SLIDERS_GetTuning(238 + n) : 0.0f; }

// Looks the level up at call time, so a level change shows here at once, while the record keeps
// the old level until the next fill.
float SLIDERS_GetMomentumBonus() { return kMomentumBonus[SLIDERS_Level()]; }

// A fill writes the same number to both slots, so at present the pairing does not change the
// result: 20 at level 0 for either side.
int32_t SLIDERS_GetPairValue1(int team) { return SLIDERS_GetInt(userAgainstComputer(team) ? 284 : 285); }

// Multiplies the team's own bias by the level value of the pair. At level 0 without growth, a
// goalie setting of 10 and a user facing the computer give 1.1 x 93.5 = 102.85.
float SLIDERS_GetGoalieFactor(int team) {
  return SLIDERS_GetTuning(SLIDERS_GOALIE_BIAS_SLOT + (team == 1 ? 1 : 0)) * pick(team, 288, 289);
}

// Slider value times pair value: PassInterceptions at 3 and level 0 give 0.6 x 1 for a user facing
// the computer and 0.6 x 1.1 = 0.66 otherwise.
float SLIDERS_GetInterceptFactor(int team) { return SLIDERS_GetTuning(247) * pick(team, 290, 291); }
// This and the other plain pair readers return the slot unscaled. At level 0 a user facing the
// computer gets 10 here and the computer gets 5; at level 3 the computer gets 16.
float SLIDERS_GetPairValue2(int team) { return pick(team, 294, 295); }
float SLIDERS_GetPairValue3(int team) { return pick(team, 296, 297); }
float SLIDERS_GetPairValue4(int team) { return pick(team, 298, 299); }
float SLIDERS_GetTeamFactor(int team) { return pick(team, 300, 301); }
float SLIDERS_GetTeamFactorB(int team) { return pick(team, 302, 303); }
float SLIDERS_GetPairValue7(int team) { return pick(team, 304, 305); }
float SLIDERS_GetPairValue8(int team) { return pick(team, 306, 307); }

// Only a computer team facing a user team reads the second slot.
float SLIDERS_GetBurstFactor(int team) {
  int own = team == 1 ? 1 : 0;
  // Not the opposite of userAgainstComputer: equal pairings are false in both, so pick would give
  // them slot 293 here instead of 292. At level 0 with BurstPercent at 3, a computer team facing a
  // user gets 1.47 x 0.95 = 1.3965, and other teams get 1.47 x 1.03.
  bool computerAgainstUser = !isUserTeam(own) && isUserTeam(1 - own);
  return SLIDERS_GetTuning(1) * SLIDERS_GetTuning(computerAgainstUser ? 293 : 292);
}

// The product is formed in float and converted last, so the fraction of the pair value still
// counts. Aggression 4 at level 0 passes 4 x 1.3 = 5.2 to FloatToInt for a user facing the
// computer, and 4 x 0.05 = 0.2 otherwise.
int32_t SLIDERS_GetAggressionValue(int team) { return FloatToInt(SLIDERS_GetTuning(169) * pick(team, 286, 287)); }
