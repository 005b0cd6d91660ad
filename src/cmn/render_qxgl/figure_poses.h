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

// A body part's skeleton of the match (the face or a hand) as the figures'
// skins of that part see it: a figure's skinning matrices are those of its
// body part, which hangs on the figure's animation part (the face's first
// matrices are the figure's own listed bones), taken relative to that part's
// root like the body's, so that the part is drawn with the figure's
// placement as its model matrix. Without the figure's part they stay as the
// body part gave them.
class BodyPartPoseSkeleton {
 public:
  explicit BodyPartPoseSkeleton(BodyPartKind kind) : kind(kind) {}
  BodyPartPoseSkeleton(const BodyPartPoseSkeleton&) = delete;
  BodyPartPoseSkeleton& operator=(const BodyPartPoseSkeleton&) = delete;

  // The skeleton to skin the part to; null while the match's skeleton of
  // this kind is not loaded (the part is left out then).
  CSkeleton* Get();

 private:
  static float* OnPose(void* user, int part, int kind, int argument);
  // The match's skeleton of this kind, null when its file did not load.
  CSkeleton* Match() const;

  BodyPartKind kind;
  CSkeleton view;  // no module: every request goes through the callbacks
};

// The placement of figure i's root (rotation and position, without the
// figure's scale); false when no animation part poses figure i.
bool FIGPOSE_RootMatrix(int figure, Matrix4* out);
