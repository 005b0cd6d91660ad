// The game's set-up of the sound library: the start and stop sequences of the
// front end and of the match.
#include "sound/setup/sound_setup.h"

#include <cstdint>
#include <cstring>
#include <string>

#include "audio/sound_objects.h"
#include "audio/stream_channels.h"
#include "platform/app/sound_hooks.h"
#include "platform/files/fileloc.h"
#include "platform/memory/heap.h"
#include "platform/memory/memory.h"
#include "platform/runtime/print.h"
#include "platform/settings/settings.h"
#include "sound/core/sound.h"
#include "sound/mixer/mixer.h"
#include "sound/tovi/tovi.h"

namespace {

constexpr int32_t kHeapBytes = 0x5F000;
constexpr uint32_t kInitFlags = 0x80303;
constexpr int kMono = 0;
constexpr int kStereo = 1;
constexpr int kFourSpeakers = 2;
constexpr int kEffectFlags = 0x10;  // the software bus
constexpr int kEffectSendScale = 70;
// Channels 0, 1 and 2 start at the "PBP Volume", "Rink Speech Volume" and "Music Volume" settings.
constexpr int kVolumeChannels = 3;

const SndGameAudio kAudioLayer{AUDIO_InitStreams,          AUDIO_InitStreamChannels,  AUDIO_FadeStreamVolume,
                               AUDIO_InitMusicTables,      AUDIO_SetEventForwarding,  AUDIO_RegisterScriptEvents,
                               AUDIO_ResetPostHook,        AUDIO_ResetCueState,       AUDIO_DuckingOn,
                               GAMEAUDIO_StartSoundEvents, GAMEAUDIO_StopSoundEvents, AUDIO_ReleaseSoundObjects,
                               AUDIO_ShutdownStreamChannels, AUDIO_FreeMusicTables,   AUDIO_ShutdownSoundEvents,
                               AUDIO_DuckingOff,           AUDIO_UnregisterScriptEvents};
// Never null, so the sequences below call through it without a test.
const SndGameAudio* audio = &kAudioLayer;

void* heap = nullptr;
void* effect = nullptr;
int32_t effectBytes = 0;

// The heap, the service, the store and the lock; then the layout of the
// "Speaker Mode" setting (six channels never). False when the probe finds no
// sound device or no heap is given.
bool prepare(uint32_t pool) {
  // The heap stays allocated when a later step returns false. The caller has to give it back:
  // SND_startfrontend does so at once, the match in SND_stopgame.
  heap = NSMEM_alloc("SND LIB HEAP", kHeapBytes, pool);
  if (!heap) {
    PRINT_print(PRINT_SYSTEM, "SND_start - no sound heap in pool %u\n", pool);
    return false;
  }
  PRINT_print(PRINT_GENERAL, "SND_start - the sound heap: %d bytes of the game heap in pool %u\n", kHeapBytes, pool);
  SND_startservice();
  SND_setheap(0, heap, kHeapBytes);
  Tovi::SetModuleHandlePool(pool);
  Tovi::Create();
  Tovi::SetAllocator(Tovi::ModuleHandleAllocator());
  // Read before the hooks are set, because the message below compares the two: an unchanged
  // function means that the lock was already in place from an earlier start.
  const SndLockFunction before = SND_lockfunction();
  SND_setlockhooks();
  PRINT_print(PRINT_GENERAL, "SND_start - the library's lock is the store's mutex%s\n",
              before == SND_lockfunction() ? " (kept from an earlier start)" : "");
  const int mode = g_Settings.sound.speakerMode;
  int available = 0;
  int layout = kStereo;
  if (mode == 1) {
    // A negative result ends the start, while available at 0 only says that this layout is not
    // offered.
    if (SND_drivercheck(kFourSpeakers, &available) < 0) return false;
    if (available) {
      SND_driverselect(kFourSpeakers);
      layout = kFourSpeakers;
    }
  } else {
    if (SND_drivercheck(kStereo, &available) < 0) return false;
    // Stereo falls back to mono here instead of failing.
    layout = available ? kStereo : kMono;
    SND_driverselect(layout);
  }
  // Indexed by layout, so the order must follow kMono, kStereo and kFourSpeakers (0, 1, 2).
  static constexpr const char* kLayouts[] = {"mono", "stereo", "four speakers"};
  PRINT_print(PRINT_GENERAL, "SND_start - speaker layout: %s (\"Speaker Mode\" %d)\n", kLayouts[layout], mode);
  return true;
}

// Does nothing without a heap, so a stop sequence may follow a start that has already freed it.
void freeHeap(const char* who) {
  if (!heap) return;
  MEM_free(heap);
  heap = nullptr;
  PRINT_print(PRINT_GENERAL, "%s - the sound heap (%d bytes) is freed\n", who, kHeapBytes);
}

// The effect description's file loaded whole through its file-table row; null when missing.
void* loadEffect(const char* name, int32_t* length) {
  // Rows can be null and are passed over; the first row with the name is the one loaded. On a miss
  // length is left unchanged, which is why the caller sets it to 0 beforehand.
  for (int id = 0; id < FILELOC_ROWS; ++id) {
    const FileRow* row = FILELOC_row(id);
    std::string path;
    if (!row || std::strcmp(row->name, name) != 0) continue;
    FILELOC_rowpath(&path, id);
    return FILELOC_loadpacklen(path.c_str(), MEMCAT_AUDIO, length);
  }
  return nullptr;
}

}  // namespace

// The table is kept by address and not copied, so it must outlive its use here. Null goes back to
// the built-in audio layer.
void SND_setgameaudio(const SndGameAudio* services) { audio = services ? services : &kAudioLayer; }

const char* SND_effectfile(int audioQuality) { return audioQuality != 0 ? "RINK.FX" : "MONORINK.FX"; }

// Gives up at the first step that fails. Without a device the heap is freed right here; when the
// library or the streams fail, it stays allocated until SND_stopfrontend.
bool SND_startfrontend() {
  if (!prepare(MEMCAT_FRONTEND_AUDIO)) {
    PRINT_print(PRINT_SYSTEM, "SND_startfrontend - no sound device: the front end runs silent\n");
    freeHeap("SND_startfrontend");
    return false;
  }
  if (SND_init(kInitFlags) != 0) return false;
  if (!audio->initStreams(1) || !audio->initStreamChannels(MEMCAT_FRONTEND_AUDIO)) {
    PRINT_print(PRINT_SYSTEM, "SND_startfrontend - the front end's streams did not start\n");
    return false;
  }
  audio->startSoundEvents();
  return true;
}

void SND_stopfrontend() {
  audio->releaseSoundObjects();
  audio->shutdownStreamChannels();
  audio->stopSoundEvents();
  // The library works in the heap handed over by SND_setheap, so it has to shut down before that
  // memory is freed.
  SND_shutdown();
  freeHeap("SND_stopfrontend");
}

// Unlike the front end, the match carries on without a device, and the streams, music tables and
// script events are still set up. False therefore speaks of the effect alone: its file is missing
// or it was refused. What was set up before stays on, so SND_stopgame is needed after either
// result.
bool SND_startgame() {
  if (prepare(MEMCAT_AUDIO)) {
    SND_init(kInitFlags);
  } else {
    PRINT_print(PRINT_SYSTEM, "SND_startgame - no sound device: the match runs silent\n");
  }
  audio->initStreams(0);
  audio->initStreamChannels(MEMCAT_AUDIO);
  const SoundSettings& settings = g_Settings.sound;
  const int volumes[kVolumeChannels] = {settings.pbpVolume, settings.rinkSpeechVolume, settings.musicVolume};
  for (int channel = 0; channel < kVolumeChannels; ++channel) audio->fadeStreamVolume(channel, volumes[channel]);
  audio->initMusicTables();
  audio->setEventForwarding(1);
  audio->registerScriptEvents();
  audio->resetPostHook();
  audio->resetCueState();
  const char* name = SND_effectfile(settings.audioQuality);
  int32_t length = 0;
  effect = loadEffect(name, &length);
  if (!effect) {
    PRINT_print(PRINT_SYSTEM, "SND_startgame - no effect file \"%s\"\n", name);
    return false;
  }
  // Stored before the effect is set, so that SND_stopgame reports the right size even when the
  // library refuses it.
  effectBytes = length;
  const int result = SND_seteffect(kEffectFlags, kEffectSendScale, 1, effect, static_cast<size_t>(length), -1);
  if (result < 0) {
    PRINT_print(PRINT_SYSTEM, "SND_startgame - the effect of \"%s\" was not set (%d)\n", name, result);
    return false;
  }
  PRINT_print(PRINT_GENERAL, "SND_startgame - the effect of \"%s\" (%d bytes) on the software bus, send scale %d\n",
              name, length, kEffectSendScale);
  // Reached only with the effect in place; SND_stopgame turns ducking off in either case.
  audio->duckingOn();
  return true;
}

// The game's audio services that use the library stop first, then the library, and only then is
// the memory it worked with freed: the heap and the effect data.
void SND_stopgame() {
  audio->freeMusicTables();
  audio->shutdownSoundEvents();
  audio->duckingOff();
  audio->releaseSoundObjects();
  audio->shutdownStreamChannels();
  SND_shutdown();
  freeHeap("SND_stopgame");
  // The bus kept the description's address until the library stopped.
  if (effect) {
    MEM_free(effect);
    PRINT_print(PRINT_GENERAL, "SND_stopgame - the effect data (%d bytes) are freed\n", effectBytes);
  }
  // Cleared so that a second stop, or one after a match without an effect, does not free old data
  // again.
  effect = nullptr;
  effectBytes = 0;
  audio->unregisterScriptEvents();
}
