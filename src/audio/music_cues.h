#pragma once
// Music cues: short songs ("ditties") on stream channel 2 at moments of the
// match, from the built-in archive "DITTIES.VIV" listed by "DITTIES.DAT" and
// from the user's imported ".asf" files in folders named after the 45
// categories; a song is not repeated until its list is used up; follow-up
// general songs after a cue; "DITTIES.NFO" texts shown through CSongInfo.
//
// "DITTIES.DAT": little-endian words: unused, category count (45), the 45
// entry counts, then every category's entries (byte positions in the archive).
// "DITTIES.NFO": unused word, entry count, entries of 196 bytes: key (the
// song's position), group, title and album of 64 bytes each.

#include <cstdint>

constexpr int MUSIC_CATEGORIES = 45;
constexpr int MUSIC_NFO_ENTRY_BYTES = 196;
constexpr int MUSIC_IMPORT_PATH_BYTES = 1040;

// Scans the imported songs, loads the two files, builds the tables (the
// match's sound start); AUDIO_FreeMusicTables clears everything.
void AUDIO_InitMusicTables();
void AUDIO_FreeMusicTables();
// The tables from images in memory (archiveBytes: the archive's size, that
// every position must fall inside); false, tables unloaded, on any fault.
bool AUDIO_LoadMusicTables(const uint8_t* dat, uint32_t datBytes, const uint8_t* nfo, uint32_t nfoBytes,
                           uint32_t archiveBytes);
bool AUDIO_MusicTablesLoaded();
// The imported-song scan of the user folder's "ditties" sub-folders.
void AUDIO_ImportDitties();
int32_t AUDIO_ImportedCount(int category);
// The 30 club codes of the league (sorted here) naming the club categories' folders.
void AUDIO_SetDittyClubCodes(const char* const* codes, int count);
// The folder name of a category ("" or null for none).
const char* AUDIO_DittyFolder(int category);

bool AUDIO_StartStreamCue(int32_t cue);
void AUDIO_UpdateStreamCue();
void AUDIO_FadeOutSecondStream(int32_t rampMs);
bool AUDIO_GetCrowdCueFlag();
bool AUDIO_GetTrophyCueFlag();
bool AUDIO_GetPresentationCueFlag();
bool AUDIO_IsStreamCueActive();
bool AUDIO_ShowSongInfo(uint32_t key);

// The stream calls the cues make (the stream channels unless a test installs
// its own; null puts them back).
struct MusicStreamCalls {
  int (*play)(int channel, const char* path, uint32_t offset);
  int (*setVolume)(int channel, int volume, int rampMs);
  int (*stop)(int channel);
  bool (*playing)(int channel);
  bool (*stopped)(int channel);
};
void AUDIO_SetMusicStreamCalls(const MusicStreamCalls* calls);

// The ceremony script events (event 12 of the match's event callbacks, owner key 3039).
constexpr int32_t MUSIC_CEREMONY_KEY = 3039;
void AUDIO_CeremonyEvent(int32_t event, int32_t argument);
