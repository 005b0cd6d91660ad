/*
 * Answers level-of-detail queries for a figure from two sources: the render entry's index selects
 * the animation value that decides activity, while the match object supplies the position.
 */
#include "cmn/render_qxgl/figure_lod_item.h"

#include "cmn/ai/world/ai_object.h"
#include "cmn/render_qxgl/hr_interface.h"
#include "cmn/render_qxgl/player_objects.h"

namespace {

constexpr int kFirstActorEntry = 40;
constexpr int kFirstCrowdEntry = 47;

}  // namespace

bool FigureLodItem::IsActive() const {
  const CHRInterface* hr = renderEntry ? CHRInterface::Instance() : nullptr;
  if (!hr) return false;
  const int index = renderEntry->index;
  // The animation values count from 0 within each family: actor entry 42 reads value 2, crowd
  // entry 47 reads value 0.
  return family == Family::Actor ? hr->GetActorAnimValue(index - kFirstActorEntry) > 0
                                 : hr->GetCrowdAnimValue(index - kFirstCrowdEntry) > 0;
}

int FigureLodItem::GetInstance() const { return renderEntry ? renderEntry->index : -1; }

Vector3 FigureLodItem::WorldPosition() const {
  if (!matchObject) return {0, 0, 0};
  const CFVector3 at = matchObject->Position();
  return {at.x, at.y, at.z};
}
