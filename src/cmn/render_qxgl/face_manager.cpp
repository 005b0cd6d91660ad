/*
 * Gives each person a face model, a texture and a skin from one archive. Build settles on a face
 * number per person, loads the blocks in archive order, fills gaps with the default face and hands
 * the blocks to BuildFaces, which turns them into render objects and passes on or frees each one.
 * Persons with the same face have their own models but share one texture through sharedWith, which
 * GetResource follows. Skins are built on models and textures, so the destructor releases skins
 * and models first.
 */
#include "cmn/render_qxgl/face_manager.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "anim/player/body_parts.h"
#include "cmn/render_qxgl/packed_members.h"
#include "cmn/render_qxgl/player_objects.h"
#include "cmn/render_qxgl/render_allocator.h"
#include "lib/cmn/render_qxgl/render.h"
#include "lib/cmn/render_qxgl/render_fast_model.h"
#include "lib/cmn/render_qxgl/render_model.h"
#include "lib/cmn/render_qxgl/textures.h"
#include "platform/files/viv_header.h"
#include "platform/memory/heap.h"
#include "platform/runtime/print.h"

namespace {

constexpr char kTag[] = "face_manager.cpp";
constexpr uint32_t kCommonFlags = 0x400;
constexpr uint32_t kMemberFlags = 0x500;
constexpr uint32_t kBlockFlags = 1024;
constexpr uint32_t kListFlags = 1280;
constexpr uint32_t kListExtraFlags = 0x100;
constexpr int kFaceLightBlock = 1;
constexpr int kAlphaTestState = 6;
constexpr int kNameBytes = VIVHeader::kNameBytes;

// Skater and goalie ranges by category, typed from the table of replacements.
constexpr FaceRange kRanges[4][2] = {
    {{5041, 5050}, {5010, 5010}},
    {{5000, 5037}, {5014, 5015}},
    {{5051, 5060}, {5007, 5007}},
    {{5038, 5040}, {5038, 5039}},
};

struct FaceRecord {
  int32_t face;
  uint32_t offset;
  int32_t person;
};

// "FACE%04d.viv" of a face; false when the number does not fit a member name.
bool MemberName(int32_t face, char (&name)[kNameBytes]) {
  // snprintf returns the full length it needed, so a name cut short shows up as kNameBytes or
  // more. Face 5001 gives FACE5001.viv, 12 characters.
  const int written = std::snprintf(name, sizeof name, "FACE%04d.viv", face);
  return face >= 0 && written > 0 && written < kNameBytes;
}

// A number that makes no valid name yields 0, which Build treats as not in the archive.
uint32_t OffsetOf(const VIVHeader& archive, int32_t face) {
  char name[kNameBytes];
  return MemberName(face, name) ? archive.MemberOffset(name) : 0;
}

void* CopyBlock(const void* block, int32_t size, uint32_t flags) {
  if (!block || size <= 0) return nullptr;
  void* copy = MEM_alloc(kTag, size, flags);
  if (copy) std::memcpy(copy, block, static_cast<size_t>(size));
  return copy;
}

// The face's member loaded and unpacked into blocks; false when it cannot be.
bool LoadFace(VIVHeader& archive, int32_t face, FaceBlocks* blocks, uint32_t flags) {
  char name[kNameBytes];
  if (!MemberName(face, name)) return false;
  void* member = archive.LoadMember(name, kMemberFlags);
  if (!member) return false;
  const bool unpacked = FaceManager::UnpackFaceArchive(member, static_cast<size_t>(MEM_size(member)), blocks, flags);
  // The member is only the packed source, so it is freed whether or not the unpacking worked.
  MEM_free(member);
  return unpacked;
}

}  // namespace

// The mask holds the row to 0-3 for any category: 6 picks row 2.
FaceRange FACE_Range(int category, bool goalie) { return kRanges[category & 3][goalie ? 1 : 0]; }

bool FaceBlocks::CopyFrom(const FaceBlocks& other) {
  // The old blocks go first, so other must be a different object. Sizes are set only once all
  // three copies exist; a partial set is freed and leaves this empty.
  Free();
  modelImage = CopyBlock(other.modelImage, other.modelSize, kBlockFlags);
  modelList = CopyBlock(other.modelList, other.listSize, kListFlags);
  textureImage = CopyBlock(other.textureImage, other.textureSize, kBlockFlags);
  if (!modelImage || !modelList || !textureImage) {
    Free();
    return false;
  }
  modelSize = other.modelSize;
  listSize = other.listSize;
  textureSize = other.textureSize;
  return true;
}

void FaceBlocks::Free() {
  for (void* block : {modelImage, modelList, textureImage})
    if (block) MEM_free(block);
  *this = FaceBlocks{};
}

FaceManager::FaceManager() { std::fill(std::begin(sharedWith), std::end(sharedWith), -1); }

FaceManager::~FaceManager() {
  ReleaseModels();
  ReleaseTextures();
}

// Unpacks into local members and frees the old blocks only on success, so a failed call leaves the
// caller's blocks as they were. The members are listed picture first, while FaceBlocks starts with
// the model image, hence the reordering at the end.
bool FaceManager::UnpackFaceArchive(const void* archive, size_t size, FaceBlocks* blocks, uint32_t flags) {
  if (!blocks) return false;
  const uint32_t listFlags = static_cast<uint32_t>(RenderAllocator().TopFlags()) | kListExtraFlags;
  PackedMember members[3] = {{".fsh", flags, nullptr, 0}, {".ord", flags, nullptr, 0}, {".orl", listFlags, nullptr, 0}};
  if (!RENDER_UnpackMembers(archive, size, members, 3, kTag, "FaceManager::UnpackFaceArchive")) return false;
  blocks->Free();
  *blocks = FaceBlocks{members[1].block, members[1].size, members[2].block, members[2].size, members[0].block,
                       members[0].size};
  return true;
}

void FaceManager::Build() {
  VIVHeader archive;
  memberLoads = 0;
  if (!archive.Open(FACE_ARCHIVE)) {
    PRINT_print(PRINT_GRAPHICS, "FaceManager::Build - '%s' did not open\n", FACE_ARCHIVE);
    return;
  }
  const uint32_t defaultOffset = OffsetOf(archive, FACE_DEFAULT);
  if (void* image = archive.LoadMember("FACECMN.fsh", kCommonFlags)) {
    common = RENDER_New<CTextureFile>("CTextureFile", image, static_cast<size_t>(MEM_size(image)), true);
    if (!common) MEM_free(image);
  }

  FaceRecord records[FACE_PERSONS];
  for (int person = 0; person < FACE_PERSONS; ++person) {
    const PlayerRenderEntry* entry = RENDER_GetPlayerObject(person);
    int32_t face = entry->faceId;
    uint32_t offset = OffsetOf(archive, face);
    if (offset < 1) {
      const FaceRange range = FACE_Range(entry->skinKind % 4, entry->IsGoalie());
      const int32_t span = range.maximum - range.minimum + 1;
      // Folds an absent face number into the range, the same way each time. For a skater of
      // category 1 the range is 5000-5037, span 38: 5055 leaves 1 and becomes 5001. Adding span
      // before the second remainder keeps a negative number in range: -1 becomes 5037.
      face = range.minimum + ((face % span) + span) % span;
      offset = OffsetOf(archive, face);
    }
    if (offset < 1) {
      face = FACE_DEFAULT;
      offset = defaultOffset;
    }
    records[person] = FaceRecord{face, offset, person};
  }
  // Sorting by offset makes the loads run forward through the archive and puts persons with the
  // same face side by side, which the copying below relies on.
  std::stable_sort(std::begin(records), std::end(records),
                   [](const FaceRecord& a, const FaceRecord& b) { return a.offset < b.offset; });

  FaceBlocks blocks[FACE_PERSONS];
  bool missing = false;
  int defaultPerson = -1;
  for (int i = 0; i < FACE_PERSONS; ++i) {
    const FaceRecord& record = records[i];
    faces[record.person] = record.face;
    FaceBlocks& own = blocks[record.person];
    // If persons 3, 7 and 12 wear one face, 3 loads it, 7 copies from 3 and 12 from 7. Each needs
    // separate blocks because its model takes them over. After a failed load the copies find null
    // blocks and fail too, so the whole group counts as missing.
    if (i > 0 && record.face == records[i - 1].face) {
      if (!own.CopyFrom(blocks[records[i - 1].person])) missing = true;
    } else {
      ++memberLoads;
      if (!LoadFace(archive, record.face, &own, kBlockFlags)) missing = true;
    }
    if (record.face == FACE_DEFAULT && own.HasModel() && defaultPerson < 0) defaultPerson = record.person;
  }
  if (missing) {
    FaceBlocks spare;
    // Prefers default-face blocks that a person already holds; otherwise the default is loaded
    // once into spare. A person's face number changes only when the copy succeeds, so it matches
    // the blocks.
    const FaceBlocks* fallback = defaultPerson >= 0 ? &blocks[defaultPerson] : nullptr;
    if (!fallback) {
      ++memberLoads;
      if (LoadFace(archive, FACE_DEFAULT, &spare, kListFlags)) fallback = &spare;
    }
    for (int person = 0; person < FACE_PERSONS; ++person) {
      if (blocks[person].HasModel() || !fallback) continue;
      if (blocks[person].CopyFrom(*fallback)) faces[person] = FACE_DEFAULT;
    }
    spare.Free();
  }
  archive.Close();

  const int lightSlot = CRender::ShaderSlotOf("gpIrradiance");
  void* light = CRender::GetIrradianceSlot(kFaceLightBlock);
  // The slot is pushed only around the build, and the pop has the same condition to keep the two
  // paired.
  if (light) CRender::PushShaderSlot(lightSlot, light);
  BuildFaces(blocks);
  if (light) CRender::PopShaderSlot(lightSlot);
}

// Persons without a model image are skipped and keep null entries. For the others each block ends
// up owned by a render object or freed.
void FaceManager::BuildFaces(FaceBlocks* blocks) {
  CSkeleton* faceSkeleton = skeleton ? skeleton : ANIM_GetFaceSkeleton();
  for (int person = 0; person < FACE_PERSONS; ++person) {
    FaceBlocks& own = blocks[person];
    if (!own.HasModel()) continue;
    char name[CRenderFastModel::kNameBytes];
    std::snprintf(name, sizeof name, "Face%04d", faces[person]);
    // The model keeps its image and list; the texture file its picture.
    models[person] = RENDER_New<CRenderFastModel>("CRenderFastModel", name, own.modelImage,
                                                  static_cast<uint32_t>(own.modelSize), own.modelList,
                                                  static_cast<uint32_t>(own.listSize), true);
    if (!models[person]) {
      MEM_free(own.modelImage);
      MEM_free(own.modelList);
    }
    // By now the blocks belong to the model or have been freed, so these pointers must not be used
    // again.
    own.modelImage = own.modelList = nullptr;
    // A person whose face an earlier person wears shares that texture.
    for (int earlier = 0; earlier < person && sharedWith[person] < 0; ++earlier)
      if (faces[earlier] == faces[person] && textures[earlier]) sharedWith[person] = earlier;
    // Only a texture's owner has a non-null entry in textures, so sharedWith points straight at an
    // owner: with persons 3, 7 and 12 on one face, both 7 and 12 hold 3. If the texture of 3 could
    // not be made, 7 tries with its own picture.
    if (sharedWith[person] < 0) {
      textures[person] = RENDER_New<CTextureFile>("CTextureFile", own.textureImage,
                                                  static_cast<size_t>(own.textureSize), true);
      if (!textures[person]) MEM_free(own.textureImage);
    } else {
      MEM_free(own.textureImage);
    }
    own.textureImage = nullptr;
    // The first owner of a default-face texture also lends it to the default entry.
    if (faces[person] == FACE_DEFAULT && sharedWith[FACE_DEFAULT_ENTRY] < 0 && textures[person])
      sharedWith[FACE_DEFAULT_ENTRY] = person;
    if (!models[person]) continue;
    skins[person] = RENDER_New<RenderSkin>("RenderSkin", models[person], faceSkeleton, person);
    if (!skins[person]) continue;
    // Going through GetResource gives a sharing person the owner's texture, since its own entry is
    // null.
    if (CTextureFile* texture = static_cast<CTextureFile*>(GetResource(person))) skins[person]->SetTextureFile(texture);
    if (common) skins[person]->SetTextureFile(common);
    skins[person]->SetRenderState(kAlphaTestState, 0);
  }
}

void* FaceManager::GetResource(int person) {
  if (person < 0 || person >= FACE_ENTRIES) return nullptr;
  // One step is enough, because an owner never shares from another entry.
  const int entry = sharedWith[person] >= 0 ? sharedWith[person] : person;
  return textures[entry];
}

// Makes nothing new: it returns the skin from BuildFaces, which ReleaseModels still deletes.
CRenderObj* FaceManager::CreateInstance(int person) {
  return person >= 0 && person < FACE_PERSONS ? skins[person] : nullptr;
}

void FaceManager::ReleaseTextures() {
  for (int entry = 0; entry < FACE_ENTRIES; ++entry) {
    // Only owners delete, so a shared texture is released once. Resetting sharedWith to -1
    // restores the state the constructor set.
    if (sharedWith[entry] < 0) RENDER_Delete(textures[entry]);
    textures[entry] = nullptr;
    sharedWith[entry] = -1;
  }
  RENDER_Delete(common);
  common = nullptr;
}

void FaceManager::ReleaseModels() {
  for (int person = 0; person < FACE_PERSONS; ++person) {
    // The skin was built on the model, so it goes first.
    CRenderObj::Delete(skins[person]);
    skins[person] = nullptr;
    RENDER_Delete(models[person]);
    models[person] = nullptr;
  }
}

// Gives the number after any replacement, which can differ from the player entry's faceId; 0 when
// person is out of range.
int32_t FaceManager::FaceNumber(int person) const {
  return person >= 0 && person < FACE_PERSONS ? faces[person] : 0;
}

CRenderFastModel* FaceManager::Model(int person) const {
  return person >= 0 && person < FACE_PERSONS ? models[person] : nullptr;
}
