#pragma once
// The arguments of a stoppage presentation: before a director script is
// started, its request record (script number, variant, five argument values)
// is filled by the script number's calculator from the match and from the
// payload of the highlight that asked for it. The calculators give the
// presentations their variety (draws of RAND_next, never the gameplay
// generator) and their facts (shot kind, penalties, skaters, goalies, the
// shootout).

#include <cstdint>

#include "cmn/ai/director/director_scripts.h"
#include "cmn/storyteller2/story_interp.h"

constexpr int32_t STORY_PRESENTATION_SCRIPTS = 97;
constexpr int32_t STORY_REQUEST_ARGUMENTS = 5;
constexpr int32_t STORY_PRESENTATION_PENALTIES = 10;

// What the calculators read of the match; a reader fills it each time one runs.
struct PresentationView {
  int32_t situation[40] = {};    // each player's situation (penalty) word
  bool penaltyRecord[40] = {};   // the player holds a penalty record
  int32_t offIce[2] = {};        // TEAM_CountOffIce
  int32_t powerPlayWord[2] = {};
  int32_t skaters[2] = {5, 5};   // on the ice (the coaches' records)
  int32_t scoreWord[2] = {};     // the coaches' score words
  bool goalieInNet[2] = {true, true};
  int32_t goals[2] = {};         // the team statistics' goals
  int32_t controllers[2] = {};   // user controllers on each side
  int32_t seriesOption[2] = {};  // controller option of kind 11
  int32_t teamId[2] = {};        // the match set-up's team identifiers
  int32_t lateFlag = 0;          // the story engine's late-flag word
  int32_t playKind = 0;          // the story engine's play kind (0 none, 1 shot, 2 goal)
  int32_t periodCounter = 0;     // 0 in the first period
  int32_t gameMode = 0;
  int32_t refereeCall = 0;       // the type of the referee's last call
  int32_t shooterSide = 0;
  bool networked = false;        // a network session is connected
  bool shootout = false;
  bool optionBit11 = false;      // bit 11 of either match option word
  int32_t penaltyCount = 0;
  struct Penalty {
    int32_t team, player, flags;
  } penalties[STORY_PRESENTATION_PENALTIES] = {};
};
using PresentationReader = void (*)(PresentationView* view);
// Null puts the match's own reader back.
void STORY_SetPresentationReader(PresentationReader reader);

// Runs the calculator of the request's script number (nothing for -1). The
// payload is the highlight's event data (script 32 may replace it by the last goal's).
void STORY_EvalVariable(DirScriptRequest* request, StoryEventData* payload, int32_t extra);
// The default calculator: the script's declared arguments (at most five) set to 0.
void STORY_ClearVariable(DirScriptRequest* request, int32_t number);
// The arguments the director's script bank declares for a script, at most five.
int32_t STORY_DeclaredArguments(int32_t number);
// Where the declared counts come from: DIR_GetScriptValue unless a test installs its own (null puts it back).
using DeclaredArgumentsSource = uint32_t (*)(int number);
void STORY_SetDeclaredArgumentsSource(DeclaredArgumentsSource source);

// The team drawn by the last penalty presentation (highlight kinds 38 and 39), read by script 80.
void STORY_SetPenaltyPresentationTeam(int32_t team);
// The calculators' own state: the cycling and six-way values and the remembered shooter side.
void STORY_ResetPresentationState();

// Codes the calculators share with their tests.
int32_t STORY_ShotKindCode(int32_t byte24, int32_t byte25);
int32_t STORY_InfractionCode(int32_t kind);
