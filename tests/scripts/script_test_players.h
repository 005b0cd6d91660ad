#pragma once
// Entity and segment players that record what the script players make them
// do, for the animation and director script tests.

#include <string>
#include <vector>

#include "scripts/anim_script_player.h"
#include "scripts/script_bank_writer.h"

namespace script_test {

constexpr int kChannels = 2;

struct ValueSample {
  int frame;
  float value, delta;
  bool key;
  bool operator==(const ValueSample&) const = default;
};

class RecordingSegmentPlayer : public CControlSegmentPlayer {
 public:
  RecordingSegmentPlayer() : CControlSegmentPlayer(nullptr) {}
  int GetChannelCount() override { return kChannels; }
  CControlSegmentChannel* GetChannel(int i) override { return i >= 0 && i < kChannels ? &tracks[i] : nullptr; }
  void OnEvent(int a, int b, int c) override {
    events.push_back(std::to_string(Counter()) + ":" + std::to_string(a) + "," + std::to_string(b) + "," +
                     std::to_string(c));
  }
  void BeforeFrame(bool skip) override { frames.push_back(skip ? -1 - Counter() : Counter()); }
  void AfterFrame(bool) override {
    for (int i = 0; i < kChannels; ++i)
      samples[i].push_back({Counter(), tracks[i].Value(), tracks[i].Delta(), tracks[i].KeyHit()});
  }

  CControlSegmentValueTrack tracks[kChannels];
  std::vector<std::string> events;
  std::vector<int> frames;  // segment frames; a skipped frame f as -1 - f
  std::vector<ValueSample> samples[kChannels];
};

class RecordingEntityPlayer : public CAnimScriptEntityPlayer {
 public:
  int GetSegmentPlayerCount() override { return 2; }
  CControlSegmentPlayer* GetSegmentPlayer(int i) override { return i >= 0 && i < 2 ? &segments[i] : nullptr; }
  void OnTrackStarted(ANIMSCRIPT_ENTITY_REQUEST* request, ANIMSCRIPT_TRACK*) override {
    ++starts;
    tracks.push_back(request->track);
    entityIds.push_back(request->entityId);
  }
  void OnStopped() override { ++stops; }

  RecordingSegmentPlayer segments[2];
  int starts = 0, stops = 0;
  std::vector<int> tracks, entityIds;
};

// An animation player that logs its frames (a skipped frame f as -1 - f).
class RecordingAnimPlayer : public CAnimScriptPlayer {
 public:
  explicit RecordingAnimPlayer(int capacity = -1) : CAnimScriptPlayer(capacity) {}
  void OnFrame() override { frames.push_back(SkipFlag() ? -1 - CurrentFrame() : CurrentFrame()); }
  std::vector<int> frames;
};

// A segment of the given last frame with key and cubic items on its channels.
inline AnimSegmentSpec Segment(int lastFrame, std::vector<AnimChannelSpec> channels = {},
                               std::vector<AnimEventSpec> events = {}, int delay = 0) {
  AnimSegmentSpec segment;
  segment.lastFrame = lastFrame;
  segment.channelCount = kChannels;
  segment.channels = std::move(channels);
  segment.events = std::move(events);
  segment.startDelay = delay;
  return segment;
}

// A script of lastFrame whose entities each play one track of one segment.
inline AnimScriptSpec ScriptOf(int lastFrame, int entities, int references, AnimSegmentSpec segment) {
  AnimScriptSpec script;
  script.name = "S" + std::to_string(lastFrame);
  script.lastFrame = lastFrame;
  script.entityRefCount = references;
  for (int e = 0; e < entities; ++e) {
    AnimEntitySpec entity;
    entity.tracks.push_back(AnimTrackSpec{0, lastFrame, {segment}});
    script.entities.push_back(entity);
  }
  return script;
}

}  // namespace script_test
