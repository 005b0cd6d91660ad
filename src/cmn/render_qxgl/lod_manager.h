#pragma once
// The level-of-detail managers of the people: fixed lists of LOD entries
// that measure every entry against the view once a frame, choose its detail
// level by rule and sort the drawn ones front to back. The entries are the
// LOD items of the player objects and of the actor and crowd figures.

#include <cstdint>

#include "platform/math/vecmath.h"

struct PlayerRenderEntry;

// LOD levels an entry can hold.
constexpr int32_t LOD_INACTIVE = -2;
constexpr int32_t LOD_CULLED = -1;
constexpr int32_t LOD_SPECIAL = 6;

constexpr float LOD_DEPTH_INACTIVE = 999999.0f;
constexpr float LOD_DEPTH_CULLED = 999998.0f;
// Depths this close count as equal in sort kind 0.
constexpr float LOD_DEPTH_TIE = 0.001f;
constexpr float LOD_ACTOR_THRESHOLD = 25000.0f;

class LodEntry {
 public:
  virtual ~LodEntry() = default;
  virtual float BoundingRadius() const = 0;
  virtual int Kind() const = 0;
  virtual bool IsActive() const = 0;
  // The pose instance number, negative for none.
  virtual int GetInstance() const = 0;
  virtual bool IsSuppressed() const = 0;
  virtual bool NeedsFullDetail() const = 0;
  // The skeleton's world position (the origin without a skeleton).
  virtual Vector3 WorldPosition() const { return {0, 0, 0}; }
  // The anchor point of the entry's pose for the current view.
  virtual Vector3 AnchorPoint() const { return WorldPosition(); }

  float size = 0;
  float depth = 0;
  int32_t lod = LOD_CULLED;
  // Set for every entry of the two player managers.
  const PlayerRenderEntry* renderEntry = nullptr;
};

// What the measure needs of a viewport: world to clip space (p·M, then
// divided by w), the camera's position and its near-plane distance.
struct LodView {
  Matrix4 worldToClip = g_IdentityMatrix4;
  Vector3 camera = {0, 0, 0};
  float nearPlane = 1.0f;

  // False when the sphere lies wholly outside one of the six clip planes.
  bool SphereVisible(const Vector3& centre, float radius) const;
};

// The per-frame inputs of the rules.
struct LodFrame {
  LodView view;
  int gameMode = 1;            // 1 live play
  float detailFactor = 1.0f;   // LOD_DetailFactor of the player detail
};

// The squared switch sizes, kept from the "Render/Player" tuners.
struct LodThresholds {
  float onPlay0to1 = 158.0f * 158.0f;
  float offPlay0to1 = 158.0f * 158.0f;
  float offPlay1to2 = 317.0f * 317.0f;
};

enum class LodRule { OnPlayPlayers, OffPlayPlayers, Visibility, ActorsOnPlay, ActorsOffPlay };

class LodManager {
 public:
  // The largest capacity of the five managers.
  static constexpr int kMaxEntries = 45;

  // capacity at most kMaxEntries; the tag names the manager.
  LodManager(const char* tag, int capacity, LodRule rule);
  virtual ~LodManager() = default;

  // Appends and returns the old count; an entry past the capacity is
  // refused (-1, with a debug print).
  virtual int Add(LodEntry* entry);
  virtual LodEntry* Get(int index) const;
  virtual void Update(const LodFrame& frame, const LodThresholds& thresholds);
  virtual void Measure(const LodFrame& frame);
  // 0 depth ascending (ties within LOD_DEPTH_TIE by descending instance),
  // 1 depth descending, 2 size ascending, 3 size descending.
  virtual void Sort(int kind);
  virtual void Partition(const LodView& view);

  int Count() const { return count_; }
  int Capacity() const { return capacity_; }
  const char* Tag() const { return tag_; }
  // Entry i is drawn after the last update (a level of 0 or more).
  bool Drawn(int i) const { return i >= 0 && i < count_ && entries_[i]->lod >= 0; }

 private:
  void ApplyVisibility(const LodView& view);

  const char* tag_;
  int capacity_;
  LodRule rule_;
  int count_ = 0;
  LodEntry* entries_[kMaxEntries] = {};
};

// Sort kind 0's pairwise rule: a goes before b.
bool LOD_DepthBefore(const LodEntry& a, const LodEntry& b);

// (255 - detail) / 255 + 1: 2 at detail 0, 1 at 255.
float LOD_DetailFactor(int detail);
// 4 above 204, 2 above 102, 1 above 61, else 0.
int LOD_DetailLevel(int detail);
// The user's player detail for the game state: on-play while live
// (game mode 1) and not outside play, else off-play.
int LOD_PlayerDetail(int gameMode, bool outsidePlay, int onPlayDetail, int offPlayDetail);
// The squared thresholds of the tuner values (distances in pixels).
LodThresholds LOD_ThresholdsFromTuners(float onPlay0to1, float offPlay0to1, float offPlay1to2);
