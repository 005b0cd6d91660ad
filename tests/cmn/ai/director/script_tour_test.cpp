// Game-flow state 11 in a headless match: entered at the first faceoff with
// the default data's script bank, it starts the director's scripts one after
// another while the match's tacticians are held; leaving it stops the script
// and gives the match back.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "camera/script_tour.h"
#include "cmn/ai/director/director_scripts.h"
#include "exhibition_match.h"
#include "match_scene.h"
#include "platform/files/bigfile.h"
#include "platform/memory/heap.h"
#include "platform/memory/memory.h"
#include "sbkgen/sbk_source.h"
#include "scripts/script_bank_writer.h"

namespace {

std::filesystem::path ScriptArchivePath() {
  return ExhibitionMatch_GameData().home.root / "game" / "gamedata" / "scripts.viv";
}

// The archive lives as long as the test: the other tests of the process play without scripts.
struct ScriptArchiveRemover {
  ~ScriptArchiveRemover() {
    std::error_code error;
    std::filesystem::remove(ScriptArchivePath(), error);
  }
};

// The default data's "scripts.viv", built as mkdata builds it, into the game folder the match reads.
bool WriteDefaultScriptArchive() {
  if (!ExhibitionMatch_BuildFiles()) return false;
  const std::string text =
      ExhibitionMatch_ReadText(std::string(GELVARO_DATA_DIR) + "/gamedata/scripts.viv/scdata.sbk.txt");
  std::vector<uint8_t> bank, image;
  std::vector<sbkgen::Member> built;
  std::string error;
  if (!sbkgen::BuildScriptBank(text, &bank, &built, &error)) {
    ADD_FAILURE() << error;
    return false;
  }
  std::vector<BigfMember> members{{"scdata.sbk", bank}};
  for (sbkgen::Member& member : built) members.push_back({member.name, std::move(member.bytes)});
  if (!BIGF_build({}, members, &image)) return false;
  std::ofstream out(ScriptArchivePath(), std::ios::binary);
  out.write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
  return static_cast<bool>(out);
}

// Steps until the flow is in the state; false when it never gets there.
bool StepUntilState(int state) {
  for (int step = 0; step < kWaitSteps; ++step) {
    if (GAMEFLOW_GetState() == state) return true;
    ExhibitionMatch_Step();
  }
  return GAMEFLOW_GetState() == state;
}

TEST(ScriptTour, AtTheFirstFaceoffTheDirectorsScriptsPlayOneAfterAnother) {
  const ScriptArchiveRemover remover;
  ASSERT_TRUE(WriteDefaultScriptArchive());
  ASSERT_TRUE(ExhibitionMatch_Start(EXHIBITION_GOLDEN_SEED, EXHIBITION_GOLDEN_TIE_BREAK, kPeriodSeconds));
  // The bank and its members come from the scripts' heap, here the system's.
  MEM_aliasheap(MEMCAT_SCRIPTS, MEMCAT_SYSTEM);
  DIR_Init2();
  ASSERT_TRUE(DIR_HasScriptBank());
  GF11_Install();
  ASSERT_TRUE(StepUntilState(GAMEFLOW_FACEOFF_SETUP));
  // The set-up's snapshot restore puts the flow back to the set-up: the state is entered after it.
  for (int step = 0; step < kWaitSteps && MILESTONE_IsRestorePending(); ++step) ExhibitionMatch_Step();
  ASSERT_EQ(GAMEFLOW_GetState(), GAMEFLOW_FACEOFF_SETUP);
  EXPECT_TRUE(DIR_HasNoScript()) << "the match itself starts no script";

  GAMEFLOW_SetState(GAMEFLOW_RESERVED);
  // The enter step switched the match code's three switches on and the
  // update step, run once by the switch, started script 0.
  EXPECT_TRUE(DIR_IsAIHeld());
  EXPECT_TRUE(DIR_IsScriptUpdateOn());
  EXPECT_TRUE(DIR_IsScriptPanelShown());
  EXPECT_EQ(GF11_GetState().index, 0);
  EXPECT_EQ(GF11_GetState().slot, 0);
  EXPECT_EQ(DIR_GetScriptState().currentId, 0);
  EXPECT_FALSE(DIR_IsScriptIdle());

  // Script 0 of the data ("SCENE_00", frames 0-59, three argument words:
  // steps 0-2) plays, then script 1 follows; the panel names the running one.
  int firstIndexOne = -1;
  std::string panelOfZero;
  for (int step = 0; step < 400 && firstIndexOne < 0; ++step) {
    ExhibitionMatch_Step();
    if (GF11_GetState().index == 0 && panelOfZero.empty()) panelOfZero = DIR_GetPanelValue(0);
    if (GF11_GetState().index == 1) firstIndexOne = step;
  }
  EXPECT_EQ(panelOfZero, "SCENE_00 (1/97)");
  ASSERT_GE(firstIndexOne, 59) << "script 0 plays to its last frame";
  EXPECT_EQ(DIR_GetScriptState().currentId, 1);
  EXPECT_EQ(GAMEFLOW_GetState(), GAMEFLOW_RESERVED);
  EXPECT_EQ(GF11_GetState().started, 2);

  // Leaving the state ends the script and hands the match back (after the
  // set-up's restore has called gameplay, ending a script clears its index).
  GAMEFLOW_SetState(GAMEFLOW_FACEOFF_SETUP);
  EXPECT_EQ(DIR_GetScriptState().currentIndex, -1);
  EXPECT_EQ(GF11_GetState().slot, -1);
  EXPECT_FALSE(DIR_IsAIHeld());
  EXPECT_FALSE(DIR_IsScriptUpdateOn());
  EXPECT_FALSE(DIR_IsScriptPanelShown());
  EXPECT_FALSE(CDirScriptSlot::Get(0)->InUse());
  EXPECT_TRUE(StepUntilState(GAMEFLOW_LIVE)) << "the faceoff is dropped after the tour";
  ExhibitionMatch_End();
}

}  // namespace

namespace {

// A bank of two scripts (numbers 0 and 1, one step each): the tour plays 0,
// then 1, passes over 2..96 the bank does not hold, and wraps to 0.
TEST(ScriptTour, NumbersTheBankDoesNotHoldArePassedOverAndTheTourWraps) {
  ScriptBankSpec spec;
  spec.separate = false;
  AnimScriptSpec anim;
  anim.name = "TOUR_CAM";
  anim.lastFrame = 2;
  spec.animCategories = {{anim}};
  for (const char* name : {"TOUR_A", "TOUR_B"}) {
    ScriptBankCategorySpec category{name, 0, {{1, "ONLY", {"plain"}}}, {}, {}};
    DirStepSpec step;
    step.index0 = 0;
    category.bodies.push_back({name, {{{0, {step}}}}});
    spec.dirCategories.push_back(category);
  }
  std::vector<uint8_t> data = SCRIPTBANK_WriteBank(spec);
  DIR_InstallScripts(data.data(), data.size());
  GF11_Enter();
  std::vector<int> played;  // the number of each script loaded, in order
  for (int update = 0; update < 400 && played.size() < 3; ++update) {
    GF11_Update();
    if (GF11_GetState().started > static_cast<int>(played.size())) played.push_back(GF11_GetState().index);
    DIR_UpdateScriptDisplay();
  }
  EXPECT_EQ(played, (std::vector<int>{0, 1, 0}));
  EXPECT_EQ(GF11_GetState().started, 3);
  GF11_Exit();
  EXPECT_FALSE(DIR_IsAIHeld());
  DIR_ShutdownScripts();
}

}  // namespace
