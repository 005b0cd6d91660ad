#include "cmn/render_qxgl/player_objects.h"

namespace {

RenderPlayerObject figures[RENDER_PLAYER_OBJECTS];

}  // namespace

RenderPlayerObject* RENDER_GetPlayerObject(int index) {
  return index >= 0 && index < RENDER_PLAYER_OBJECTS ? &figures[index] : nullptr;
}

void RENDER_ResetPlayerObjects() {
  for (RenderPlayerObject& figure : figures) figure = RenderPlayerObject{};
}
