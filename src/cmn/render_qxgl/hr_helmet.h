#pragma once
// A helmet model drawn on a player's head: a fast-model render object that
// carries its player's index. The player objects place it every frame; its
// render draws it where it was placed and never moves it.

#include <cstdint>

#include "lib/cmn/render_qxgl/render_fast_model.h"

class HRHelmet : public CRenderObjFastModel {
 public:
  HRHelmet(int playerIndex, CRenderFastModel* model) : CRenderObjFastModel(model), playerIndex(playerIndex) {}

  void Render() override { CRenderObjFastModel::Render(); }

  int32_t playerIndex;
};
