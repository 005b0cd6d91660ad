/*
 * Plays reels on a screen texture by decoding straight into its pixels. The setters choose reels
 * and frames and raise the changed flag, while the owner raises play; Update acts on either flag,
 * draws both halves and asks for one upload. The reels and the screen are borrowed, so they must
 * outlive their use here.
 */
#include "cmn/render_qxgl/jumbo_movie.h"

#include <cstdint>

#include "cmn/render_qxgl/jumbo_reel.h"
#include "lib/cmn/render_qxgl/textures.h"
#include "platform/image/shape.h"
#include "qxgl/textures/tar.h"

namespace {

constexpr int kScreenBits = 16;

// The screen's top level as 16-bit pixels; null for another kind of entry
// or pixels placed off a 16-bit boundary.
uint16_t* ScreenPixels(CTexture* screen, int* pixels) {
  Shape* entry = screen ? screen->GetEntry() : nullptr;
  if (!entry || SHAPE_storagebits(entry->type()) != kScreenBits || !SHAPE_haspixels(entry)) return nullptr;
  uint8_t* data = SHAPE_pixels(entry);
  if (reinterpret_cast<uintptr_t>(data) % alignof(uint16_t) != 0) return nullptr;
  *pixels = entry->width * entry->height;
  return reinterpret_cast<uint16_t*>(data);
}

}  // namespace

CHRJumboMovie::CHRJumboMovie(CTexture* screenTexture) : screen(screenTexture) {}

void CHRJumboMovie::SetReels(int count, CHRJumboReel* const* array) {
  reelCount = count;
  reels = array;
}

void CHRJumboMovie::SetReel(int reel) { SetReelPair(reel, -1); }

void CHRJumboMovie::SetReelPair(int upper, int lower) {
  reelIndex[0] = upper;
  reelIndex[1] = lower;
  // Restarts both halves, so a start frame has to be set after the reel, not before.
  frame[0] = frame[1] = 0;
  changed = 1;
}

void CHRJumboMovie::SetFrame(int upper) { SetFramePair(upper, 0); }

void CHRJumboMovie::SetFramePair(int upper, int lower) {
  frame[0] = upper < 0 ? 0 : upper;
  frame[1] = lower < 0 ? 0 : lower;
  changed = 1;
}

bool CHRJumboMovie::Fits(const CHRJumboReel* reel) const {
  int pixels = 0;
  // Compares pixel counts, as a frame is written as one continuous run: a 64 x 64 screen has 2,048
  // pixels a half, room for a 64 x 32 frame.
  return reel && ScreenPixels(screen, &pixels) && reel->FramePixels() <= pixels / 2;
}

void CHRJumboMovie::Update() {
  if (reelCount <= 0 || !reels || (!play && !changed)) return;
  int pixels = 0;
  uint16_t* out = ScreenPixels(screen, &pixels);
  if (!out) return;
  // The output moves on in the loop header, so a skipped upper half still leaves the lower one in
  // its place.
  for (int half = 0; half < 2; ++half, out += pixels / 2) {
    const int index = reelIndex[half];
    const CHRJumboReel* reel = index >= 0 && index < reelCount ? reels[index] : nullptr;
    // A frame larger than its half would overwrite the other half or run past the screen.
    if (!Fits(reel)) continue;
    // Wraps at the end of the reel and also catches a start frame set too high.
    if (frame[half] >= reel->FrameCount()) frame[half] = 0;
    reel->DecodeFrame(frame[half], out);
    if (play) ++frame[half];
  }
  play = 0;
  if (QXGL::TAR* tar = screen->PeekTAR()) tar->Upload();
  changed = 0;
}
