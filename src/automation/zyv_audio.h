#pragma once
// Least audio object: the song texts for the pages, "SongInfoChanged" and the
// song callback's "ShowNewSong"; no menu music, sound effects or music import yet.

#include <string>

#include "host/com/dispatch.h"

constexpr host::com::InterfaceId IID_IZYVAudio = 0x5A590002;

class CZYVAudio final : public host::com::DispatchObject {
 public:
  // A new object with one reference, registered as the process's audio
  // object when none is; null when it cannot be made.
  static CZYVAudio* Create();
  // The registered audio object, or null.
  static CZYVAudio* Registered();

  // The texts the song getters answer (copied: the song display may drop its own).
  void SetSongInfo(const char* artist, const char* title, const char* album);
  // Calls the song callback's "ShowNewSong" with "artist::album::title";
  // nothing without a callback or when it has no such function.
  void NotifySongCallback();
  // Once the front end has loaded; nothing clears it.
  void EnableSoundEffects() { soundEffects = true; }
  bool SoundEffectsEnabled() const { return soundEffects; }

  host::com::HRESULT SetQXSOSongCallback(host::com::IDispatch* callback);
  host::com::HRESULT ClearQXSOSongCallback();

 private:
  CZYVAudio();
  ~CZYVAudio() override;

  static const Member kMembers[];

  std::string artist;
  std::string title;
  std::string album;
  bool hasSong = false;
  bool soundEffects = false;
  host::com::IDispatch* songCallback = nullptr;

  friend struct AudioMembers;
};
