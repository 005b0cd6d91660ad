#pragma once
// The player skeleton the match's figures are skinned to, posed by the
// match's animation parts: each figure's skinning matrices come from its
// part in the player part list, taken relative to the part's root, and the
// figure's model matrix is that root's placement (the facing and position
// its trajectory gave it), so the figure is drawn as his player skates.
// Without the part list a figure shows the skeleton's rest pose.

#include "anim/player/body_parts.h"
#include "anim/skeleton/skeleton.h"
#include "cmn/render_qxgl/scene_figures.h"
#include "platform/math/vecmath.h"

class FigurePoseSkeleton {
 public:
  FigurePoseSkeleton() = default;
  FigurePoseSkeleton(const FigurePoseSkeleton&) = delete;
  FigurePoseSkeleton& operator=(const FigurePoseSkeleton&) = delete;

  // False (reported) when the skeleton file is missing or holds no skeleton.
  bool Load();
  void Release();
  // Null before a successful load.
  CSkeleton* Get() const { return figures.Get(); }

 private:
  static float* OnPose(void* user, int part, int kind, int argument);
  static int OnGetFlag(void* user, int part, int flag);
  static void OnSetFlag(void* user, int part, int flag, int value);

  RestPoseSkeleton figures;  // bound to the skins, posed through the callbacks
  RestPoseSkeleton rest;     // the rest pose while no part list poses the figures
};

// A hand skeleton of the match's body parts as the figures' hand skins see
// it: a figure's skinning matrices are those of its hand part, which hangs
// on the figure's animation part, taken relative to that part's root like
// the body's, so that a hand is drawn with the figure's placement as its
// model matrix. Without the figure's part they stay as the hand part gave them.
class HandPoseSkeleton {
 public:
  explicit HandPoseSkeleton(BodyPartKind side) : side(side) {}
  HandPoseSkeleton(const HandPoseSkeleton&) = delete;
  HandPoseSkeleton& operator=(const HandPoseSkeleton&) = delete;

  // The skeleton to skin the hands to; null while the match's hand skeleton
  // of this side is not loaded (the hands are left out then).
  CSkeleton* Get();

 private:
  static float* OnPose(void* user, int part, int kind, int argument);
  // The match's hand skeleton of this side, null when its file did not load.
  CSkeleton* Match() const;

  BodyPartKind side;
  CSkeleton view;  // no module: every request goes through the callbacks
};

// The placement of figure i's root (rotation and position, without the
// figure's scale); false when no animation part poses figure i.
bool FIGPOSE_RootMatrix(int figure, Matrix4* out);
