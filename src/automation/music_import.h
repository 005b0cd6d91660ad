#pragma once
// The import of the user's own music: every ".mp3" and ".wav" file of the
// user's "menu tunes" folder is decoded by ffmpeg (run directly, with an
// argument vector) to 16-bit PCM, encoded by the sound library's stream
// writer into a stream file of the same base name with ".asf", and deleted
// once that file is written and not empty. Without ffmpeg nothing is
// converted and nothing deleted.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

constexpr int MUSIC_RATE = 22050;
constexpr int MUSIC_CHANNELS = 2;
// The longest decoded music taken: ten minutes of it (the decoded sound and
// its encoding are held in memory; a source memory cannot hold is kept as it is).
constexpr size_t MUSIC_MAX_PCM_BYTES = size_t{MUSIC_RATE} * MUSIC_CHANNELS * 2 * 600;

struct MusicImportReport {
  bool converterFound = false;
  int converted = 0;  // stream files written
  int failed = 0;     // sources left as they were
  int deleted = 0;    // originals removed
};

// The working folder: the user folder's "USER/menu tunes/".
std::string MUSIC_importpath();
// The stream file of interleaved 16-bit little-endian PCM (MUSIC_CHANNELS
// channels at MUSIC_RATE); a trailing partial frame is dropped. Empty when
// there is not one whole frame.
std::vector<uint8_t> MUSIC_encodepcm(const uint8_t* pcm, size_t bytes);
// ffmpeg's arguments for one source: the file is always named by its
// absolute path after "file:", and its container is set by its extension,
// so that no name is read as an option, a protocol or a playlist.
std::vector<std::string> MUSIC_decoderarguments(const std::string& absolutePath);
// Imports the folder (the import thread's work).
MusicImportReport MUSIC_importfolder(const std::string& folder);
