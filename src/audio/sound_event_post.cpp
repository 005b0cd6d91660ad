// Least sound-event posting: the gate answers as it will, and what passes it
// is counted; no sound-event engine hears the events and nothing is spoken yet.
#include "audio/sound_event_post.h"

#include "platform/runtime/print.h"

namespace {

constexpr int kMostValues = 19;

CommentaryGate gate;
SoundEventPostState postState;

}  // namespace

bool CommentaryGate::Ask() {
  switch (state) {
    case 1:
      state = 2;
      return true;
    case 2:
    case 3:
      return false;
    default:
      return true;
  }
}

CommentaryGate& AUDIO_CommentaryGate() { return gate; }

bool AUDIO_PostSoundEvent(uint32_t id, std::initializer_list<int32_t> values) {
  if (values.size() > kMostValues) {
    PRINT_print(PRINT_GENERAL, "AUDIO_PostSoundEvent - %zu values for 0x%08x, at most 19\n", values.size(), id);
    return false;
  }
  if (!gate.Ask()) {
    ++postState.dropped;
    return false;
  }
  ++postState.posted;
  postState.lastId = id;
  return true;
}

void AUDIO_PendingStatCue() { ++postState.statCues; }

const SoundEventPostState& AUDIO_SoundEventPostState() { return postState; }

void AUDIO_ResetSoundEventPosts() {
  postState = SoundEventPostState();
  gate = CommentaryGate();
}
