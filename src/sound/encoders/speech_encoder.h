#pragma once
// The speech encoder (format codes 4 and 22): frames of 432 samples,
// reflection coefficients from the autocorrelation (Levinson-Durbin)
// quantised to the decoder's table, a pitch search per subframe over the
// decoder's own codebook, and the excitation chosen sample by sample through
// the decoder's own synthesis filter (so the coded stream tracks what the
// decoder will output), coded with the decoder's prefix codes. In mode 1
// every frame has its marker byte, and frames may carry raw patches.

#include <cstdint>
#include <vector>

namespace sndgen {

inline constexpr double kDefaultFormants[3] = {700, 1200, 2600};

// Raw samples over part of one frame: frame index, offset and count inside it.
struct SpeechPatch {
  int frame;
  int offset;
  int count;
};

struct SpeechOptions {
  int mode = 1;                   // 1: marker bytes and patches (codec revision above 1); 0: one bit stream
  bool reducedBandwidth = false;  // every second excitation sample coded, the rest zero
  int thresholdCode = 0;          // multipulse threshold 32 - code (4 bits)
  int gainBase = 0;               // fixed gain 0 = 8 x (base + 1) (4 bits)
  int gainGrowth = 63;            // each next gain x (1.04 + 0.001 growth) (6 bits)
  double patchBelowSnrDb = 0;     // mode 1: frames coded worse than this carry a whole-frame patch (0: never)
  std::vector<SpeechPatch> patches;  // mode 1: patches asked for by frame
};

// Codes successive pieces of one speech stream: the decoder's state carries
// from piece to piece, as for a stream's blocks after its first.
class SpeechEncoder {
 public:
  explicit SpeechEncoder(const SpeechOptions& options);
  ~SpeechEncoder();
  SpeechEncoder(const SpeechEncoder&) = delete;
  SpeechEncoder& operator=(const SpeechEncoder&) = delete;
  // Codes samples (a last partial frame padded with zeros) as whole frames;
  // with header the piece opens a coded stream (the decoder's header flag).
  // Frame numbers of the options' patches count from this piece's start.
  std::vector<uint8_t> Encode(const std::vector<int16_t>& samples, bool header);

 private:
  struct State;
  State* state_;
  SpeechOptions options_;
};

// One coded stream with its header.
std::vector<uint8_t> EncodeSpeech(const std::vector<int16_t>& samples, const SpeechOptions& options = {});

// The samples of a synthetic vowel: a pulse train at pitchHz through an
// all-pole filter of three formants (700, 1200 and 2600 Hz unless given),
// scaled to peak at amplitude.
std::vector<int16_t> SyntheticVowel(int count, double pitchHz, int rate, double amplitude,
                                    const double (&formants)[3] = kDefaultFormants);

}  // namespace sndgen
