#pragma once
// The LOD item of a figure posed by an animation part of its own (an actor,
// player render entries 40 to 46, or a crowd figure, 47 to 64): active while
// that part's state word is above 0.

#include "cmn/render_qxgl/lod_manager.h"

class CAIObject;

class FigureLodItem : public LodEntry {
 public:
  enum class Family { Actor, Crowd };

  explicit FigureLodItem(Family f = Family::Crowd) : family(f) {}

  float BoundingRadius() const override { return 288.0f; }
  int Kind() const override { return 2; }
  bool IsActive() const override;
  // The entry's index (its pose instance); -1 without an entry.
  int GetInstance() const override;
  bool IsSuppressed() const override { return false; }
  bool NeedsFullDetail() const override { return false; }
  Vector3 WorldPosition() const override;

  const CAIObject* matchObject = nullptr;

 private:
  Family family;
};
