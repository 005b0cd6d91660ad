#pragma once
// The faces of the 45 people of the match (40 players and 5 other persons):
// a skinned head model with its texture per person, bound to the face
// skeleton so that facial animation drives it. Faces come from
// "gamedata/faceKolt.viv", one small packed archive per face number; a
// missing number is replaced from a range that fits the person's face
// category, and failing that by the default face 5004. People with the same
// face share its texture.

#include <cstddef>
#include <cstdint>

#include "anim/skeleton/skeleton.h"
#include "cmn/render_qxgl/render_file_manager.h"
#include "platform/files/multiple_file_loader.h"

class CRenderFastModel;
class CTextureFile;
class RenderSkin;

constexpr int FACE_PERSONS = 45;
// The default face's entry beside the persons'.
constexpr int FACE_DEFAULT_ENTRY = 45;
constexpr int FACE_ENTRIES = 46;
constexpr int FACE_DEFAULT = 5004;
constexpr char FACE_ARCHIVE[] = "gamedata/faceKolt.viv";

// The three blocks of one face while the faces are built.
struct FaceBlocks {
  void* modelImage = nullptr;
  int32_t modelSize = 0;
  void* modelList = nullptr;
  int32_t listSize = 0;
  void* textureImage = nullptr;
  int32_t textureSize = 0;

  bool HasModel() const { return modelImage != nullptr; }
  // Duplicates another person's blocks (model image and texture with flags
  // 1024, the list with 1280); false, holding none, when one cannot be had.
  bool CopyFrom(const FaceBlocks& other);
  void Free();
};

// The replacement range of a face category (0-3) for a skater or a goalie.
struct FaceRange {
  int32_t minimum, maximum;
};
FaceRange FACE_Range(int category, bool goalie);

class FaceManager : public RenderFileManager {
 public:
  FaceManager();
  ~FaceManager() override;

  void Build() override;
  // The person's face texture file, following a shared entry; entry 45 is
  // the default face's. Null outside 0-45 or without a texture.
  void* GetResource(int person) override;
  // The person's face skin (no new object).
  CRenderObj* CreateInstance(int person) override;
  void ReleaseTextures() override;
  void ReleaseModels() override;
  const char* GetName() const override { return "FaceManager"; }

  // A face archive of exactly three packed members (".fsh", ".ord", ".orl"):
  // the model image and texture with the flags, the model list with the
  // render allocator's default flags plus 0x100.
  static bool UnpackFaceArchive(const void* archive, size_t size, FaceBlocks* blocks, uint32_t flags);

  // The face number each person ended with (0 before the build).
  int32_t FaceNumber(int person) const;
  // Face members read from the archive by the last build.
  int MemberLoads() const { return memberLoads; }
  CRenderFastModel* Model(int person) const;
  // The skeleton the next build skins the faces to; null (the default) skins
  // them to the match's face skeleton as it stands.
  void SetSkeleton(CSkeleton* faces) { skeleton = faces; }

 private:
  void BuildFaces(FaceBlocks* blocks);

  CSkeleton* skeleton = nullptr;

  CMultipleFileLoader loader;
  CRenderFastModel* models[FACE_PERSONS] = {};
  RenderSkin* skins[FACE_PERSONS] = {};
  CTextureFile* textures[FACE_ENTRIES] = {};
  // The entry whose texture an entry shares, -1 for its own.
  int32_t sharedWith[FACE_ENTRIES] = {};
  CTextureFile* common = nullptr;
  int32_t faces[FACE_PERSONS] = {};
  int memberLoads = 0;
};
