/*
 * Decides from the whistle flag and the rules' pending whistle whether play is stopped or live.
 */
#include "cmn/ai/world/play_queries.h"

#include "cmn/ai/state/match_state.h"

namespace {

constexpr uint8_t kStoppageAtNextCheck = 1;

}  // namespace

bool AI_IsPlayStopped() { return g_AD.whistle != 0 || g_PlayGlob.rules.pendingWhistle == kStoppageAtNextCheck; }

bool AI_IsPlayLive() { return !AI_IsPlayStopped(); }
