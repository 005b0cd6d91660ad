#pragma once
// audiocheck: a match's WAV against its "audio" print log. For each logged
// event of the chosen ids, and (asked for) each play-by-play piece on the
// commentary stream that starts after at least 1 s with every voice quiet, the samples
// are measured at the logged output frame: the RMS of the 200 ms (a piece:
// 500 ms) after against the 500 ms before must rise. A log with nothing to
// measure (a goalless match without commentary) says so and passes.
// The longest silent stretch after the crowd starts (its first logged send,
// else the first sound) must stay below the limit. Only the samples are
// measured; the log gives the frames to look at and nothing else.

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "sndgen/wav_reader.h"

namespace audiocheck {

struct Options {
  // The goal horn and its twin, and the arena announcer's goal call (sound event 0x0707E000).
  std::set<int32_t> ids = {109, 1037, 0x0707E000};
  double rise = 1.5;                    // after / before
  double afterMs = 200, beforeMs = 500;
  // A spoken piece is streamed: its voice starts once the first block is read.
  double pieceAfterMs = 500;
  double silenceLevel = 60;             // RMS of a 10 ms window, 16-bit units
  double longestSilenceMs = 2000;
  // The play-by-play: pieces on this stream after this long with every stream's voice quiet.
  bool playByPlay = false;
  int commentaryStream = 0;
  double quietBeforeMs = 1000;
};

struct EventCheck {
  int line;  // in the log, from 1
  int32_t id;
  uint32_t frame;
  double before, after;
  bool rose;
  bool playByPlay = false;  // a commentary piece rather than a chosen id
};

struct Report {
  std::vector<EventCheck> events;
  double longestSilenceMs = 0;
  uint32_t silenceFrame = 0;
  std::vector<std::string> failures;
  bool nothingToCheck = false;  // no chosen id and no play-by-play piece in the log
  bool ok() const { return failures.empty(); }
};

// The logged events: lines "AUDIO_Event ID args ... frame F", and the first
// piece of each announcement of the "commentary" channel, lines
// "piece "TEXT" on stream S (event 0xID, ...) at frame F" (the id is the
// sound event's; the next pieces of one post at one frame are left out),
// and the ends of the commentary, lines "stream S ends at frame F".
struct LoggedEvent {
  int line;
  int32_t id;
  uint32_t frame;
  bool piece = false;
  int stream = -1;         // a piece's or an end's stream
  bool streamEnd = false;  // the stream fell quiet here
};
std::vector<LoggedEvent> ParseEvents(const std::string& log);
// The frame of the first logged crowd send, or -1.
int64_t FirstCrowdFrame(const std::string& log);

// wav: the frames where they lie (a mapped file of any length).
Report Check(const sndgen::WavLayout& wav, const std::string& log, const Options& options);
std::string Describe(const Report& report);

}  // namespace audiocheck
