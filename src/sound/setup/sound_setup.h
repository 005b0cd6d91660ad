#pragma once
// The game's start and stop of the sound library, for the front end and for
// the match: a fresh heap block from the game heap (pool 15 for the front
// end, 14 for the match), the store with its allocator in that pool, the
// store's mutex as the library's lock, the periodic service, the speaker
// layout of the settings, then the game audio's streams and stream channels;
// for the match also the channel volumes of the settings, the music tables,
// the sound events and the rink's effect.

#include <cstdint>

// True when the library runs for the front end with its streams and channels;
// false (the library not started) without a sound device.
bool SND_startfrontend();
void SND_stopfrontend();
// False when the match's effect could not be set; a machine without sound
// runs the match without a running library (every library call answers -10).
bool SND_startgame();
void SND_stopgame();

// The game-audio operations the set-up calls, in its order; the audio
// layer's own unless a test gives fakes (null puts the audio layer's back).
struct SndGameAudio {
  bool (*initStreams)(int mode);
  bool (*initStreamChannels)(uint32_t pool);
  int (*fadeStreamVolume)(int channel, int volume);
  void (*initMusicTables)();
  void (*setEventForwarding)(int on);
  void (*registerScriptEvents)();
  void (*resetPostHook)();
  void (*resetCueState)();
  void (*duckingOn)();
  void (*startSoundEvents)();
  void (*stopSoundEvents)();
  void (*releaseSoundObjects)();
  void (*shutdownStreamChannels)();
  void (*freeMusicTables)();
  void (*shutdownSoundEvents)();
  void (*duckingOff)();
  void (*unregisterScriptEvents)();
};
void SND_setgameaudio(const SndGameAudio* services);

// The effect description's file for the "Audio Quality" setting.
const char* SND_effectfile(int audioQuality);
