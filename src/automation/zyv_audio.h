#pragma once
// The front end's audio object: the pages' sound effects, the create-a-team
// screens' chants, horns and announced names, the menu music with its
// now-playing texts and the song callback, and the import of the user's own
// music ("menu tunes") on a thread of its own.

#include <cstdint>
#include <string>

#include "host/com/dispatch.h"

constexpr host::com::InterfaceId IID_IZYVAudio = 0x5A590002;

// The built-in songs, by song id from ZYVAUDIO_FIRST_SONG.
struct BuiltInSong {
  const char* artist;
  const char* title;
  const char* album;
};
constexpr int32_t ZYVAUDIO_FIRST_SONG = 254;  // also the default menu song
constexpr int ZYVAUDIO_TRACKS = 20;
// The music poll's and the import progress's period and first delay, in ticks.
constexpr int ZYVAUDIO_TASK_TICKS = 50;
// The import's notices: words of table 0.
constexpr int ZYVAUDIO_WORD_IMPORT_STARTED = 3575;
constexpr int ZYVAUDIO_WORD_IMPORT_FINISHED = 3576;
constexpr const char* ZYVAUDIO_IMPORTING = "Importing Music";

// The song of an id; null outside the table.
const BuiltInSong* ZYVAUDIO_song(int32_t id);

class CZYVAudio final : public host::com::DispatchObject {
 public:
  // A new object with one reference, registered as the process's audio
  // object when none is; null when it cannot be made.
  static CZYVAudio* Create();
  // The registered audio object, or null.
  static CZYVAudio* Registered();
  // True while a music import runs.
  static bool ImportBusy();
  // The import thread's work (the import of the "menu tunes" folder unless a
  // test installed its own; null puts it back).
  static void SetImportWork(void (*work)());

  // The texts the song getters answer (copied: the song display may drop its own).
  void SetSongInfo(const char* artist, const char* title, const char* album);
  // Calls the song callback's "ShowNewSong" with "artist::album::title";
  // nothing without a callback or when it has no such function.
  void NotifySongCallback();
  // A new song: its texts kept, "SongInfoChanged" fired, the callback told.
  void SongChanged(const char* artist, const char* title, const char* album);
  // Once the front end has loaded; nothing clears it.
  void EnableSoundEffects() { soundEffects = true; }
  bool SoundEffectsEnabled() const { return soundEffects; }

  host::com::HRESULT StartMusic();
  host::com::HRESULT StopMusic();
  host::com::HRESULT GetSongArtist(host::com::BSTR* artist);
  host::com::HRESULT GetSongTitle(host::com::BSTR* title);
  host::com::HRESULT GetSongAlbum(host::com::BSTR* album);
  host::com::HRESULT PlayCrowdChant(int32_t index);
  host::com::HRESULT PlayGoalHorn(int32_t index);
  host::com::HRESULT PlayPeriodHorn(int32_t index);
  host::com::HRESULT PlayTeamNickname(int32_t index);
  host::com::HRESULT PlayPlayerNickname(int32_t index);
  host::com::HRESULT UpdateMusicThread();
  host::com::HRESULT MusicNext();
  host::com::HRESULT MusicPrev();
  host::com::HRESULT MusicImport();
  host::com::HRESULT SetQXSOSongCallback(host::com::IDispatch* callback);
  host::com::HRESULT ClearQXSOSongCallback();

  // A sound-effect member's event: nothing while sound effects are disabled.
  void EffectEvent(int32_t id, int32_t count, int32_t argument);

  // The periodic tasks (the task list calls them; tests call them as it would).
  static int MusicPollTask(int argument, int ticksLate);
  static int ImportProgressTask(int argument, int ticksLate);
  // The play step of the music poll.
  void PlayNextTrack();

  int32_t TrackCount() const { return trackCount; }
  int32_t LastTrack() const { return lastTrack; }
  int32_t NextTrack() const { return nextTrack; }

 private:
  CZYVAudio();
  ~CZYVAudio() override;

  void RebuildTrackList();
  // The next index when last's neighbour must not repeat it.
  int32_t AvoidLast(int32_t index) const;
  void Nickname(int32_t soundEvent, int32_t soundId);

  int32_t tracks[ZYVAUDIO_TRACKS] = {};
  int32_t trackCount = 0;
  std::string artist;
  std::string title;
  std::string album;
  bool hasSong = false;
  bool soundEffects = false;
  int32_t lastTrack = -1;
  int32_t nextTrack = -1;
  host::com::IDispatch* songCallback = nullptr;
};
