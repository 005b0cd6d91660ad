/*
 * Connects the two coaches to the milestone stream and drives them through each AI frame.
 * COACH_CreateTeams resets the team state before it installs a dump and a rewrite function per
 * team, and COACH_DestroyTeams takes those functions out again. Within a frame TEAMS_FrameSetup
 * prepares both coaches, and TEAMS_EndFrame later runs situation, decisions, coaches and roles in
 * that order. The summary printer only reads this state and formats it into bounded text lines.
 */
#include "cmn/ai/teams/teams.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>

#include "cmn/ai/lines/line_change.h"
#include "cmn/ai/match_teams.h"
#include "cmn/ai/milestone/milestone.h"
#include "cmn/ai/offence/offensive_coach.h"
#include "cmn/ai/prediction/puck_predictor.h"
#include "cmn/ai/roles/roles.h"
#include "cmn/ai/situation/situation.h"
#include "cmn/ai/skaters/skaters.h"
#include "cmn/ai/state/match_state.h"
#include "platform/runtime/print.h"

namespace {
bool teamsExist = false;
constexpr int kFramesPerSecond = 40;
constexpr int kChainCapacity = 16;
constexpr int kPathStride = 10;

// A line of text built by appending formatted pieces, cut at its size.
struct TextLine {
  char text[1024] = {};
  size_t used = 0;
  void Add(const char* format, ...) __attribute__((format(printf, 2, 3))) {
    if (used >= sizeof text) return;
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(text + used, sizeof text - used, format, args);
    va_end(args);
    // vsnprintf returns the length the whole piece needed, not what fitted, hence the cap. With
    // used at 1020, a 10-character piece stores 3 characters and the terminator, used becomes
    // 1024, and later calls return at once.
    if (n > 0) used = std::min(sizeof text, used + static_cast<size_t>(n));
  }
};

// Appends the role ids joined by dashes, such as 3-7-12, or "none" when the player has no record
// or an empty chain. At most 16 ids are requested.
void addChain(TextLine* line, int handle) {
  const RoleRecord* record = SKATER_GetRole(handle);
  int32_t ids[kChainCapacity];
  const int count = record ? ROLE_ChainIds(ROLE_GetList(record->roleList), ids, kChainCapacity) : 0;
  if (count == 0) line->Add("none");
  for (int i = 0; i < count; ++i) line->Add("%s%d", i ? "-" : "", ids[i]);
}

// A milestone callback receives just the stream, so each team needs its own function to fix the
// team number.
bool dumpTeam0(CDesyncChecker* stream) { return MATCH_GetCoach(0).DumpDesync(stream); }
bool dumpTeam1(CDesyncChecker* stream) { return MATCH_GetCoach(1).DumpDesync(stream); }
bool rewriteTeam(CDesyncChecker* stream, int team) {
  Coach& coach = MATCH_GetCoach(team);
  return stream && stream->RewriteBlock(&coach.block, &coach);
}
bool rewriteTeam0(CDesyncChecker* stream) { return rewriteTeam(stream, 0); }
bool rewriteTeam1(CDesyncChecker* stream) { return rewriteTeam(stream, 1); }
}  // namespace

void COACH_CreateTeams() {
  MATCH_ResetTeams();
  OFFCOACH_Reset();
  Milestone_SetPart(MILESTONE_TEAM0, {dumpTeam0, rewriteTeam0});
  Milestone_SetPart(MILESTONE_TEAM1, {dumpTeam1, rewriteTeam1});
  teamsExist = true;
}

void COACH_DestroyTeams() {
  Milestone_SetPart(MILESTONE_TEAM0, {});
  Milestone_SetPart(MILESTONE_TEAM1, {});
  teamsExist = false;
}

bool COACH_TeamsExist() { return teamsExist; }

void TEAMS_FrameSetup() {
  for (int team = 0; team < 2; ++team) MATCH_GetCoach(team).FrameSetup();
}

// The roles are updated last, after the situation, the skaters' decisions and both coaches have
// finished for this frame.
void TEAMS_EndFrame() {
  SITUATION_Update();
  SKATER_UpdateDecisions();
  for (int team = 0; team < 2; ++team) MATCH_GetCoach(team).Update();
  ROLE_UpdateAll();
  // True on frames 0, 40, 80 and so on.
  if (g_AD.aiFrame % kFramesPerSecond == 0) TEAMS_PrintSummary();
}

void TEAMS_PrintSummary() {
  for (int team = 0; team < 2; ++team) {
    const TeamOnIce& onIce = MATCH_GetOnIce(team);
    TextLine line;
    for (int slot = 0; slot < ONICE_SLOTS; ++slot) {
      const int handle = onIce.slots[slot];
      if (handle < 0) {
        line.Add(" %d:-", slot);
        continue;
      }
      const RoleRecord* record = SKATER_GetRole(handle);
      const bool covers = record && record->coveragePlace != ROLE_NONE;
      // Slot 2 with handle 14, coverage place 3 and chain 5-8 prints as " 2:14/c3/5-8"; without a
      // coverage place it is " 2:14/c-/5-8".
      line.Add(" %d:%d/c", slot, handle);
      if (covers) line.Add("%d/", record->coveragePlace);
      else line.Add("-/");
      addChain(&line, handle);
    }
    PRINT_print(PRINT_GENERAL, "TEAMS_PrintSummary - team %d flags %02X shift %d energy %d change mode %d chaser %d%s\n",
                team, onIce.flags, onIce.shiftFrames, LINECHG_LineEnergy(team, LINECHG_ON_ICE),
                MATCH_GetCoach(team).LineChangeMode(), onIce.puckChaser, line.text);
    TextLine chains;
    for (int i = 0; i < SKATER_TEAM_PLAYERS; ++i) {
      // Handles run through team 0's players first, so team 1 starts at SKATER_TEAM_PLAYERS. This
      // line covers the whole team, including players in no slot.
      const int handle = team * SKATER_TEAM_PLAYERS + i;
      chains.Add(" %d:", handle);
      addChain(&chains, handle);
    }
    PRINT_print(PRINT_GENERAL, "TEAMS_PrintSummary - team %d chains%s\n", team, chains.text);
  }
  const CPuckPredictor* predictor = PUCKPRED_Get();
  // The path is printed only while no skater carries the puck, sampled at every tenth predictor
  // slot to keep it short.
  if (!SKATER_GetCarrier() && predictor) {
    TextLine path;
    for (int step = 0; step < CPuckPredictor::kSlots; step += kPathStride) {
      const CFVector3 at = predictor->GetPosition(step, true);
      path.Add(" (%.0f,%.0f)", at.x, at.z);
    }
    PRINT_print(PRINT_GENERAL, "TEAMS_PrintSummary - loose puck path:%s\n", path.text);
  }
}
