/*
 * Keeps the render figures of the non-player people, from linking them to their match objects to
 * putting them in the draw lists. Bind sets the entry and match object that Place and the bench
 * drawing read later. AssembleModels, AttachHands and AttachFace fill the part table, and each
 * ends by rebuilding the detail groups, which only refer to parts. Drawing then picks a group or
 * the bench figure by the LOD item's value. Parts are owned here except the face, and groups are
 * emptied before their parts are deleted.
 */
#include "cmn/render_qxgl/actor_figures.h"

#include "cmn/ai/world/ai_world.h"
#include "cmn/render_qxgl/actors_file_manager.h"
#include "cmn/render_qxgl/player_file_manager.h"
#include "cmn/render_qxgl/player_objects.h"
#include "cmn/render_qxgl/render_allocator.h"
#include "cmn/render_qxgl/shadow_object.h"
#include "lib/cmn/render_qxgl/render.h"
#include "lib/cmn/render_qxgl/render_fast_model.h"
#include "platform/runtime/print.h"

namespace {

// Figures are numbered differently from entries: figure 0 gives 40 + 2 = 42, figure 2, the
// referee, gives 40, and figures 4 to 6 keep their own number as offset.
constexpr int kEntryOffsets[ACTOR_FIGURES] = {2, 3, 0, 1, 4, 5, 6};
constexpr int kHardwareVertexShaders = 9;
constexpr int kGroupBParts[] = {PART_FACE, PART_LEFT_HAND, PART_RIGHT_HAND, 1};
constexpr int kReferee = 2;
constexpr int kFaceDonor = 4;
constexpr int kFaceWearer = 6;
constexpr int kBenchCoaches = 2;

}  // namespace

int ACTOR_EntryOfFigure(int figure) {
  return figure >= 0 && figure < ACTOR_FIGURES ? ACTOR_FIRST_ENTRY + kEntryOffsets[figure] : -1;
}

void ActorFigures::Destroy() {
  for (int k = ACTOR_FIGURES - 1; k >= 0; --k) {
    ActorRenderFigure& f = figures[k];
    // Bench figures sit outside the part table, so ReleaseParts does not reach them.
    CRenderObj::Delete(f.benchFigure);
    f.benchFigure = nullptr;
  }
  ReleaseParts();
}

void ActorFigures::Bind() {
  const int32_t lighting = CRender::QueryCaps(kHardwareVertexShaders) ? 1 : 2;
  for (int k = 0; k < ACTOR_FIGURES; ++k) {
    ActorRenderFigure& f = figures[k];
    const int entry = ACTOR_EntryOfFigure(k);
    f.lodItem.renderEntry = RENDER_GetPlayerObject(entry);
    // Without a match world the object stays null, and Place then leaves the figure where it is.
    f.lodItem.matchObject = AI_WorldExists() ? AI_GetObject(entry) : nullptr;
    for (PlayerRenderGroup* group : {&f.groupA, &f.groupB}) {
      group->lodItem = &f.lodItem;
      group->lightingMode = lighting;
    }
  }
}

void ActorFigures::RegisterLodItems(LodManager* manager) {
  if (!manager) return;
  for (ActorRenderFigure& f : figures) manager->Add(&f.lodItem);
}

void ActorFigures::AssembleModels(ActorsFileManager* actors, CSkeleton* skeleton) {
  if (!actors) return;
  auto skin = [&](int figure, int row) { return actors->CreateSkin(row, skeleton, figures[figure].PoseInstance()); };
  // CreateSkin dresses coach rows by how many objects the row already has, so figure 0 must come
  // before figure 1 on each row: over ACTOR_COACH1 figure 0 finds a count of 0 and takes the first
  // outfit, figure 1 finds 1 and takes the second.
  figures[0].parts[0] = skin(0, ACTOR_COACH0);
  figures[0].parts[1] = skin(0, ACTOR_COACH1);
  figures[1].parts[1] = skin(1, ACTOR_COACH1);
  figures[1].parts[0] = skin(1, ACTOR_COACH0);
  ActorRenderFigure& referee = figures[kReferee];
  referee.parts[0] = skin(kReferee, ACTOR_REFEREE0);
  referee.parts[1] = skin(kReferee, ACTOR_REFEREE1);
  RenderSkin* reflection = skin(kReferee, ACTOR_REFEREE_REFLECTION);
  RenderSkin* shadow = skin(kReferee, ACTOR_REFEREE_SHADOW);
  PLAYEROBJ_SetFlagA(reflection);
  PLAYEROBJ_SetFlagA(shadow);
  referee.parts[PART_REFLECTION] = reflection ? RENDER_New<ReflectionObject>("ReflectionObject", reflection) : nullptr;
  // On success the wrapper holds the skin; if it could not be made, nothing else would keep the
  // skin, so it is deleted here.
  if (reflection && !referee.parts[PART_REFLECTION]) CRenderObj::Delete(reflection);
  referee.parts[PART_SHADOW] = shadow;
  for (int k : {3, 4, 5}) figures[k].parts[1] = skin(k, ACTOR_TRAINER);
  figures[6].parts[1] = skin(6, ACTOR_COACH1);
  // Skinned by the coach's own pose, as the players' bench figures are.
  for (int k = 0; k < kBenchCoaches; ++k) figures[k].benchFigure = skin(k, ACTOR_COACH_BENCH);
  // Groups are filled last because they take whatever the part slots hold at that moment; figures
  // 3 to 6 get no part 0 here, so their first group has nothing to draw.
  for (int k = 0; k < ACTOR_FIGURES; ++k) RebuildDetailGroups(k);
}

void ActorFigures::AttachHands(PlayerFileManager* models, CSkeleton* leftHand, CSkeleton* rightHand) {
  if (!models) return;
  for (ActorRenderFigure& f : figures) {
    RenderSkin* left = leftHand ? models->CreateSkin(39, f.PoseInstance(), leftHand) : nullptr;
    RenderSkin* right = rightHand ? models->CreateSkin(40, f.PoseInstance(), rightHand) : nullptr;
    PLAYEROBJ_SetFlagB(left);
    PLAYEROBJ_SetFlagB(right);
    // The old hands may still be in this group, so it is emptied before they are deleted. A null
    // skeleton leaves its slot null, which removes that hand.
    f.groupB.RemoveAll();
    CRenderObj::Delete(f.parts[PART_LEFT_HAND]);
    CRenderObj::Delete(f.parts[PART_RIGHT_HAND]);
    f.parts[PART_LEFT_HAND] = left;
    f.parts[PART_RIGHT_HAND] = right;
  }
  for (int k = 0; k < ACTOR_FIGURES; ++k) RebuildDetailGroups(k);
}

void ActorFigures::AttachFace(int figure, RenderSkin* face) {
  if (figure < 0 || figure >= ACTOR_FIGURES) return;
  if (figure == kFaceDonor) {
    figure = kFaceWearer;
    // The skin was made for figure 4, so it is switched to the pose instance of the figure that
    // wears it.
    if (face) face->partIndex = figures[kFaceWearer].PoseInstance();
  }
  // The previous face is overwritten without being deleted, since this class does not own faces;
  // null takes the face off.
  figures[figure].parts[PART_FACE] = face;
  RebuildDetailGroups(figure);
}

void ActorFigures::BindTextureFile(int figure, CTextureFile* file) {
  if (figure < 0 || figure >= ACTOR_FIGURES || !file) return;
  ActorRenderFigure& f = figures[figure];
  for (CRenderObj* part : f.parts)
    if (CRenderObjFastModel* model = PLAYEROBJ_AsModel(part)) model->SetTextureFile(file);
  if (f.benchFigure) f.benchFigure->SetTextureFile(file);
}

void ActorFigures::RebuildDetailGroups(int figure) {
  if (figure < 0 || figure >= ACTOR_FIGURES) return;
  ActorRenderFigure& f = figures[figure];
  f.groupA.RemoveAll();
  f.groupB.RemoveAll();
  if (f.parts[0]) f.groupA.Append(f.parts[0]);
  for (int slot : kGroupBParts)
    if (f.parts[slot]) f.groupB.Append(f.parts[slot]);
}

void ActorFigures::AddToDrawList(CRenderObjGroup* list) {
  if (!list) return;
  for (ActorRenderFigure& f : figures) {
    switch (f.lodItem.lod) {
      case 0: list->Append(&f.groupA); break;
      case 1: list->Append(&f.groupB); break;
      case ACTOR_STATE_BENCH:
        if (!f.benchFigure) break;
        // Placed at draw time because Place moves only the table's parts.
        PlayerObjects::PlaceBenchFigure(f.benchFigure, f.lodItem.matchObject, f.lodItem.renderEntry);
        list->Append(f.benchFigure);
        break;
      default: break;
    }
  }
}

void ActorFigures::AddShadowAndReflection(CRenderObjGroup* reflections, CRenderObjGroup* shadows) {
  ActorRenderFigure& referee = figures[kReferee];
  if (referee.lodItem.lod < 0) return;
  if (reflections && referee.parts[PART_REFLECTION]) reflections->Append(referee.parts[PART_REFLECTION]);
  CRenderObj* shadow = referee.parts[PART_SHADOW];
  // The reflection is already added by now, so a missing shadow does not hold it back.
  if (!shadows || !shadow) return;
  if (shadow->GetType() == ShadowObject::kType)
    static_cast<ShadowObject*>(shadow)->UpdateLights(referee.lodItem.WorldPosition());
  shadows->Append(shadow);
}

void ActorFigures::Place() {
  for (ActorRenderFigure& f : figures) {
    if (!f.lodItem.matchObject) continue;
    const Matrix4 at = PLAYEROBJ_FigureMatrix(*f.lodItem.matchObject);
    for (CRenderObj* part : f.parts)
      if (CRenderObjFastModel* model = PLAYEROBJ_AsModel(part)) model->matrix = at;
    CRenderObj* reflection = f.parts[PART_REFLECTION];
    // This slot holds a wrapper, so the matrix has to be written to the skin inside it.
    if (reflection && reflection->GetType() == ReflectionObject::kType) {
      RenderSkin* mirrored = static_cast<ReflectionObject*>(reflection)->skin;
      if (mirrored) mirrored->matrix = at;
    }
  }
}

void ActorFigures::ReleaseParts() {
  for (ActorRenderFigure& f : figures) {
    f.groupA.RemoveAll();
    f.groupB.RemoveAll();
    // The face belongs to the face manager.
    f.parts[PART_FACE] = nullptr;
    for (CRenderObj*& part : f.parts) {
      CRenderObj::Delete(part);
      part = nullptr;
    }
  }
}
