/*
 * Implements the scriptable audio object of the front end: menu music, sound effects, spoken names
 * and the background music import. Script calls arrive through a member table that maps names to
 * handlers, and the handlers pass the work on to the front-end services. Music is driven by a
 * synchronous task: the start, next and previous calls pick a track and add the task, which starts
 * a stream whenever the music channel is idle. The task is a static function, so it reaches its
 * object through a registered pointer. The import runs on its own thread and shares an atomic busy
 * flag with a second polling task.
 */
#include "automation/zyv_audio.h"

#include <atomic>
#include <exception>
#include <iterator>
#include <new>
#include <vector>

#include "audio/song_info.h"
#include "automation/frontend_services.h"
#include "automation/music_import.h"
#include "automation/type_library.h"
#include "cmn/leaguelogic/custom_data_lists.h"
#include "platform/math/rand.h"
#include "platform/math/runtime_rand.h"
#include "platform/runtime/print.h"
#include "platform/runtime/synctask.h"
#include "platform/runtime/thread.h"
#include "platform/settings/settings.h"
#include "platform/text/wordapi.h"

using namespace host::com;

namespace {

// Does not own the object. The first instance constructed takes the slot and its destructor
// empties it; an instance built while the slot is taken never moves into it later.
CZYVAudio* registeredAudio = nullptr;
// Set by the front-end thread, cleared by the import thread at its end.
std::atomic<bool> importBusy{false};

// Position decides the id: entry 0 answers to ZYVAUDIO_FIRST_SONG, entry 1 would answer to the id
// after it. Reordering entries therefore changes which text belongs to which stream.
constexpr BuiltInSong kSongs[] = {
    {"The Blue Line Trio", "Face-Off Shuffle", "Centre Ice"},
};

constexpr int kMusicChannel = 1;
constexpr int kSpeechChannel = 0;
constexpr int kVolumeRampMs = 100;
// Matches the half second that StopMusic waits, computed there as half the tick rate; change the
// two together or the stream is cut before its fade ends.
constexpr int kFadeOutMs = 500;
constexpr int kStopSleepMs = 10;
constexpr int kThreadTaskRuns = 4;
constexpr int32_t kTeamNameEvent = 233;
constexpr int32_t kPlayerNameEvent = 232;

// The cast is unchecked. It holds because the member table using these handlers is handed only to
// the CZYVAudio constructor.
CZYVAudio& audioOf(DispatchObject& self) { return static_cast<CZYVAudio&>(self); }

// The event is fixed at compile time, so each instantiation is a plain function that fits a table
// entry. For example, effect<1106, 1, 1> sends event 1106 with one argument of 1, while
// effect<1065> sends 1065 with a count of 0.
template <int32_t Id, int32_t Count = 0, int32_t Argument = 0>
HRESULT effect(DispatchObject& self, uint16_t, const DispParams&, Variant*) {
  audioOf(self).EffectEvent(Id, Count, Argument);
  return S_OK;
}

// Gives a name a successful but soundless call. Dropping the handler instead would remove the name
// from the table, since there is no fallback.
HRESULT silent(DispatchObject&, uint16_t, const DispParams&, Variant*) { return S_OK; }

HRESULT playSfx(DispatchObject& self, uint16_t, const DispParams& params, Variant*) {
  int32_t id = 0;
  // A missing or unconvertible argument goes back to the caller as argInt's error, and no sound is
  // requested.
  const HRESULT read = argInt(params, 0, &id);
  if (FAILED(read)) return read;
  audioOf(self).EffectEvent(id, 0, 0);
  return S_OK;
}

const std::vector<DispatchObject::Member>& audioMembers() {
  using typelib::M;
  static const typelib::Handler kHandlers[] = {
      {"StartMusic", M, memberHandler<&CZYVAudio::StartMusic>},
      {"StopMusic", M, memberHandler<&CZYVAudio::StopMusic>},
      {"GetSongArtist", M, memberHandler<&CZYVAudio::GetSongArtist>},
      {"GetSongTitle", M, memberHandler<&CZYVAudio::GetSongTitle>},
      {"GetSongAlbum", M, memberHandler<&CZYVAudio::GetSongAlbum>},
      {"PlaySFX", M, playSfx},
      {"PlayTransitionSFX", M, silent},
      {"PlayToggleSFX", M, effect<1065>},
      {"PlayMenuHoverSFX", M, effect<1064>},
      {"PlayMenuOpenSFX", M, effect<1095>},
      {"PlayMenuCloseSFX", M, effect<1096>},
      {"PlayAcceptSFX", M, effect<1068>},
      {"PlayWarningSFX", M, effect<1071>},
      {"PlayTabSelectSFX", M, effect<1105>},
      {"PlayScrollSFX", M, effect<1070>},
      {"PlayScrollButtonSFX", M, effect<1070>},
      {"PlaySpinnerSFX", M, effect<1068>},
      {"PlayDropListOpenSFX", M, effect<1095>},
      {"PlayDropListCloseSFX", M, effect<1096>},
      {"PlayGridSelectSFX", M, effect<1094>},
      {"PlayPlayGameSFX", M, effect<1072>},
      {"PlayQXSOLoginSFX", M, effect<1102>},
      {"PlayNavRolloverSFX", M, silent},
      {"PlayLeftRightSelectSFX", M, effect<1073>},
      {"PlayMessageWaitingSFX", M, effect<1098>},
      {"PlayMessageWindowOpenSFX", M, effect<1067>},
      {"PlayMessageSentSFX", M, effect<1104>},
      {"PlayNewChatMessageSFX", M, effect<1097>},
      {"PlayNewBuddyItemSFX", M, effect<1093>},
      {"PlayDeleteBuddyItemSFX", M, effect<1100>},
      {"PlayCreatedGameSFX", M, effect<1072>},
      {"PlayJoinGameSFX", M, effect<1101>},
      {"PlayBuyCardsSFX", M, silent},
      {"PlaySellCardsSFX", M, silent},
      {"PlayFlipCardSFX", M, silent},
      {"PlayDragDropClickSFX", M, effect<1107>},
      {"PlayDragDropReleaseSFX", M, effect<1107>},
      {"PlayCancelSFX", M, effect<1074>},
      {"PlayLockOpenSFX", M, effect<1106, 1, 1>},
      {"PlayLockCloseSFX", M, effect<1106, 1, 0>},
      {"PlayPlayerTradeSFX", M, effect<1103>},
      {"PlayTypingSFX", M, effect<1069>},
      {"PlayButtonClickSFX", M, effect<1099>},
      {"PlayButtonRolloverSFX", M, silent},
      {"PlaySimGameSFX", M, effect<1099>},
      {"PlayControllerMoveSFX", M, effect<1107, 1, 0>},
      {"PlayCrowdChant", M, memberHandler<&CZYVAudio::PlayCrowdChant>},
      {"PlayGoalHorn", M, memberHandler<&CZYVAudio::PlayGoalHorn>},
      {"PlayPeriodHorn", M, memberHandler<&CZYVAudio::PlayPeriodHorn>},
      {"PlayTeamNickname", M, memberHandler<&CZYVAudio::PlayTeamNickname>},
      {"PlayPlayerNickname", M, memberHandler<&CZYVAudio::PlayPlayerNickname>},
      {"UpdateMusicThread", M, memberHandler<&CZYVAudio::UpdateMusicThread>},
      {"MusicNext", M, memberHandler<&CZYVAudio::MusicNext>},
      {"MusicPrev", M, memberHandler<&CZYVAudio::MusicPrev>},
      {"MusicImport", M, memberHandler<&CZYVAudio::MusicImport>},
      {"SetQXSOSongCallback", M, memberHandler<&CZYVAudio::SetQXSOSongCallback>},
      {"ClearQXSOSongCallback", M, memberHandler<&CZYVAudio::ClearQXSOSongCallback>},
  };
  // The constructor passes a raw pointer into this vector to the base class, so it has static
  // storage: built once, shared by all instances and never resized.
  static const std::vector<DispatchObject::Member> table =
      typelib::TYPELIB_membertable("IZYVAudio", kHandlers, nullptr);
  return table;
}

// Before the first song the result is S_OK with a null string, which differs from a known song
// whose text is empty. A null string despite a present song means the conversion failed and is
// reported as out of memory.
HRESULT songText(const std::string& text, bool present, BSTR* out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (!present) return S_OK;
  *out = AnsiToWide(text.c_str());
  return *out ? S_OK : E_OUTOFMEMORY;
}

void importMenuTunes() { MUSIC_importfolder(MUSIC_importpath()); }

// Atomic because the import thread loads it while another thread may be replacing it. The load
// happens once per import, so a replacement made after that affects the next one.
std::atomic<void (*)()> importWork{importMenuTunes};

// The flag is cleared however the work ends: a thrown failure must not stop every later import.
void importThread() {
  try {
    importWork.load()();
  } catch (const std::exception& failure) {
    PRINT_print(PRINT_GENERAL, "CZYVAudio::MusicImport - the import stopped: %s\n", failure.what());
  }
  // Must stay the last step: ImportProgressTask takes a cleared flag as the end of the work, and
  // MusicImport then accepts a new import.
  importBusy = false;
}

}  // namespace

const BuiltInSong* ZYVAUDIO_song(int32_t id) {
  // Widened to 64 bits so that a very low id cannot overflow the subtraction; it gives a negative
  // index and thus null.
  const int64_t index = int64_t{id} - ZYVAUDIO_FIRST_SONG;
  if (index < 0 || index >= static_cast<int64_t>(std::size(kSongs))) return nullptr;
  return &kSongs[index];
}

CZYVAudio::CZYVAudio() : DispatchObject(IID_IZYVAudio, audioMembers().data(), audioMembers().size()) {
  RebuildTrackList();
  if (!registeredAudio) registeredAudio = this;
}

CZYVAudio::~CZYVAudio() {
  // Only the registered instance stops the music, so destroying another one leaves playback alone.
  // The stop comes before the pointer is cleared because it also removes the poll task that relies
  // on it.
  if (registeredAudio == this) {
    StopMusic();
    registeredAudio = nullptr;
  }
  ClearQXSOSongCallback();
}

CZYVAudio* CZYVAudio::Create() { return new (std::nothrow) CZYVAudio(); }

CZYVAudio* CZYVAudio::Registered() { return registeredAudio; }

bool CZYVAudio::ImportBusy() { return importBusy; }

void CZYVAudio::SetImportWork(void (*work)()) { importWork = work ? work : importMenuTunes; }

void CZYVAudio::SetSongInfo(const char* newArtist, const char* newTitle, const char* newAlbum) {
  // Null texts become empty strings; hasSong, not the text, records that a song is known.
  artist = newArtist ? newArtist : "";
  title = newTitle ? newTitle : "";
  album = newAlbum ? newAlbum : "";
  hasSong = true;
}

void CZYVAudio::SongChanged(const char* newArtist, const char* newTitle, const char* newAlbum) {
  // The fields are stored before anyone is told, so a script that handles the event by calling
  // GetSongTitle already reads the new title.
  SetSongInfo(newArtist, newTitle, newAlbum);
  FRONTEND_services().FireEvent("SongInfoChanged");
  NotifySongCallback();
}

void CZYVAudio::NotifySongCallback() {
  if (!songCallback) return;
  DISPID id = DISPID_UNKNOWN;
  // A callback object without a ShowNewSong member is skipped silently.
  if (FAILED(dispatchIdOf(songCallback, "ShowNewSong", LOCALE_USER_DEFAULT, &id))) return;
  // The album comes before the title: artist A, album B and title T are sent as "A::B::T".
  BSTR text = AnsiToWide((artist + "::" + album + "::" + title).c_str());
  if (!text) return;
  Variant argument = variantText(text);
  DispParams params = {&argument, 1};
  // The script may replace or clear the callback from inside the call, which releases the stored
  // reference. The local pointer with its own reference keeps the object alive until Invoke
  // returns.
  IDispatch* callback = songCallback;
  callback->AddRef();
  callback->Invoke(id, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &params, nullptr);
  callback->Release();
  SysFreeString(text);
}

// The list holds one track or none, depending on whether a menu tune is set. Callers must check
// trackCount before using it as a divisor.
void CZYVAudio::RebuildTrackList() {
  for (int32_t& track : tracks) track = 0;
  trackCount = 0;
  if (g_Settings.sound.menuTune[0] != 0) {
    tracks[0] = ZYVAUDIO_FIRST_SONG;
    trackCount = 1;
  }
}

int32_t CZYVAudio::AvoidLast(int32_t index) const {
  // Steps to the following track, wrapping at the end, when the pick would repeat the last one.
  // With a single track, index 0 after track 0 gives (0 + 1) % 1 = 0, so that track simply
  // repeats.
  return index == lastTrack ? (lastTrack + 1) % trackCount : index;
}

HRESULT CZYVAudio::StartMusic() {
  RebuildTrackList();
  if (trackCount > 0) {
    // This draw is discarded and the next one used; removing it would shift the sequence and
    // change the picks.
    RAND_next();
    const uint32_t kept = RAND_next();
    // The remainder is taken unsigned, so a large draw cannot produce a negative index.
    nextTrack = AvoidLast(static_cast<int32_t>(kept % static_cast<uint32_t>(trackCount)));
  }
  SYNCTASK_add(MusicPollTask, ZYVAUDIO_TASK_TICKS, ZYVAUDIO_TASK_TICKS);
  return S_OK;
}

HRESULT CZYVAudio::StopMusic() {
  FrontEndServices& services = FRONTEND_services();
  services.SetStreamVolume(kMusicChannel, 0, kFadeOutMs);
  // Half a second of the tick for the fade; a stopped timer has no time to wait for.
  const uint32_t start = services.Ticks();
  const int rate = services.TickRate();
  // The unsigned difference stays correct when the tick counter wraps. At 1000 ticks a second the
  // loop lasts 500 ticks, running the synchronous tasks meanwhile so they are not held up by the
  // fade.
  while (rate > 0 && services.Ticks() - start < static_cast<uint32_t>(rate / 2)) {
    SYNCTASK_run(0);
    services.Sleep(kStopSleepMs);
  }
  services.StopStream(kMusicChannel);
  SYNCTASK_remove(MusicPollTask);
  return S_OK;
}

HRESULT CZYVAudio::GetSongArtist(BSTR* out) { return songText(artist, hasSong, out); }
HRESULT CZYVAudio::GetSongTitle(BSTR* out) { return songText(title, hasSong, out); }
HRESULT CZYVAudio::GetSongAlbum(BSTR* out) { return songText(album, hasSong, out); }

void CZYVAudio::EffectEvent(int32_t id, int32_t count, int32_t argument) {
  if (!soundEffects) return;
  // Passes the address of a by-value parameter, valid only until this call returns.
  FRONTEND_services().Event(id, count, &argument);
}

HRESULT CZYVAudio::PlayCrowdChant(int32_t index) {
  EffectEvent(1109, 1, CustomData_GetChantSound(index));
  return S_OK;
}

HRESULT CZYVAudio::PlayGoalHorn(int32_t index) {
  EffectEvent(1118, 1, CustomData_GetGoalHornSound(index));
  return S_OK;
}

HRESULT CZYVAudio::PlayPeriodHorn(int32_t index) {
  EffectEvent(1119, 1, CustomData_GetPeriodHornSound(index));
  return S_OK;
}

void CZYVAudio::Nickname(int32_t soundEvent, int32_t soundId) {
  if (!soundEffects) return;
  FrontEndServices& services = FRONTEND_services();
  // Ends speech still playing on the channel, so a new name replaces the previous one instead of
  // queueing behind it.
  services.StopStream(kSpeechChannel);
  const int32_t arguments[2] = {soundId, 1};
  services.PostSoundEvent(soundEvent, 2, arguments);
  services.ServiceSoundEvents();
}

HRESULT CZYVAudio::PlayTeamNickname(int32_t index) {
  Nickname(kTeamNameEvent, CustomData_GetCitySound(index));
  return S_OK;
}

HRESULT CZYVAudio::PlayPlayerNickname(int32_t index) {
  Nickname(kPlayerNameEvent, CustomData_GetPrefabNameSound(index));
  return S_OK;
}

HRESULT CZYVAudio::UpdateMusicThread() {
  // Runs the tasks on the calling thread, several passes per call; no thread is created here.
  for (int run = 0; run < kThreadTaskRuns; ++run) SYNCTASK_run(0);
  return S_OK;
}

HRESULT CZYVAudio::MusicNext() {
  RebuildTrackList();
  // Chosen before StopMusic, which takes the poll task out of the list; the task has to be added
  // again afterwards for the choice to be played.
  if (trackCount > 0) nextTrack = (lastTrack + 1) % trackCount;
  StopMusic();
  SYNCTASK_add(MusicPollTask, ZYVAUDIO_TASK_TICKS, ZYVAUDIO_TASK_TICKS);
  return S_OK;
}

HRESULT CZYVAudio::MusicPrev() {
  RebuildTrackList();
  // Adding trackCount keeps the sum from going negative at the first track: with lastTrack 0 and
  // one track, (0 + 1 - 1) % 1 = 0.
  if (trackCount > 0) nextTrack = (lastTrack + trackCount - 1) % trackCount;
  StopMusic();
  SYNCTASK_add(MusicPollTask, ZYVAUDIO_TASK_TICKS, ZYVAUDIO_TASK_TICKS);
  return S_OK;
}

void CZYVAudio::PlayNextTrack() {
  if (trackCount <= 0) return;
  FrontEndServices& services = FRONTEND_services();
  // A track set by StartMusic, MusicNext or MusicPrev is used as it is. Otherwise nextTrack is -1,
  // or lies beyond a list that has since shrunk, and a random track is drawn.
  if (nextTrack < 0 || nextTrack >= trackCount) {
    RUNTIME_srand(services.Ticks());
    nextTrack = AvoidLast(RUNTIME_rand() % trackCount);
  }
  const int32_t id = tracks[nextTrack];
  if (const BuiltInSong* song = ZYVAUDIO_song(id)) CSongInfo::Update(song->artist, song->title, song->album);
  services.PlayStreamById(kMusicChannel, id, 0);
  // Comes after the song's own update so that the importing notice replaces it while an import
  // runs.
  if (importBusy) CSongInfo::Update(ZYVAUDIO_IMPORTING, "", "");
  const int32_t volume = g_Settings.sound.musicVolume;
  // StopMusic leaves the channel faded to zero, so the volume is raised again for each stream. A
  // volume setting of 0 sends no request.
  if (volume > 0) services.SetStreamVolume(kMusicChannel, volume, kVolumeRampMs);
  lastTrack = nextTrack;
  // Uses up the choice, so the next idle poll draws at random unless a script picks a track first.
  nextTrack = -1;
}

int CZYVAudio::MusicPollTask(int, int) {
  if (!registeredAudio) return 0;
  SndStreamStatus status{};
  // A channel the game audio cannot answer for (audio off) is not idle.
  if (FRONTEND_services().GetStreamInfo(kMusicChannel, &status) == 0 && status.activeRequests == 0)
    registeredAudio->PlayNextTrack();
  return 0;
}

HRESULT CZYVAudio::MusicImport() {
  bool idle = false;
  // Test and set are one atomic step, so of two overlapping calls only one starts an import; the
  // other returns S_OK without doing anything.
  if (!importBusy.compare_exchange_strong(idle, true)) return S_OK;
  // The flag is already set here, so the task cannot announce the end before the thread has
  // started.
  SYNCTASK_add(ImportProgressTask, ZYVAUDIO_TASK_TICKS, ZYVAUDIO_TASK_TICKS);
  CSongInfo::Update(WORDAPI_text(0, ZYVAUDIO_WORD_IMPORT_STARTED), "", "");
  PlatformThread thread{};
  if (!THREAD_start(&thread, importThread, 0, 0, THREAD_NORMAL)) {
    // The flag stays set: further imports are ignored for the rest of the run.
    PRINT_print(PRINT_GENERAL, "CZYVAudio::MusicImport - no import thread\n");
    return S_OK;
  }
  // Nothing joins the thread; its end is noticed only through importBusy.
  THREAD_close(&thread);
  return S_OK;
}

int CZYVAudio::ImportProgressTask(int, int) {
  if (importBusy) return 0;
  CSongInfo::Update(WORDAPI_text(0, ZYVAUDIO_WORD_IMPORT_FINISHED), "", "");
  // The task removes itself, so the finished text is announced once per import.
  SYNCTASK_remove(ImportProgressTask);
  return 0;
}

HRESULT CZYVAudio::SetQXSOSongCallback(IDispatch* callback) {
  // The new reference is taken before the old one is released, so passing the object already
  // stored cannot destroy it in between. A null callback just drops the stored one.
  if (callback) callback->AddRef();
  if (songCallback) songCallback->Release();
  songCallback = callback;
  return S_OK;
}

HRESULT CZYVAudio::ClearQXSOSongCallback() { return SetQXSOSongCallback(nullptr); }
