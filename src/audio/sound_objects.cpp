// The module, the companion and the banks of the game audio, and the
// sound set-up's calls that start and stop the event layer and the script handlers.
#include "audio/sound_objects.h"

#include <algorithm>
#include <string>

#include "audio/announcer.h"
#include "audio/audio_event.h"
#include "audio/audio_mix.h"
#include "audio/audio_params.h"
#include "audio/audio_ticks.h"
#include "audio/crowd.h"
#include "audio/script_sounds.h"
#include "platform/app/game_main.h"
#include "platform/files/fileloc.h"
#include "platform/math/rand.h"
#include "platform/memory/heap.h"
#include "platform/memory/memory.h"
#include "platform/runtime/print.h"
#include "platform/settings/settings.h"
#include "sound/banks/banks.h"
#include "sound/core/sound.h"
#include "sound/programs/programs.h"
#include "sound/tovi/tovi.h"

namespace {

constexpr int kGameOptions = 19;
constexpr int kFrontEndOptions = 1;
constexpr int32_t kStreamBufferBytes = 512000;
constexpr int kStreamBufferChannels = 3;
constexpr int kModuleRow = 282;     // "TOLVGAME.TVI"
constexpr int kCompanionRow = 283;  // "TOLVGAME.A1C"
constexpr uint32_t kGameLoadFlags = 1038;
constexpr uint32_t kFrontEndLoadFlags = 1295;
constexpr int kMenuLoops = 10;
constexpr float kMusicShare = 0.35f;

struct BankRow {
  int row;
  int streamRow;  // -1: no stream file
};
// Each table is registered in order and released in reverse. Their lengths are repeated by hand in
// AUDIO_InitStreams (3 and 2), so a new row needs that count changed too.
constexpr BankRow kGameBanks[] = {{277, 269}, {276, 270}, {278, 271}};  // CROWDS, CORESFX, SHARED
constexpr BankRow kFrontEndBanks[] = {{273, -1}, {278, 271}};         // FEBANK_P, SHARED
// Sizes the image and key arrays in Objects, so it must not be smaller than the longest bank
// table. With a larger count, the keys beyond the three listed initialisers would start at 0,
// which releaseLoaded takes for a registered key.
constexpr int kMostBanks = 3;

struct Loaded {
  void* image = nullptr;
  int32_t bytes = 0;
};

// Records how far a start has come, so that releaseLoaded can undo one that stopped halfway: the
// flags rise only once their step has worked, and a null pointer or negative key marks nothing to
// undo.
struct Objects {
  bool ready = false;
  int mode = 0;
  void* streamBuffer = nullptr;
  Loaded module, companion;
  bool moduleRegistered = false, companionBound = false;
  Loaded banks[kMostBanks];
  int32_t keys[kMostBanks] = {-1, -1, -1};
  int bankCount = 0;
};
Objects objects;

// Kept apart from objects because streamsMode is set only by a completed AUDIO_InitStreams, while
// ready can also be raised by calling AUDIO_SetModuleReady directly.
AudioObjectsState state{-1, false, false};

// Gives a null image when the row has no path or the load fails. Both are logged here, so callers
// only have to test image.
Loaded loadRow(int row, uint32_t flags) {
  Loaded out;
  std::string path;
  FILELOC_rowpath(&path, row);
  if (!path.empty()) out.image = FILELOC_loadpacklen(path.c_str(), flags, &out.bytes);
  if (!out.image) PRINT_print(PRINT_SYSTEM, "AUDIO_InitStreams - file row %d (\"%s\") is missing\n", row, path.c_str());
  return out;
}

void freeLoaded(Loaded* loaded) {
  if (loaded->image) MEM_free(loaded->image);
  *loaded = Loaded{};
}

// A bank stays where it was loaded.
void* bankInPlace(void* image, uint32_t, uint32_t) { return image; }

// Everything loaded so far, in reverse.
void releaseLoaded() {
  // Banks are used in place inside their images, so each is unregistered before its image is
  // freed. A bank that was loaded but refused has a negative key and is only freed.
  for (int i = objects.bankCount - 1; i >= 0; --i) {
    if (objects.keys[i] >= 0) SND_bankunregister(objects.keys[i]);
    objects.keys[i] = -1;
    freeLoaded(&objects.banks[i]);
  }
  objects.bankCount = 0;
  // SND_streaminit was given this buffer, so the streams stop before it is freed.
  SND_stopallstreams();
  if (objects.streamBuffer) MEM_free(objects.streamBuffer);
  objects.streamBuffer = nullptr;
  // Reverse of the start: the companion is unbound, then the module is unregistered by its image
  // address, which is why both images are freed last.
  if (objects.companionBound) SND_unbindmodule();
  objects.companionBound = false;
  if (objects.moduleRegistered) {
    Tovi::Lock();
    Tovi::UnregisterModule(objects.module.image);
    Tovi::Unlock();
  }
  objects.moduleRegistered = false;
  freeLoaded(&objects.companion);
  freeLoaded(&objects.module);
}

bool failStart(const char* what) {
  PRINT_print(PRINT_SYSTEM, "AUDIO_InitStreams - %s: the game audio stays silent\n", what);
  releaseLoaded();
  return false;
}

}  // namespace

bool AUDIO_InitStreams(int mode) {
  // A call while ready changes nothing, even with another mode; AUDIO_ReleaseSoundObjects has to
  // come first.
  if (objects.ready) return true;
  const bool game = mode == 0;
  objects.mode = mode;
  AUDIO_ClearCeremonyFlags();
  AUDIO_ResetOptions(0);
  const uint32_t pool = game ? MEMCAT_AUDIO : MEMCAT_FRONTEND_AUDIO;
  objects.streamBuffer = NSMEM_alloc("TOLV stream buffer", kStreamBufferBytes, pool);
  if (!objects.streamBuffer) return failStart("no stream buffer");
  const int share = SND_streaminit(objects.streamBuffer, kStreamBufferBytes, kStreamBufferChannels);
  if (share < 0) return failStart("the stream players did not start");
  const uint32_t flags = game ? kGameLoadFlags : kFrontEndLoadFlags;
  objects.module = loadRow(kModuleRow, flags);
  objects.companion = loadRow(kCompanionRow, flags);
  if (!objects.module.image || !objects.companion.image) return failStart("no interface module");
  Tovi::Lock();
  const int registered = Tovi::RegisterModule(objects.module.image, static_cast<uint32_t>(objects.module.bytes));
  Tovi::Unlock();
  if (registered < 0) return failStart("the interface module was refused");
  objects.moduleRegistered = true;
  if (SND_bindmodule(objects.companion.image, static_cast<uint32_t>(objects.companion.bytes)) < 0)
    return failStart("the module's descriptor was refused");
  objects.companionBound = true;
  if (game) AUDIO_RegisterParameters();
  const BankRow* banks = game ? kGameBanks : kFrontEndBanks;
  const int count = game ? 3 : 2;
  for (int i = 0; i < count; ++i) {
    objects.banks[i] = loadRow(banks[i].row, flags);
    // Counted before the checks, so that failStart also covers this bank when its load or
    // registration fails.
    objects.bankCount = i + 1;
    if (!objects.banks[i].image) return failStart("a bank is missing");
    std::string stream;
    if (banks[i].streamRow >= 0) FILELOC_rowpath(&stream, banks[i].streamRow);
    objects.keys[i] = SND_bankregister(objects.banks[i].image, static_cast<uint32_t>(objects.banks[i].bytes),
                                       stream.empty() ? nullptr : stream.c_str(), 0, bankInPlace);
    if (objects.keys[i] < 0) return failStart("a bank was refused");
  }
  if (!game) AUDIO_SetMenuMusicRefresh(true);
  AUDIO_SetModuleReady(mode);
  state.streamsMode = mode;
  if (game) {
    // Multiplying before dividing keeps the integer volume from collapsing to 0. A volume of 100
    // gives 32767, and 0.35 of that is 11468; a volume of 50 gives 16383, then 5734.
    const int32_t music = std::clamp(
        FloatToInt(kMusicShare * static_cast<float>(g_Settings.sound.musicVolume * 32767 / 100)), 0, 32767);
    AUDIO_SetVariable(AudioVar::send_music_volume, music);
    // A slot that already holds a call is left alone, so no second menu loop is started over it.
    AudioCallRecord** loop = AUDIO_MenuLoopSlot();
    if (!*loop) *loop = AUDIO_StartCall(AudioFn::FESFX_MenuLoops, {static_cast<int32_t>(RAND_next() % kMenuLoops)});
  }
  PRINT_print(PRINT_GENERAL, "AUDIO_InitStreams - the %s module and %d banks are registered\n",
              game ? "game" : "front end", count);
  return true;
}

void AUDIO_ReleaseSoundObjects() {
  if (!objects.ready) return;
  // Held sounds are let go while the banks and module are still registered. The crowd and
  // lifecycle releases belong to the game mode alone, and ready falls only after everything is
  // gone.
  AUDIO_StopGrunts();
  AUDIO_ReleaseEventSlots();
  if (objects.mode == 0) {
    AUDIO_ReleaseCrowdReactions();
    AUDIO_ReleaseLifecycleSlots();
    AUDIO_ShutdownCrowd();
  }
  releaseLoaded();
  AUDIO_ClearModuleReady();
  state.streamsMode = -1;
}

void AUDIO_RegisterScriptEvents() { state.scriptEvents = AUDIO_RegisterScriptHandlers(); }
void AUDIO_UnregisterScriptEvents() {
  AUDIO_RemoveScriptHandlers();
  state.scriptEvents = false;
}
void GAMEAUDIO_StartSoundEvents() {
  state.soundEvents = true;
  AUDIO_ResetPostHook();
  AUDIO_SetEventForwarding(1);
  AUDIO_RegisterAnnouncer();
}
void GAMEAUDIO_StopSoundEvents() {
  state.soundEvents = false;
  // Forwarding goes off before the announcer is unregistered, the reverse of the start. The post
  // hook is left as it is.
  AUDIO_SetEventForwarding(0);
  AUDIO_UnregisterAnnouncer();
}
AudioObjectsState AUDIO_ObjectsState() { return state; }

bool AUDIO_IsModuleReady() { return objects.ready; }
int AUDIO_GetAudioMode() { return objects.mode; }

void AUDIO_SetModuleReady(int mode) {
  AUDIO_NamePrintChannel();
  objects.mode = mode;
  AUDIO_ClearCeremonyFlags();
  AUDIO_ResetOptions(mode == 0 ? kGameOptions : kFrontEndOptions);
  objects.ready = true;
  SND_lock();
  AUDIO_UpdateMusicLevel();
  AUDIO_UpdateVolumeVariables();
  SND_unlock();
}

// Only the flag falls; AUDIO_GetAudioMode keeps giving the last mode.
void AUDIO_ClearModuleReady() { objects.ready = false; }
