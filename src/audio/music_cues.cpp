/*
 * Plays songs on the music channel by cue number, from the archive of built-in songs or from the
 * user's imported files. Loading must come first, as AUDIO_StartStreamCue refuses cues without the
 * tables. Cues other than 1, 31 and 43 try an imported song before the archive. A started cue can
 * leave the active flag set, and AUDIO_UpdateStreamCue then follows the ended song with up to
 * three general ones. Ceremony events arrive through a keyed handler and post their own sounds and
 * song texts.
 */
#include "audio/music_cues.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "audio/audio_event.h"
#include "audio/audio_params.h"
#include "audio/audio_ticks.h"
#include "audio/game_audio.h"
#include "audio/song_info.h"
#include "audio/stream_channels.h"
#include "cmn/ai/events/game_events.h"
#include "cmn/ai/flow/game_flow.h"
#include "cmn/ai/flow/stoppage.h"
#include "cmn/ai/game_setup.h"
#include "platform/events/event_dispatcher.h"
#include "platform/files/file_find.h"
#include "platform/files/fileapi.h"
#include "platform/files/fileloc.h"
#include "platform/math/rand.h"
#include "platform/math/runtime_rand.h"
#include "platform/memory/heap.h"
#include "platform/memory/memory.h"
#include "platform/runtime/byte_cursor.h"
#include "platform/runtime/print.h"
#include "platform/runtime/synctask.h"
#include "platform/settings/settings.h"

namespace {

constexpr int kArchiveRow = 266;  // "DITTIES.VIV"
constexpr int kListRow = 267;     // "DITTIES.DAT"
constexpr int kTextRow = 268;     // "DITTIES.NFO"
constexpr int kMusicChannel = 2;
constexpr int kSpeechChannel = 1;
constexpr int kGeneral = 18;
constexpr int kTeamSongs = 1;
constexpr int kCrowdCue = 15;
constexpr int kMostFollowUps = 3;
constexpr int kTextBytes = 64;
constexpr int kVolumeRampMs = 200;
constexpr int kUserFolder = 3;
constexpr int kCeremonyEvent = 12;

struct Imported {
  std::string path;
  bool used = false;
};

// For each category, lists holds archive positions and used holds a mark at the same index, so the
// two must keep the same length. The two call records are held sounds and need releasing before
// this is reset.
struct Tables {
  bool loaded = false;
  bool active = false;
  int followUps = 0;
  bool crowdCue = false, trophyCue = false, presentationCue = false;
  std::vector<uint32_t> lists[MUSIC_CATEGORIES];
  std::vector<uint8_t> used[MUSIC_CATEGORIES];
  std::vector<Imported> imported[MUSIC_CATEGORIES];
  std::vector<uint8_t> texts;  // the NFO entries, checked
  AudioCallRecord* breakaway = nullptr;
  AudioCallRecord* intro = nullptr;
};
Tables tables;

const MusicStreamCalls kChannelCalls{AUDIO_PlayStreamFile, AUDIO_SetStreamVolume, AUDIO_StopStream,
                                     AUDIO_IsStreamPlaying, AUDIO_IsStreamStopped};
// Stream calls in this file go through this pointer, so AUDIO_SetMusicStreamCalls can replace
// them; null puts the channel calls back.
const MusicStreamCalls* streams = &kChannelCalls;

// Folder names by category; the club categories take the league's codes.
const char* const kFixedFolders[MUSIC_CATEGORIES] = {
    nullptr, "",      nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, "CUP_PRESENTATION",
    nullptr, nullptr, nullptr, "END_OF_PERIOD", "FIGHT", nullptr, "GOAL_AWAY", "GENERIC", "GOAL_HOME", nullptr,
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, "PEN_AWAY", nullptr, "PEN_HOME", nullptr, nullptr,
    "PLAYOFF_SERIES_WIN", "PUCK_OVER", nullptr, nullptr, nullptr, "", nullptr, "TIME_RUNNING_OUT", nullptr, nullptr,
    nullptr, nullptr};
// The categories that take a club code, in the order the sorted codes fill them. Categories 43 and
// 44 are in neither table and so have no folder.
constexpr int kClubCategories[] = {0,  2,  3,  4,  5,  6,  7,  8,  9,  11, 12, 13, 16, 20, 21,
                                   22, 23, 24, 25, 26, 27, 29, 31, 32, 35, 36, 37, 39, 41, 42};
std::string clubFolders[MUSIC_CATEGORIES];

bool decidedGameOver() {
  return (GAMEFLOW_IsModeDecided1() || GAMEFLOW_IsModeDecided2() || GAMEFLOW_IsModeDecided3()) &&
         GAMEFLOW_GetPeriodEndOutcome(0) == 0;
}

// A setting of 100 gives 35.
int musicVolume() { return static_cast<int>(0.35 * g_Settings.sound.musicVolume); }
bool wide() { return g_Settings.sound.speakerMode > 1; }

// The built-in choice: a position in the archive, or -1.
int64_t builtInChoice(int category) {
  // An empty category borrows the general list together with its marks. If that is empty too, the
  // answer is -1.
  if (tables.lists[category].empty()) category = kGeneral;
  std::vector<uint32_t>& list = tables.lists[category];
  if (list.empty()) return -1;
  std::vector<uint8_t>& used = tables.used[category];
  const size_t count = list.size();
  const size_t start = static_cast<size_t>(RUNTIME_rand()) % count;
  size_t at = start;
  // Walks on from a random start to the first unplayed song. Coming back to the start means the
  // whole list is used: the marks are cleared and the start song is taken. With four songs played
  // and start 2, it looks at 2, 3, 0 and 1, clears, and plays 2.
  while (used[at]) {
    at = (at + 1) % count;
    if (at == start) {
      std::fill(used.begin(), used.end(), 0);
      break;
    }
  }
  used[at] = 1;
  return list[at];
}

// The imported choice: a path, or empty.
std::string importedChoice(int category) {
  const int setting = g_Settings.sound.ditties;
  if (setting == 0) return {};
  for (;;) {
    // Setting 2 mixes both sources: six draws in ten leave the choice to the archive. The draw is
    // repeated after falling back to the general category, so a cue with no songs of its own gets
    // an imported one about 16 times in 100.
    if (setting == 2 && RAND_next() % 10 < 6) return {};
    std::vector<Imported>& songs = tables.imported[category];
    if (!songs.empty()) {
      const size_t start = RAND_next() % songs.size();
      // The first pass looks for an unplayed song. If there is none, the marks are cleared and the
      // second pass takes the one at the random start.
      for (int pass = 0; pass < 2; ++pass) {
        for (size_t step = 0; step < songs.size(); ++step) {
          Imported& song = songs[(start + step) % songs.size()];
          if (!song.used) {
            song.used = true;
            return song.path;
          }
        }
        for (Imported& song : songs) song.used = false;
      }
      return {};
    }
    // These categories do not borrow general songs. Having kGeneral among them also ends the loop
    // when that category is empty.
    if (category == 10 || category == 17 || category == kGeneral || category == 19) return {};
    category = kGeneral;
  }
}

std::string archivePath() {
  std::string path;
  FILELOC_rowpath(&path, kArchiveRow);
  return path;
}

void startImported(const std::string& path, bool crowd) {
  // The crowd cue follows the crowd setting at 1.27 times its value, other cues the music setting
  // at 0.35 times.
  const int base = crowd ? static_cast<int>(1.27 * g_Settings.sound.crowdVolume) : musicVolume();
  streams->play(kMusicChannel, path.c_str(), 0);
  streams->setVolume(kMusicChannel, AUDIO_DuckVolume(base, 2, wide()), kVolumeRampMs);
  tables.crowdCue = crowd;
  PRINT_print(PRINT_AUDIO, "AUDIO_StartStreamCue - imported \"%s\" frame %u\n", path.c_str(), AUDIO_OutputFrame());
}

// Steps 8 to 10 of a cue's start: the song from the archive at its volume, its texts shown.
bool startBuiltIn(int cue) {
  const int64_t position = builtInChoice(cue);
  if (position < 0) return false;
  streams->play(kMusicChannel, archivePath().c_str(), static_cast<uint32_t>(position));
  int volume = 0;
  if (cue == kCrowdCue) {
    // The crowd cue uses ducking kind 1, a cut of 45 percent, where music uses kind 2 with 40. A
    // base of 35 becomes 20 here and 21 for music while ducked.
    volume = AUDIO_DuckVolume(static_cast<int>(0.35 * g_Settings.sound.crowdVolume), 1, wide());
    tables.crowdCue = true;
  } else {
    volume = AUDIO_DuckVolume(musicVolume(), 2, wide());
    tables.crowdCue = false;
  }
  streams->setVolume(kMusicChannel, volume, kVolumeRampMs);
  PRINT_print(PRINT_AUDIO, "AUDIO_StartStreamCue - cue %d song at %lld frame %u\n", cue,
              static_cast<long long>(position), AUDIO_OutputFrame());
  // A song started at volume 0 shows no texts.
  if (volume > 0) AUDIO_ShowSongInfo(static_cast<uint32_t>(position));
  return true;
}

void setCueFlags(int cue) {
  // Cue 10 leaves the flag as it was, so it does not itself ask for follow-up songs.
  if (cue != 10) tables.active = true;
  tables.trophyCue = cue == 43;
  tables.presentationCue = cue == 31;
}

int fadeStop(int, int) {
  streams->stop(kMusicChannel);
  // Removes itself, so the periodic task stops the channel just once.
  SYNCTASK_remove(fadeStop);
  return 0;
}

int cheerOnce(int, int) {
  AUDIO_Event(29, 0);
  AUDIO_Event(166, 0);
  // One run is enough; staying registered would repeat the two crowd sounds every 15 ticks.
  SYNCTASK_remove(cheerOnce);
  return 0;
}

void ceremonyHandler(EVArg, EVArg, EVArg event, EVArg argument) {
  AUDIO_CeremonyEvent(static_cast<int32_t>(event), static_cast<int32_t>(argument));
}

void copyText(char (&out)[kTextBytes], const uint8_t* text) {
  // Copies 63 bytes whatever they hold and ends the text itself, so a field that fills its 64
  // bytes still gives a terminated string.
  std::memcpy(out, text, kTextBytes - 1);
  out[kTextBytes - 1] = 0;
}

}  // namespace

const char* AUDIO_DittyFolder(int category) {
  if (category < 0 || category >= MUSIC_CATEGORIES) return nullptr;
  if (kFixedFolders[category]) return kFixedFolders[category];
  return clubFolders[category].empty() ? nullptr : clubFolders[category].c_str();
}

// Sorts the codes and deals them out over kClubCategories, so the order given does not matter:
// \"BBB\" and \"AAA\" put AAA in category 0 and BBB in category 2. Null codes are skipped and
// those beyond the 30 places dropped. It has to run before AUDIO_ImportDitties, which asks for the
// folders.
void AUDIO_SetDittyClubCodes(const char* const* codes, int count) {
  std::vector<std::string> sorted;
  for (int i = 0; i < count; ++i)
    if (codes[i]) sorted.emplace_back(codes[i]);
  std::sort(sorted.begin(), sorted.end());
  for (std::string& folder : clubFolders) folder.clear();
  for (size_t i = 0; i < sorted.size() && i < std::size(kClubCategories); ++i) clubFolders[kClubCategories[i]] = sorted[i];
}

void AUDIO_ImportDitties() {
  const std::string base = FILELOC_makepath(kUserFolder, false) + "ditties/";
  for (int category = 0; category < MUSIC_CATEGORIES; ++category) {
    tables.imported[category].clear();
    const char* folder = AUDIO_DittyFolder(category);
    // An empty name counts as no folder; with it the search would run in the base folder itself.
    if (!folder || !*folder) continue;
    const std::string directory = base + folder + "/";
    FileFindRecord found{};
    for (bool more = FILE_findfirst((directory + "*.asf").c_str(), &found); more; more = FILE_findnext(&found)) {
      if (found.attributes & FILE_ATTR_DIRECTORY) continue;
      std::string path = directory + found.name;
      // A path must stay below the limit, which leaves room for a terminator; longer ones are left
      // out.
      if (path.size() >= MUSIC_IMPORT_PATH_BYTES) continue;
      tables.imported[category].push_back(Imported{std::move(path), false});
    }
    FILE_findclose(&found);
  }
}

int32_t AUDIO_ImportedCount(int category) {
  return category >= 0 && category < MUSIC_CATEGORIES ? static_cast<int32_t>(tables.imported[category].size()) : 0;
}

// Reads two small tables: DAT holds a skipped word, the category count, one count per category and
// then the positions in category order. The song lists are kept whole or not at all, while faulty
// song texts only cost the texts. Everything kept is copied, so the caller may free both buffers.
bool AUDIO_LoadMusicTables(const uint8_t* dat, uint32_t datBytes, const uint8_t* nfo, uint32_t nfoBytes,
                           uint32_t archiveBytes) {
  for (int c = 0; c < MUSIC_CATEGORIES; ++c) {
    tables.lists[c].clear();
    tables.used[c].clear();
  }
  tables.texts.clear();
  tables.loaded = false;
  tables.active = false;
  ByteCursor list(dat, datBytes);
  list.le32();
  if (list.le32() != MUSIC_CATEGORIES || !list.ok()) {
    PRINT_print(PRINT_GENERAL, "AUDIO_InitMusicTables - \"DITTIES.DAT\" does not list 45 categories\n");
    return false;
  }
  uint32_t counts[MUSIC_CATEGORIES];
  for (uint32_t& count : counts) count = list.le32();
  for (int c = 0; c < MUSIC_CATEGORIES && list.ok(); ++c) {
    // Tests the count against the bytes left before reading: 40 bytes allow at most 10 positions.
    if (counts[c] > list.remaining() / 4) list.fail();
    for (uint32_t i = 0; i < counts[c] && list.ok(); ++i) {
      const uint32_t position = list.le32();
      if (position >= archiveBytes) {
        PRINT_print(PRINT_GENERAL, "AUDIO_InitMusicTables - category %d entry %u lies past the archive\n", c, i);
        list.fail();
      }
      // A refused position is still added here, but the failed cursor ends both loops and the
      // lists are cleared below.
      tables.lists[c].push_back(position);
    }
  }
  if (!list.ok()) {
    PRINT_print(PRINT_GENERAL, "AUDIO_InitMusicTables - \"DITTIES.DAT\" is cut short or names positions past the archive\n");
    for (int c = 0; c < MUSIC_CATEGORIES; ++c) tables.lists[c].clear();
    return false;
  }
  // Gives the marks the length of their lists, which builtInChoice relies on when it uses one
  // index for both.
  for (int c = 0; c < MUSIC_CATEGORIES; ++c) tables.used[c].assign(tables.lists[c].size(), 0);
  ByteCursor text(nfo, nfoBytes);
  text.le32();
  const uint32_t entries = text.le32();
  // Dividing the bytes left, not multiplying the entry count, keeps a huge count from overflowing
  // and passing the test. The 8 below skips the two words just read.
  if (text.ok() && entries <= text.remaining() / MUSIC_NFO_ENTRY_BYTES)
    tables.texts.assign(nfo + 8, nfo + 8 + static_cast<size_t>(entries) * MUSIC_NFO_ENTRY_BYTES);
  else if (nfo)
    PRINT_print(PRINT_GENERAL, "AUDIO_InitMusicTables - \"DITTIES.NFO\" is cut short: no song texts\n");
  tables.loaded = true;
  return true;
}

void AUDIO_InitMusicTables() {
  AUDIO_ImportDitties();
  std::string datPath, nfoPath;
  FILELOC_rowpath(&datPath, kListRow);
  FILELOC_rowpath(&nfoPath, kTextRow);
  int32_t datBytes = 0, nfoBytes = 0;
  void* dat = datPath.empty() ? nullptr : FILELOC_loadpacklen(datPath.c_str(), 0, &datBytes);
  void* nfo = nfoPath.empty() ? nullptr : FILELOC_loadpacklen(nfoPath.c_str(), 0, &nfoBytes);
  const int32_t archiveBytes = FILE_sizequiet(archivePath().c_str());
  // A missing file goes in as null with length 0, and a missing archive as size 0, which refuses
  // any position in the lists.
  AUDIO_LoadMusicTables(static_cast<const uint8_t*>(dat), dat ? static_cast<uint32_t>(datBytes) : 0,
                        static_cast<const uint8_t*>(nfo), nfo ? static_cast<uint32_t>(nfoBytes) : 0,
                        archiveBytes > 0 ? static_cast<uint32_t>(archiveBytes) : 0);
  if (dat) MEM_free(dat);
  if (nfo) MEM_free(nfo);
  // Set even when the tables did not load, since the ceremony sounds do not need them.
  EVAddKeyedHandler(MUSIC_CEREMONY_KEY, kCeremonyEvent, ceremonyHandler);
}

void AUDIO_FreeMusicTables() {
  // The handler goes first, so that no ceremony event starts a held sound during the release. The
  // held calls must be released before the reset, which would lose their pointers.
  EVAddKeyedHandler(MUSIC_CEREMONY_KEY, kCeremonyEvent, nullptr);
  AUDIO_ReleaseHeld(&tables.breakaway);
  AUDIO_ReleaseHeld(&tables.intro);
  tables = Tables{};
}

bool AUDIO_MusicTablesLoaded() { return tables.loaded; }

bool AUDIO_StartStreamCue(int32_t cue) {
  PRINT_print(PRINT_AUDIO, "AUDIO_StartStreamCue - cue %d frame %u\n", cue, AUDIO_OutputFrame());
  if (!tables.loaded || cue < 0 || cue >= MUSIC_CATEGORIES) return false;
  // Once the game is decided only cues 31 and 43 may start.
  if (decidedGameOver() && cue != 31 && cue != 43) return false;
  // Speech blocks the music, except for cue 19, which stops the speech and goes on.
  if (streams->playing(kSpeechChannel)) {
    if (cue != 19) return false;
    streams->stop(kSpeechChannel);
  } else if (cue == kTeamSongs) {
    // For this cue the list is indexed by team id and not drawn at random, so the id is checked
    // against its length. It returns without setting the active flag, so it asks for no follow-up
    // songs.
    const int32_t team = g_GameSetup.data.teams[0].teamId;
    if (team < 0 || static_cast<size_t>(team) >= tables.lists[kTeamSongs].size()) return false;
    streams->play(kMusicChannel, archivePath().c_str(), tables.lists[kTeamSongs][static_cast<size_t>(team)]);
    streams->setVolume(kMusicChannel, AUDIO_DuckVolume(musicVolume(), 2, wide()), kVolumeRampMs);
    tables.crowdCue = false;
    PRINT_print(PRINT_AUDIO, "AUDIO_StartStreamCue - team song %d frame %u\n", team, AUDIO_OutputFrame());
    return true;
  }
  if (cue != 31 && cue != 43) {
    const std::string path = importedChoice(cue);
    if (!path.empty()) {
      startImported(path, cue == kCrowdCue);
      setCueFlags(cue);
      return true;
    }
  }
  // Cue 17 has imported songs only and does not go on to the archive.
  if (cue == 17) return false;
  // Setting 1 keeps to imported songs; cue 10 alone may still use the archive.
  if (g_Settings.sound.ditties == 1 && cue != 10) return false;
  int category = cue;
  const bool keeps = cue == 10 || cue == kCrowdCue || cue == kGeneral || cue == 19 || cue == 31 || cue == 43;
  // One time in four a cue outside the kept ones plays a general song for variety in place of its
  // own category.
  if (!keeps && RUNTIME_rand() % 4 == 0) category = kGeneral;
  if (!startBuiltIn(category)) return false;
  // Takes the cue asked for, not the category that was drawn.
  setCueFlags(cue);
  return true;
}

void AUDIO_UpdateStreamCue() {
  if (!tables.active || !tables.loaded) {
    tables.followUps = 0;
    return;
  }
  // Nothing is counted or started until the current song has stopped.
  if (!streams->stopped(kMusicChannel)) return;
  // A decided game or running speech holds back the new song, but the count below still goes up.
  if (!decidedGameOver() && !streams->playing(kSpeechChannel)) {
    const std::string path = importedChoice(kGeneral);
    if (!path.empty()) {
      startImported(path, false);
    } else if (g_Settings.sound.ditties != 1 && startBuiltIn(kGeneral)) {
      tables.active = true;
      tables.trophyCue = tables.presentationCue = false;
    }
  }
  // On the third ended song the last follow-up may have just started; clearing the flag lets it
  // play out with nothing after it.
  if (++tables.followUps >= kMostFollowUps) {
    tables.active = false;
    tables.followUps = 0;
  }
}

void AUDIO_FadeOutSecondStream(int32_t rampMs) {
  if (!streams->playing(kMusicChannel)) return;
  streams->setVolume(kMusicChannel, 0, rampMs);
  // Converts the ramp to ticks at 16 ms each, so 1000 ms stops the channel after 62 ticks. A
  // negative ramp gives 0.
  const int ticks = std::max(rampMs / 16, 0);
  SYNCTASK_add(fadeStop, ticks, ticks);
  // Without this the stopped channel would look like an ended song to AUDIO_UpdateStreamCue, which
  // would start another.
  tables.active = false;
  PRINT_print(PRINT_AUDIO, "AUDIO_FadeOutSecondStream - over %d ms, stopped in %d ticks, frame %u\n", rampMs, ticks,
              AUDIO_OutputFrame());
}

void AUDIO_SetMusicStreamCalls(const MusicStreamCalls* calls) { streams = calls ? calls : &kChannelCalls; }

bool AUDIO_GetCrowdCueFlag() { return tables.crowdCue; }
bool AUDIO_GetTrophyCueFlag() { return tables.trophyCue; }
bool AUDIO_GetPresentationCueFlag() { return tables.presentationCue; }
bool AUDIO_IsStreamCueActive() { return tables.active; }

// The key is the song's archive position. An entry holds it in its first four bytes, followed by
// three 64-byte texts at offsets 4, 68 and 132. The first match is shown; false means there is no
// text for the song.
bool AUDIO_ShowSongInfo(uint32_t key) {
  const size_t entries = tables.texts.size() / MUSIC_NFO_ENTRY_BYTES;
  for (size_t i = 0; i < entries; ++i) {
    const uint8_t* entry = tables.texts.data() + i * MUSIC_NFO_ENTRY_BYTES;
    if (GetLE32(entry) != key) continue;
    char group[kTextBytes], song[kTextBytes], album[kTextBytes];
    copyText(group, entry + 4);
    copyText(song, entry + 4 + kTextBytes);
    copyText(album, entry + 4 + 2 * kTextBytes);
    CSongInfo::Update(group, song, album);
    return true;
  }
  return false;
}

void AUDIO_CeremonyEvent(int32_t event, int32_t argument) {
  // Drops the low byte, so arguments 256 to 511 all give 1.
  const int32_t value = argument / 256;
  static const char* const kTexts[6][3] = {{"Band1", "\"Song1\"", "Album 1"},    {"Band 2", "\"Song 2\"", "Album 2"},
                                           {"Band 3", "\"Song 3\"", "Album 3"}, {"Band 4", "\"Song 4\"", "Album 4"},
                                           {"Band 5", "\"Song 5\"", "Album 5"}, {"Band 6", "\"Song 6\"", "Album 6"}};
  static const int32_t kTuneEvents[6] = {61, 62, 63, 64, 65, 167};
  static const int32_t kBoardEvents[8] = {1110, 1111, 1112, 1113, 1108, 1121, 1122, 1123};
  int tune = -1;
  switch (event) {
    case 10:
      // Started only when not already held, so a repeated event does not lose the record that
      // event 21 releases.
      if (!tables.breakaway) tables.breakaway = AUDIO_StartCall(AudioFn::C_breakaway, {});
      break;
    case 21:
      AUDIO_ReleaseHeld(&tables.breakaway);
      // Puts the cheer off by 15 ticks.
      if (value == 1) SYNCTASK_add(cheerOnce, 15, 15);
      break;
    case 22:
      AUDIO_Event(48, 0);
      AUDIO_ReleaseHeld(&tables.intro);
      break;
    case 42: AUDIO_ReleaseHeld(&tables.intro); break;
    case 41:
      if (!tables.intro) tables.intro = AUDIO_StartCall(AudioFn::C_IntroEvent, {});
      break;
    case 35: tune = 0; break;
    case 36: tune = 1; break;
    case 37: tune = 2; break;
    case 38: tune = 3; break;
    case 46: tune = 4; break;
    case 47: tune = 5; break;
    case 39: ZYVBC_BroadcastEvent(92, -1, -1, -1, -1); break;
    case 48: AUDIO_Event(1114, 1, value); break;
    default:
      // Events 49 to 56 index the table from 0: 49 posts 1110 and 53 posts 1108.
      if (event >= 49 && event <= 56) AUDIO_Event(kBoardEvents[event - 49], 0);
      break;
  }
  if (tune >= 0) {
    CSongInfo::Update(kTexts[tune][0], kTexts[tune][1], kTexts[tune][2]);
    AUDIO_Event(kTuneEvents[tune], 0);
  }
  // Runs for unknown events too. When the master target is already at full, AUDIO_SetMasterLevel
  // starts no new fade.
  AUDIO_SetMasterLevel(100);
}
