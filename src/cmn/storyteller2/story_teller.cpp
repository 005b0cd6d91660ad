// Least story engine: no stories, scripts or replay shots exist yet; the play
// and replay state that the resets clear is kept, and the pre-faceoff
// presentation's opening script is chosen and started, so that the match
// opening's game event reaches its listeners.
#include "cmn/storyteller2/story_teller.h"

#include "cmn/ai/events/game_events.h"
#include "cmn/ai/flow/game_clock.h"
#include "cmn/ai/flow/game_flow.h"
#include "cmn/ai/sliders/sliders.h"
#include "cmn/ai/state/match_state.h"
#include "platform/runtime/print.h"

namespace {
constexpr int kSlots = 2;

bool replayRunning = false;
bool replayFlags = false;
bool playing = false;
int32_t slotScripts[kSlots] = {STORY_NO_SCRIPT, STORY_NO_SCRIPT};
}  // namespace

void CStoryReplay::Begin() {
  replayRunning = true;
  replayFlags = true;
}

void CStoryReplay::Stop() {
  replayRunning = false;
  replayFlags = false;
}

void CStoryReplay::Clear() { replayFlags = false; }

bool CStoryReplay::IsRunning() { return replayRunning; }

bool CStoryReplay::HasFlags() { return replayFlags; }

int32_t CStoryReplay::SlotScript(int slot) { return slot >= 0 && slot < kSlots ? slotScripts[slot] : STORY_NO_SCRIPT; }

void CStoryReplay::StartSlot(int slot) {
  if (slot < 0 || slot >= kSlots) {
    PRINT_print(PRINT_GENERAL, "CStoryReplay::StartSlot - no request slot %d\n", slot);
    return;
  }
  const int32_t script = slotScripts[slot];
  slotScripts[slot] = STORY_NO_SCRIPT;
  if (script < 0) return;
  if (script == STORY_MATCH_OPENING_SCRIPT && SLIDERS_Level() == 0)
    ZYVBC_BroadcastEvent(STORY_MATCH_OPENING_EVENT, -1, -1, -1, -1);
}

void CStoryTeller::StartPlay() { playing = true; }

void CStoryTeller::ResetPlay() {
  playing = false;
  CStoryReplay::Stop();
}

bool CStoryTeller::IsPlaying() { return playing; }

void CStoryTeller::StartPresentation() { RequestPeriodPresentation(); }

// With the clock running at the period's full length before the match's (or
// the period's) first faceoff: the match opening, or the period opening.
void CStoryTeller::RequestPeriodPresentation() {
  int32_t script = STORY_NO_SCRIPT;
  if (!GAME_IsShootout() && !CLOCK_IsStopped() && CLOCK_GetSeconds() == CLOCK_GetPeriodLength() &&
      (GAMEFLOW_GetPresentationCount() == 0 || GAMEFLOW_GetFaceoffCount() == 0))
    script = GAMEFLOW_GetPresentationCount() == 0 ? STORY_MATCH_OPENING_SCRIPT : STORY_PERIOD_OPENING_SCRIPT;
  slotScripts[1] = script;
}

void CStoryTeller::OpenSequence() { PlaySecondSlot(); }

void CStoryTeller::PlaySecondSlot() { CStoryReplay::StartSlot(1); }
