#pragma once
// Small readers the play-by-play cue files share: the event's payload, the
// speech ids and teams of handles, and the cue player's state.

#include <cstdint>

#include "audio/audio_event.h"
#include "audio/audio_ticks.h"
#include "audio/crowd.h"
#include "audio/cues/cue_match.h"
#include "audio/cues/cue_state.h"
#include "audio/cues/play_cues.h"
#include "audio/cues/situation_cues.h"
#include "audio/sound_event_post.h"

namespace play_cue {

constexpr int32_t kGoalieKind = 1;
constexpr int32_t kCheerLow = 165;
constexpr int32_t kCheerHigh = 166;

inline CuePayload PayloadOf(const GameEvent& event) {
  return CuePayload(event.payload, AUDIO_CuePayloadLength(event.kind, event.payload));
}
inline int32_t TeamOf(int32_t handle) { return CUE_CheckedHandle(handle) < 0 ? -1 : handle / 20; }
inline int32_t Speech(int32_t handle) { return AUDIO_HandleSpeechId(CUE_CheckedHandle(handle)); }
inline int32_t TeamSpeech(int32_t team) { return team == 0 || team == 1 ? AUDIO_TeamSpeechId(team) : -1; }
inline int32_t OtherTeam(int32_t team) { return team == 0 || team == 1 ? 1 - team : -1; }
inline bool IsGoalie(const CueMatchView& match, int32_t handle) {
  return CUE_CheckedHandle(handle) >= 0 && match.objectKind[handle] == kGoalieKind;
}
// Ticks since a kept tick; a tick of 0 was never kept.
inline bool Within(uint32_t kept, uint32_t ticks) { return kept != 0 && AUDIO_Ticks() - kept < ticks; }
inline void CrowdEvent(int32_t id) { AUDIO_Event(id, 0); }
inline void TellCuePlayer(int which) {
  if (CCuePlayer* player = AUDIO_GetCuePlayer()) player->Tell(which, AUDIO_Ticks());
}
inline void ResetCuePlayer() {
  if (CCuePlayer* player = AUDIO_GetCuePlayer()) player->Reset();
}
inline int32_t Difference(int32_t a, int32_t b) { return a > b ? a - b : b - a; }

}  // namespace play_cue
