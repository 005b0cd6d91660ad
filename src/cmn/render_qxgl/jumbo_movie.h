#pragma once
// A jumbotron screen: decodes the current frame of up to two reels into the
// upper and the lower half of a 16-bit screen texture, and advances them one
// frame each time the play flag was set since the last update.

#include <cstdint>

class CHRJumboReel;
class CTexture;

class CHRJumboMovie {
 public:
  explicit CHRJumboMovie(CTexture* screen);

  void SetReels(int count, CHRJumboReel* const* reels);
  // The upper half shows the reel, the lower half nothing; frames restart.
  void SetReel(int reel);
  void SetReelPair(int upper, int lower);
  // Negative frames count as 0.
  void SetFrame(int frame);
  void SetFramePair(int upper, int lower);
  // Decodes the halves when playing or changed, then marks the screen for upload.
  void Update();
  // Whether a reel's frame fits in half of the screen (a 16-bit texture).
  bool Fits(const CHRJumboReel* reel) const;

  uint8_t play = 0;
  uint8_t changed = 1;
  int32_t reelCount = 0;
  CHRJumboReel* const* reels = nullptr;
  int32_t reelIndex[2] = {0, 0};
  int32_t frame[2] = {0, 0};
  CTexture* screen;
};
