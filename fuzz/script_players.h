#pragma once
// Entity players for the script fuzz targets: each records only how often it
// was driven, with two segment players of two value tracks.

#include "scripts/anim_script_player.h"

namespace fuzz_scripts {

class SegmentPlayer : public CControlSegmentPlayer {
 public:
  SegmentPlayer() : CControlSegmentPlayer(nullptr) {}
  int GetChannelCount() override { return 2; }
  CControlSegmentChannel* GetChannel(int i) override { return i >= 0 && i < 2 ? &tracks[i] : nullptr; }
  void OnEvent(int a, int b, int c) override { sum += static_cast<uint32_t>(a + b + c); }
  void AfterFrame(bool) override { sum += (tracks[0].Value() != 0) + (tracks[1].Delta() != 0); }
  CControlSegmentValueTrack tracks[2];
  uint32_t sum = 0;
};

class EntityPlayer : public CAnimScriptEntityPlayer {
 public:
  int GetSegmentPlayerCount() override { return 2; }
  CControlSegmentPlayer* GetSegmentPlayer(int i) override { return i >= 0 && i < 2 ? &segments[i] : nullptr; }
  void OnTracksRead(ByteCursor& trailer) override { sum += static_cast<uint32_t>(trailer.remaining()); }
  SegmentPlayer segments[2];
  uint32_t sum = 0;
};

// Hands out a pool of entity players to entities the request leaves empty.
class AnimPlayer : public CAnimScriptPlayer {
 public:
  CAnimScriptEntityPlayer* FindEntityPlayer(ANIMSCRIPT_ENTITY_REQUEST*) override {
    return next < kPool ? &pool[next++] : nullptr;
  }
  void OnStopped() override { next = 0; }
  static constexpr int kPool = 8;
  EntityPlayer pool[kPool];
  int next = 0;
};

}  // namespace fuzz_scripts
