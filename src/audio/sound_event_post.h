#pragma once
// The commentary's way in: sound events posted by the cues and the stories,
// the commentary gate they ask, and the pending stat cue.

#include <cstdint>
#include <initializer_list>

// The commentary gate: states 0, 4, 5 and 6 answer open; state 1 answers
// open once and moves to 2 (where the sound-event engine's queue is reset
// and a speech stream of mode 1 stopped, once they exist); 2 and 3 answer closed.
class CommentaryGate {
 public:
  bool Ask();
  void SetState(int32_t value) { state = value; }
  int32_t State() const { return state; }

 private:
  int32_t state = 0;
};

CommentaryGate& AUDIO_CommentaryGate();

// Posts a sound event (class, sub and number packed as SNDEVT_MakeId packs
// them) with up to 19 values; dropped while the gate is closed. True when
// the gate let it through.
bool AUDIO_PostSoundEvent(uint32_t id, std::initializer_list<int32_t> values);
// Posts the stat cue the match flow deferred.
void AUDIO_PendingStatCue();

// What the least forms remember, for the tests and the services' probe.
struct SoundEventPostState {
  int32_t posted = 0;   // let through the gate
  int32_t dropped = 0;  // refused by it
  uint32_t lastId = 0;
  int32_t statCues = 0;
};
const SoundEventPostState& AUDIO_SoundEventPostState();
void AUDIO_ResetSoundEventPosts();
