/*
 * Turns a text description of test-like streams of tones and vowels into samples and then into an
 * .ASF image. CompileAsf calls ParseAsf, which consumes each "stream" word and lets stream() read
 * the settings up to the next one. Settings may come in any order, so stream() collects them
 * first, checks them together and synthesizes the channels last.
 */
#include "sndgen/asf_text.h"

#include <cmath>

#include "sound/encoders/speech_encoder.h"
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
  struct Channel {
    bool vowel;
    double hz;
    int amplitude;
    double formants[3];
  };
  std::vector<Channel> tones;
  std::string word;
  // Peek leaves the next "stream" word unread, because ParseAsf has to consume it to begin another
  // entry.
  while (tokens.Peek(&word) && word != "stream") {
    tokens.Next(&word);
    bool ok = true;
    if (word == "format") {
      ok = number(tokens, 4, 22, &s->format, error);
      if (ok && !(s->format >= 8 && s->format <= 10) && s->format != 4 && s->format != 22)
        return tokens.Fail("a stream's format is 4, 8, 9, 10 or 22", error);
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
    } else if (word == "tone" || word == "vowel") {
      // The options have a fixed order: formants, for a vowel only, then amplitude. Anything else
      // stays unread for the outer loop, which reports formants after amplitude as an unknown
      // word.
      Channel channel{word == "vowel", 0, 9000, {kDefaultFormants[0], kDefaultFormants[1], kDefaultFormants[2]}};
      ok = tokens.Real(&channel.hz, error);
      if (ok && channel.vowel && tokens.Peek(&word) && word == "formants") {
        tokens.Next(&word);
        for (double& f : channel.formants) ok = ok && tokens.Real(&f, error);
      }
      if (ok && tokens.Peek(&word) && word == "amplitude") {
        tokens.Next(&word);
        ok = number(tokens, 0, 32767, &channel.amplitude, error);
      }
      if (ok && channel.vowel && !(channel.hz > 0)) return tokens.Fail("a vowel's pitch is above 0 Hz", error);
      tones.push_back(channel);
    } else {
      return tokens.Fail("unknown word \"" + word + "\" in a stream", error);
    }
    if (!ok) return false;
  }
  // frames 0 can only mean the word was absent, since the reader accepts values from 1.
  if (frames == 0 || tones.empty() || tones.size() > 6)
    return tokens.Fail("a stream needs \"frames N\" and 1 to 6 tones or vowels", error);
  if (s->format == 10 && s->framesPerChunk % 28 != 0)
    return tokens.Fail("an ADPCM stream's chunks hold a multiple of 28 frames", error);
  // Checked after the loop because chunk may be written before format; 2160 passes as 5 × 432.
  if ((s->format == 4 || s->format == 22) && s->framesPerChunk % 432 != 0)
    return tokens.Fail("a speech stream's chunks hold a multiple of 432 frames", error);
  for (const Channel& c : tones) {
    if (c.vowel) {
      s->channels.push_back(SyntheticVowel(frames, c.hz, s->rate, c.amplitude, c.formants));
      continue;
    }
    // The amplitude is at most 32767, so each rounded sample fits 16 bits. At 100 Hz, rate 1000
    // and amplitude 9000, sample 1 is 9000 × sin(0.628) = 5290.
    std::vector<int16_t> channel(static_cast<size_t>(frames));
    for (int i = 0; i < frames; ++i)
      channel[static_cast<size_t>(i)] = static_cast<int16_t>(std::lround(c.amplitude * std::sin(2 * kPi * c.hz * i / s->rate)));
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

// *image is assigned only after the whole text has parsed, so a failure leaves it unchanged.
bool CompileAsf(const std::string& text, std::vector<uint8_t>* image, std::string* error) {
  std::vector<StreamSource> streams;
  if (!ParseAsf(text, &streams, error)) return false;
  *image = WriteAsf(streams);
  return true;
}

}  // namespace sndgen
