/*
 * Compresses 16-bit samples into ADPCM blocks by trying every predictor with shifts 0 to 12 and
 * keeping the trial with the least squared error. Each trial decodes as it codes and starts from a
 * copy of the history, so only the winner's final samples move on to the next block. Raw blocks
 * bypass the search and store the samples themselves.
 */
#include "sound/encoders/adpcm_encoder.h"

#include <cmath>

#include "sound/codecs/adpcm.h"

namespace sndgen {

namespace {

struct Trial {
  uint8_t bytes[SND_ADPCMBLOCKBYTES];
  float newest, older;
  double error;
};

// Codes one block with predictor p and shift s, choosing each residual as the
// one whose decoded sample lies nearest the target.
Trial codeBlock(const int16_t* target, AdpcmHistory history, int p, int s) {
  // Zeroed bytes are required, since the residuals are merged in with OR.
  Trial trial{};
  trial.bytes[0] = static_cast<uint8_t>(p << 4 | s);
  const float* taps = SND_adpcmtaps[p];
  const float* row = SND_adpcmresiduals[s];
  float newest = history.newest, older = history.older;
  for (int i = 0; i < SND_ADPCMBLOCKSAMPLES; ++i) {
    int best = 0;
    float bestSample = 0;
    double bestError = INFINITY;
    for (int n = 0; n < 16; ++n) {
      const float sample = taps[0] * newest + row[n] + taps[1] * older;
      const double error = std::fabs(static_cast<double>(sample) - target[i]);
      // A tie keeps the lowest residual index.
      if (error < bestError) best = n, bestSample = sample, bestError = error;
      if (s > 12) break;  // every residual of these rows is 0
    }
    // Even samples take the high half of a byte: samples 0 and 1 share bytes[1], samples 26 and 27
    // bytes[14].
    trial.bytes[1 + i / 2] |= static_cast<uint8_t>(i % 2 ? best : best << 4);
    trial.error += bestError * bestError;
    // The prediction continues from decoded samples, not targets, so coding errors do not build up
    // unseen.
    older = newest;
    newest = bestSample;
  }
  trial.newest = newest;
  trial.older = older;
  return trial;
}

// High byte first.
void put16(std::vector<uint8_t>& out, int value) {
  out.push_back(static_cast<uint8_t>(static_cast<uint16_t>(value) >> 8));
  out.push_back(static_cast<uint8_t>(value));
}

}  // namespace

std::vector<uint8_t> EncodeAdpcm(const std::vector<int16_t>& samples, AdpcmHistory* history, bool raw) {
  std::vector<uint8_t> out;
  for (size_t at = 0; at < samples.size(); at += SND_ADPCMBLOCKSAMPLES) {
    // Zeros fill a short last block: 30 samples give two blocks, the second with 26 zeros that
    // also count in the error and the history.
    int16_t block[SND_ADPCMBLOCKSAMPLES] = {};
    for (size_t i = 0; i < SND_ADPCMBLOCKSAMPLES && at + i < samples.size(); ++i) block[i] = samples[at + i];
    if (raw) {
      out.push_back(SND_ADPCMRAWMARK);
      // The two history samples precede the data, newest first: 1 + 4 + 56 = 61 bytes.
      put16(out, block[SND_ADPCMBLOCKSAMPLES - 1]);
      put16(out, block[SND_ADPCMBLOCKSAMPLES - 2]);
      for (const int16_t value : block) put16(out, value);
      history->newest = block[SND_ADPCMBLOCKSAMPLES - 1];
      history->older = block[SND_ADPCMBLOCKSAMPLES - 2];
      continue;
    }
    Trial best{};
    best.error = INFINITY;
    for (int p = 0; p < 4; ++p)
      for (int s = 0; s <= 12; ++s)
        if (const Trial trial = codeBlock(block, *history, p, s); trial.error < best.error) best = trial;
    out.insert(out.end(), best.bytes, best.bytes + SND_ADPCMBLOCKBYTES);
    history->newest = best.newest;
    history->older = best.older;
  }
  return out;
}

}  // namespace sndgen
