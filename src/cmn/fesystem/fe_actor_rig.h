#pragma once
// The animation objects of one front-end model: its body skeleton, part,
// pose set and request; an optional face skeleton whose part hangs on the
// body's "head" bone; and an animation bank, its own or the one bank the
// front-end models share (alive while a rig uses it). Animations are played
// by their number in the model's ".map" index.

#include <cstdint>

#include "anim/banks/keyed_bank.h"

class CAnimBank;
class CAnimPart;
class CAnimPartList;
class CAnimPoseSet;
class CAnimRequest;
class CAnimRequestManager;
class CClock;
class CSkeleton;
namespace QXGLAnim {
class ModuleBounds;
}

class FEActorRig {
 public:
  // Item flags: play mode 3 (callbacks per frame and at the end), plus 8 for a model that holds.
  static constexpr uint32_t kPlayMode = 3;
  static constexpr uint32_t kHoldFlag = 8;
  static constexpr uint32_t kModuleFlags = 1025;
  static constexpr uint32_t kIndexFlags = 1;
  // The animation module every front-end model shares.
  static constexpr const char* kSharedAnimation = "fe/play_an.o";

  FEActorRig() = default;
  ~FEActorRig() { Destroy(); }
  FEActorRig(const FEActorRig&) = delete;
  FEActorRig& operator=(const FEActorRig&) = delete;

  // Builds the rig over game-heap blocks it takes over: the skeleton module,
  // the face skeleton module (or null), the animation module (null: the
  // shared bank) and the ".map" index. With share, a new bank becomes the
  // shared one. False (nothing kept) without a skeleton or a bank.
  bool Build(void* skeletonModule, void* faceSkeletonModule, void* animationModule, void* bankIndex, bool share,
             CClock* clock);
  // Loads "%s.o" of the three modules (the animation module only when it is
  // not the shared one already loaded, which it then becomes) and "%s.map"
  // of bank, then builds. faceSkeleton may be null.
  bool LoadRig(const char* skeleton, const char* faceSkeleton, const char* animation, const char* bank,
               CClock* clock);
  // Plays animation number index of the index file from frame 0.
  bool StartAnimation(int index, float speed, uint32_t flags, bool hold);
  bool IsPlaying() const;
  float GetLength() const;
  float GetFrame() const;
  // Advances the body's animation and evaluates its pose.
  void EvaluatePose();
  void Destroy();

  CSkeleton* Body() const { return body; }
  CSkeleton* Face() const { return face; }
  CAnimPart* BodyPart() const;
  CAnimPart* FacePart() const;
  CAnimBank* Bank() const { return bank; }
  CAnimRequest* BodyRequest() const;

  static CAnimBank* SharedBank();
  static int SharedUsers();

 private:
  // Skeleton, part list, pose set and request of a figure.
  struct Figure {
    CSkeleton* skeleton = nullptr;
    CAnimPartList* parts = nullptr;
    CAnimPoseSet* poses = nullptr;
    CAnimRequestManager* requests = nullptr;
  };
  void BuildFigure(Figure& figure, CAnimPartList* parts, void* module, CClock* clock);
  void AttachFace();
  void DestroyFigure(Figure& figure);
  const void* Animation(int index) const;

  Figure bodyFigure;
  Figure faceFigure;
  CSkeleton* body = nullptr;
  CSkeleton* face = nullptr;
  CAnimBank* bank = nullptr;
  QXGLAnim::ModuleBounds* bounds = nullptr;
  KeyedBank index;
  int32_t handle = -1;
  void* skeletonImage = nullptr;
  void* faceImage = nullptr;
  void* indexImage = nullptr;
};
