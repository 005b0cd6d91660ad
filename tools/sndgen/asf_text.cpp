#include "sndgen/asf_text.h"

#include <cmath>

#include "sndgen/text_tokens.h"

namespace sndgen {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int64_t kMostFrames = 1 << 24;

bool number(Tokens& tokens, int64_t low, int64_t high, int* out, std::string* error) {
  int64_t value;
  if (!tokens.Number(&value, low, high, error)) return false;
  *out = static_cast<int>(value);
  return true;
}

bool stream(Tokens& tokens, StreamSource* s, std::string* error) {
  int frames = 0;
  std::vector<std::pair<double, int>> tones;
  std::string word;
  while (tokens.Peek(&word) && word != "stream") {
    tokens.Next(&word);
    bool ok = true;
    if (word == "format") {
      ok = number(tokens, 8, 10, &s->format, error);
    } else if (word == "revision") {
      ok = number(tokens, 0, 15, &s->revision, error);
    } else if (word == "rate") {
      ok = number(tokens, 1000, 65535, &s->rate, error);
    } else if (word == "gstr") {
      s->gstr = true;
    } else if (word == "chunk") {
      ok = number(tokens, 28, 65520, &s->framesPerChunk, error);
    } else if (word == "frames") {
      ok = number(tokens, 1, kMostFrames, &frames, error);
    } else if (word == "tone") {
      double hz;
      ok = tokens.Real(&hz, error);
      tones.push_back({hz, 9000});
      if (ok && tokens.Peek(&word) && word == "amplitude") {
        tokens.Next(&word);
        ok = number(tokens, 0, 32767, &tones.back().second, error);
      }
    } else {
      return tokens.Fail("unknown word \"" + word + "\" in a stream", error);
    }
    if (!ok) return false;
  }
  if (frames == 0 || tones.empty() || tones.size() > 6)
    return tokens.Fail("a stream needs \"frames N\" and 1 to 6 tones", error);
  if (s->format == 10 && s->framesPerChunk % 28 != 0)
    return tokens.Fail("an ADPCM stream's chunks hold a multiple of 28 frames", error);
  for (const auto& [hz, amplitude] : tones) {
    std::vector<int16_t> channel(static_cast<size_t>(frames));
    for (int i = 0; i < frames; ++i)
      channel[static_cast<size_t>(i)] = static_cast<int16_t>(std::lround(amplitude * std::sin(2 * kPi * hz * i / s->rate)));
    s->channels.push_back(std::move(channel));
  }
  return true;
}

}  // namespace

bool ParseAsf(const std::string& text, std::vector<StreamSource>* out, std::string* error) {
  out->clear();
  Tokens tokens(text);
  std::string word;
  while (tokens.Next(&word)) {
    if (word != "stream") return tokens.Fail("expected \"stream\"", error);
    out->emplace_back();
    if (!stream(tokens, &out->back(), error)) return false;
  }
  if (out->empty()) return tokens.Fail("no stream", error);
  return true;
}

bool CompileAsf(const std::string& text, std::vector<uint8_t>* image, std::string* error) {
  std::vector<StreamSource> streams;
  if (!ParseAsf(text, &streams, error)) return false;
  *image = WriteAsf(streams);
  return true;
}

}  // namespace sndgen
