/*
 * Compares a recorded WAV with the log of the run that made it. ParseEvents turns log lines into
 * events with output frames; Check walks them in log order, tracks which streams are speaking,
 * measures the level around the chosen events and then scans for the longest silence. Describe
 * prints the resulting report, whose failures alone decide between pass and fail.
 */
#include "audiocheck/audiocheck.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <sstream>

namespace audiocheck {

namespace {

constexpr double kWindowMs = 10;

// The RMS over frames [first, first + count) of every channel; frames
// outside the file read as silence.
double rms(const sndgen::WavLayout& wav, int64_t first, int64_t count) {
  if (count <= 0 || wav.channels <= 0) return 0;
  const int64_t frames = wav.frames;
  double sum = 0;
  for (int c = 0; c < wav.channels; ++c)
    for (int64_t f = std::max<int64_t>(first, 0); f < std::min(first + count, frames); ++f) {
      const double s = sndgen::WavSample(wav, static_cast<uint32_t>(f), c);
      sum += s * s;
    }
  // Divides by the full count, not by the frames read, which is what makes frames outside the file
  // count as silence. With 100 of 400 frames before the start and a steady 200 in the rest, the
  // result is the root of 300 * 40000 / 400, about 173.
  return std::sqrt(sum / static_cast<double>(count * wav.channels));
}

// Rounds to the nearest frame: 200 ms at 22050 Hz are 4410 frames.
int64_t framesOf(const sndgen::WavLayout& wav, double ms) {
  return static_cast<int64_t>(std::llround(ms * wav.rate / 1000.0));
}

}  // namespace

std::vector<LoggedEvent> ParseEvents(const std::string& log) {
  std::vector<LoggedEvent> out;
  std::istringstream lines(log);
  std::string text;
  unsigned long lastPiece = 0, lastPieceFrame = 0;
  bool pieceBefore = false;
  for (int line = 1; std::getline(lines, text); ++line) {
    // The last " frame " is the one that counts, as the quoted text of a piece may hold the same
    // word earlier in the line.
    const size_t frameAt = text.rfind(" frame ");
    if (frameAt == std::string::npos) continue;
    unsigned long frame = 0;
    if (std::sscanf(text.c_str() + frameAt, " frame %lu", &frame) != 1) continue;
    const size_t at = text.find("AUDIO_Event ");
    long id = 0;
    if (at != std::string::npos && std::sscanf(text.c_str() + at, "AUDIO_Event %ld", &id) == 1) {
      out.push_back({line, static_cast<int32_t>(id), static_cast<uint32_t>(frame)});
      continue;
    }
    int stream = -1;
    if (std::sscanf(text.c_str(), "stream %d ends at", &stream) == 1) {
      // An end has no sound event, so its id is 0; Check handles it before it looks at ids.
      out.push_back({line, 0, static_cast<uint32_t>(frame), false, stream, true});
      continue;
    }
    const size_t eventAt = text.find("(event 0x");
    const size_t streamAt = text.find(" on stream ");
    unsigned long packed = 0;
    if (text.rfind("piece \"", 0) != 0 || eventAt == std::string::npos ||
        std::sscanf(text.c_str() + eventAt, "(event 0x%lx", &packed) != 1)
      continue;
    if (streamAt == std::string::npos || std::sscanf(text.c_str() + streamAt, " on stream %d", &stream) != 1) stream = -1;
    // A piece with the same event and frame as the piece before it belongs to the same post and is
    // dropped. pieceBefore lets the first piece through even when its event and frame are both 0,
    // the starting values.
    if (!pieceBefore || packed != lastPiece || frame != lastPieceFrame)
      out.push_back({line, static_cast<int32_t>(packed), static_cast<uint32_t>(frame), true, stream});
    pieceBefore = true;
    lastPiece = packed;
    lastPieceFrame = frame;
  }
  return out;
}

int64_t FirstCrowdFrame(const std::string& log) {
  const size_t at = log.find("AUDIO_UpdateCrowd send");
  if (at == std::string::npos) return -1;
  const size_t end = log.find('\n', at);
  // Cut to this one line, so that a send without a frame gives -1 instead of the frame of a later
  // line.
  const std::string line = log.substr(at, end == std::string::npos ? std::string::npos : end - at);
  const size_t frameAt = line.rfind(" frame ");
  unsigned long frame = 0;
  if (frameAt == std::string::npos || std::sscanf(line.c_str() + frameAt, " frame %lu", &frame) != 1) return -1;
  return static_cast<int64_t>(frame);
}

Report Check(const sndgen::WavLayout& wav, const std::string& log, const Options& options) {
  Report report;
  const int64_t frames = wav.frames;
  const int64_t before = framesOf(wav, options.beforeMs);
  // Every voice is quiet from the start until its first piece; a commentary
  // piece is measured when no voice has been heard for the quiet time.
  const int64_t quietBefore = framesOf(wav, options.quietBeforeMs);
  std::map<int, int64_t> quietSince;  // by stream: the frame it fell quiet, -1 while speaking
  // True when no known stream is speaking and each has been quiet long enough. At 48000 Hz the
  // default is 48000 frames: after an end at frame 100000, a piece at 140000 is too early and one
  // at 148000 counts. A stream not yet in the map has been quiet from the start, so the last test
  // asks for the same time since frame 0.
  const auto allQuietFor = [&](int64_t frame) {
    for (const auto& [stream, since] : quietSince)
      if (since < 0 || frame - since < quietBefore) return false;
    return frame >= quietBefore;
  };
  for (const LoggedEvent& e : ParseEvents(log)) {
    bool playByPlay = false;
    if (e.streamEnd) {
      quietSince[e.stream] = e.frame;
      continue;
    }
    if (e.piece && e.stream >= 0) {
      // Asked before the stream is marked as speaking in the next statement; the other way round
      // the piece would find its own stream busy. Later pieces stay unmeasured until an end line
      // frees the stream.
      playByPlay = options.playByPlay && e.stream == options.commentaryStream && allQuietFor(e.frame);
      quietSince[e.stream] = -1;
    }
    // A piece with a chosen id is measured even while others speak.
    if (!options.ids.count(e.id) && !playByPlay) continue;
    const int64_t after = framesOf(wav, e.piece ? options.pieceAfterMs : options.afterMs);
    EventCheck check{e.line, e.id, e.frame, 0, 0, false, playByPlay};
    // An event too close to the end is a failure, not a skip: it stays in the report with both
    // levels 0.
    if (static_cast<int64_t>(e.frame) + after > frames) {
      report.failures.push_back("line " + std::to_string(e.line) + ": frame " + std::to_string(e.frame) +
                                " lies past the end of the WAV (" + std::to_string(frames) + " frames)");
      report.events.push_back(check);
      continue;
    }
    check.before = rms(wav, static_cast<int64_t>(e.frame) - before, before);
    check.after = rms(wav, e.frame, after);
    // Both tests are needed. After total silence any sound passes the ratio, so the level must
    // also lie above the silence level. The comparison is strict: at the default rise, 100 before
    // needs more than 150 after.
    check.rose = check.after > check.before * options.rise && check.after > options.silenceLevel;
    if (!check.rose)
      report.failures.push_back("line " + std::to_string(e.line) + ": id " + std::to_string(e.id) + " at frame " +
                                std::to_string(e.frame) + " shows no rise");
    report.events.push_back(check);
  }
  report.nothingToCheck = report.events.empty();
  // Silence, in 10 ms windows, from the crowd's start (else the first sound) to the end.
  const int64_t window = std::max<int64_t>(framesOf(wav, kWindowMs), 1);
  int64_t start = FirstCrowdFrame(log);
  if (start < 0) {
    start = 0;
    while (start < frames && rms(wav, start, window) < options.silenceLevel) start += window;
  }
  int64_t run = 0, runStart = start, longest = 0, longestStart = start;
  // Only whole windows are measured; a shorter rest at the end is left out.
  for (int64_t f = start; f + window <= frames; f += window) {
    if (rms(wav, f, window) < options.silenceLevel) {
      if (run == 0) runStart = f;
      run += window;
      // Strictly longer, so the first of several equal stretches is reported.
      if (run > longest) {
        longest = run;
        longestStart = runStart;
      }
    } else {
      run = 0;
    }
  }
  report.longestSilenceMs = wav.rate > 0 ? 1000.0 * static_cast<double>(longest) / wav.rate : 0;
  report.silenceFrame = static_cast<uint32_t>(longestStart);
  // Reaching the limit already fails: 200 quiet windows in a row make 2000 ms, the default limit.
  if (report.longestSilenceMs >= options.longestSilenceMs)
    report.failures.push_back("a silent stretch of " + std::to_string(static_cast<int>(report.longestSilenceMs)) +
                              " ms from frame " + std::to_string(report.silenceFrame));
  return report;
}

std::string Describe(const Report& report) {
  std::string out;
  char text[160];
  for (const EventCheck& e : report.events) {
    // Commentary ids are packed sound events and are printed in hex, as the log has them.
    if (e.playByPlay)
      std::snprintf(text, sizeof text, "line %d: commentary 0x%08x frame %u: RMS %.0f after, %.0f before: %s\n", e.line,
                    static_cast<uint32_t>(e.id), e.frame, e.after, e.before, e.rose ? "rise" : "no rise");
    else
      std::snprintf(text, sizeof text, "line %d: id %d frame %u: RMS %.0f after, %.0f before: %s\n", e.line, e.id,
                    e.frame, e.after, e.before, e.rose ? "rise" : "no rise");
    out += text;
  }
  if (report.nothingToCheck) out += "nothing to check: the log holds no chosen id and no commentary piece\n";
  std::snprintf(text, sizeof text, "longest silent stretch: %.0f ms from frame %u\n", report.longestSilenceMs,
                report.silenceFrame);
  out += text;
  for (const std::string& failure : report.failures) out += "FAIL: " + failure + "\n";
  out += report.ok() ? "audiocheck: pass\n" : "audiocheck: fail\n";
  return out;
}

}  // namespace audiocheck
