// A practice match played headless as the game plays it: the default
// exhibition set up as data/setup/practice.txt sets it (the easiest level,
// controller 0 on the home team), the shipped passing pad filling each input
// frame as the game's sampler does, the frame's narrator step and the
// director's simulation steps. The user's pass is taken by a team-mate and
// the passing lesson praises him; whoever of his team takes the puck is his
// to steer. A user on a fixed position instead calls for passes from his
// team's carrier. Each match plays in a child process of its own, several
// side by side where a test plays many.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "../../../support/exhibition_match.h"
#include "practice_fixture.h"
#include "cmn/ai/events/game_events.h"
#include "cmn/ai/lessons/lesson_steps.h"
#include "cmn/ai/lessons/narrator.h"
#include "cmn/ai/shots/shot_records.h"
#include "cmn/ai/skaters/skaters.h"
#include "cmn/ai/state/match_state.h"
#include "cmn/ai/userassign/user_assign.h"
#include "cmn/ai/usercontrols/user_actions.h"
#include "cmn/ai/usercontrols/user_controls.h"
#include "cmn/ai/world/ai_object.h"
#include "cmn/ai/world/ai_world.h"
#include "cmn/feng_support/ingame_menus.h"
#include "cmn/feng_support/scripted_pads.h"
#include "platform/app/ctrl.h"

namespace {

constexpr int kPassingPrompt = 4;   // the passing lesson's start-step mask
constexpr int kPassingPraise = 16;  // its completion-step mask
// The match whose passing prompt and praise the test waits for: the opening
// faceoff's prompt keeps the user 60 game seconds, the other lessons' prompts
// take their turns, and the praise follows inside four minutes of play.
constexpr uint32_t kLessonSeed = 4;
constexpr int kMaxSteps = 240 * 30;
const char* const kPassingPad = GELVARO_DATA_DIR "/pads/passing_lesson.pad";
const char* const kCallForPassPad = GELVARO_DATA_DIR "/pads/call_for_pass.pad";
// Two minutes of play see several faceoffs, each with its snapshot restore.
constexpr int kSteeringSteps = 120 * 30;

struct PracticeRun {
  int steps = -1;
  int prompts = 0;
  int praises = 0;
  int userPassesTaken = 0;  // passes of the user's player a team-mate took
  int passesCalled = 0;     // passes a computer-steered team-mate started on the user's call
  int passesToUser = 0;     // passes of a computer-steered team-mate the user's player took
  int computerCarrier = 0;  // steps a computer-steered player of the user's team carried the puck
  int firstComputerCarrier = -1;
  int strayBindings = 0;    // steps the assignment named a steerer the player's controller byte did not
  int firstStrayBinding = -1;
};

PracticeRun* run = nullptr;

void onStep(const GameEvent& event) {
  const auto* words = static_cast<const int32_t*>(event.payload);
  if (!run || !words || words[0] != kUser) return;
  if (event.kind == LESSON_START_EVENT && words[1] == kPassingPrompt) ++run->prompts;
  if (event.kind == LESSON_COMPLETION_EVENT && words[1] == kPassingPraise) ++run->praises;
}

void onPassCompleted(const GameEvent& event) {
  CompletedPassEvent pass;
  std::memcpy(&pass, event.payload, sizeof pass);
  if (!run || pass.receiverTeam != 0) return;
  if (USERCTL_PassMaker(pass.passer) == kUser) ++run->userPassesTaken;
  else if (USERASS_ObjectController(pass.receiver) == kUser) ++run->passesToUser;
}

// The controls' pass of a carrier to a team-mate, counted when it answers the
// user's call.
bool (*passTo)(CAIObject* passer, CAIObject* receiver) = nullptr;
bool countedPassTo(CAIObject* passer, CAIObject* receiver) {
  const bool started = passTo(passer, receiver);
  if (run && started && USERASS_ObjectController(receiver->Handle()) == kUser &&
      USERASS_ObjectController(passer->Handle()) != kUser)
    ++run->passesCalled;
  return started;
}

// The block as data/setup/practice.txt leaves it: level 0, controller 0 on home position 0.
bool startPractice(uint32_t seed, const char* padPath) {
  if (!ExhibitionMatch_LoadGameData() || !ExhibitionMatch_Load()) return false;
  g_GameSetup.data.matchSeed = seed;
  g_GameSetup.data.rulesWord &= ~3u;
  g_GameSetup.data.slotControllers[0] = 0;
  g_GameSetup.data.slotPads[0] = 1;
  g_ZYVTimer.SetTime(0);
  AIARENA_SetRinkSize();
  AI_InitObjects();
  Milestone_Create();
  DIR_Init();
  const std::string pad = ExhibitionMatch_ReadText(padPath);
  if (!GMStartScriptedPads(pad)) return false;
  passTo = USERCTL_Actions().passTo;
  USERCTL_Actions().passTo = countedPassTo;
  EventBroadcaster* broadcaster = EVENTS_Broadcaster();
  return broadcaster && broadcaster->AddListener(LESSON_START_EVENT, onStep, -1) &&
         broadcaster->AddListener(LESSON_COMPLETION_EVENT, onStep, -1) &&
         broadcaster->AddListener(SHOT_EVENT_COMPLETED_PASS, onPassCompleted, -1);
}

// One pass of the game's frame: the narrator step, then one simulation step
// on the input frame the sampler makes of the pad script.
void stepPractice() {
  LESSON_NarratorStep();
  uint8_t frame[INPUT_FRAME_BYTES] = {};
  frame[0] = GM_FRAME_HEAD_BYTES;
  GMFillScriptedPads(frame, true);
  CTRL_setframe(frame);
  CTRL_processframe();
  ExhibitionMatch_Step();
}

// Whoever of the user's team carries the puck is the user's to steer, and
// the assignment's view of who steers whom is the players' own.
void checkSteering(int step) {
  const Skater* carrier = SKATER_GetCarrier();
  if (carrier && carrier->team == 0 && USERASS_ObjectController(carrier->handle) != kUser) {
    if (run->firstComputerCarrier < 0) run->firstComputerCarrier = step;
    ++run->computerCarrier;
  }
  for (int handle = 0; handle < SKATER_PLAYERS; ++handle) {
    const tPlayer* player = AI_GetPlayer(handle);
    if (!player || player->canSkate.controller == USERASS_ObjectController(handle)) continue;
    if (run->firstStrayBinding < 0) run->firstStrayBinding = step;
    ++run->strayBindings;
    break;
  }
}

PracticeRun playPractice(uint32_t seed, int maxSteps, const char* padPath) {
  PracticeRun result;
  run = &result;
  if (startPractice(seed, padPath)) {
    int step = 0;
    for (; step < maxSteps && result.praises == 0 && !ExhibitionMatch_Over(); ++step) {
      stepPractice();
      checkSteering(step);
    }
    result.steps = step;
  }
  run = nullptr;
  GMStopScriptedPads();
  ExhibitionMatch_End();
  return result;
}

PracticeRun playInChild(uint32_t seed, int maxSteps, const char* padPath = kPassingPad) {
  PracticeRun result;
  if (!ExhibitionMatch_RunInChild(&result, [&] { return playPractice(seed, maxSteps, padPath); })) return PracticeRun{};
  return result;
}

void expectSteeredByTheUser(const PracticeRun& result) {
  EXPECT_EQ(result.computerCarrier, 0) << "the computer steered the user's team's carrier from step "
                                       << result.firstComputerCarrier;
  EXPECT_EQ(result.strayBindings, 0) << "a player bound to a user who does not steer him from step "
                                     << result.firstStrayBinding;
}

// Across the snapshot restores of every faceoff, whoever of the user's team
// takes the puck is handed to him.
class PracticeSeeds : public ::testing::TestWithParam<uint32_t> {};

TEST_P(PracticeSeeds, TheUserSteersEveryCarrierOfHisTeam) {
  const PracticeRun result = playInChild(GetParam(), kSteeringSteps);
  ASSERT_GE(result.steps, 0) << "the practice match could not be set up";
  expectSteeredByTheUser(result);
}

INSTANTIATE_TEST_SUITE_P(Seeds, PracticeSeeds, ::testing::Values(2u, 3u, 4u));

// Across twelve practice matches through the game path, on the shipped
// passing pad: the user steers every carrier of his team, and the passing
// lesson's praise comes after a prompt and a user's pass a team-mate took.
// Each match prompts at most twice (the lesson's two start steps), and one of
// the user's passes in a prompt's window has to reach a team-mate. About five
// of the twelve get there; in the others the passes in the windows go loose
// or are picked off, so four are required.
TEST(PracticeMatch, ThePassingLessonCompletesInFourOfTwelveMatchesAtLeast) {
  constexpr uint32_t kSeeds = 12;
  constexpr uint32_t kRequired = 4;
  std::string missed;
  uint32_t completed = 0;
  PracticeRun results[kSeeds];
  ASSERT_TRUE(ExhibitionMatch_RunInChildren(static_cast<int>(kSeeds), results,
                                            [](int index) { return playPractice(uint32_t(index) + 1, kMaxSteps, kPassingPad); }));
  for (uint32_t seed = 1; seed <= kSeeds; ++seed) {
    const PracticeRun& result = results[seed - 1];
    ASSERT_GE(result.steps, 0) << "the practice match of seed " << seed << " could not be set up";
    SCOPED_TRACE("seed " + std::to_string(seed));
    expectSteeredByTheUser(result);
    if (result.praises == 1) {
      ++completed;
      EXPECT_GE(result.prompts, 1) << "prompted to pass";
      EXPECT_GE(result.userPassesTaken, 1) << "a team-mate took the user's pass";
    } else {
      missed += " " + std::to_string(seed);
    }
  }
  EXPECT_GE(completed, kRequired) << "no praise in seeds" << missed;
}

// A user on a fixed position keeps his player while a computer-steered
// team-mate carries the puck; his pass button calls for the pass, and the
// carrier's passes reach him.
TEST(PracticeMatch, AUserOnAFixedPositionCallsForPassesFromHisTeamsCarrier) {
  const PracticeRun result = playInChild(kLessonSeed, kMaxSteps, kCallForPassPad);
  ASSERT_GE(result.steps, 0) << "the match could not be set up";
  EXPECT_GE(result.computerCarrier, 1) << "a computer-steered team-mate carried the puck";
  EXPECT_GE(result.passesCalled, 3) << "the carrier passed on the user's call";
  EXPECT_GE(result.passesToUser, 1) << "a team-mate's pass reached the user's player";
  EXPECT_EQ(result.strayBindings, 0) << "a player bound to a user who does not steer him from step "
                                     << result.firstStrayBinding;
}

}  // namespace
