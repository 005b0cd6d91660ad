#pragma once
// A player model manager for the tests that hands out model-less render
// objects and remembers the row each came from.
#include <map>

#include "cmn/render_qxgl/hr_helmet.h"
#include "cmn/render_qxgl/player_file_manager.h"
#include "cmn/render_qxgl/render_allocator.h"
#include "cmn/render_qxgl/shadow_object.h"

namespace {

// The model row each object a fake manager handed out came from.
class RowLog {
 public:
  template <typename T>
  T* Remember(T* object, int row) {
    rows[object] = row;
    return object;
  }
  int Row(const CRenderObj* object) const {
    auto it = rows.find(object);
    return it == rows.end() ? -1 : it->second;
  }
  std::map<const CRenderObj*, int> rows;
};

// Hands out model-less objects and remembers the row of each.
class FakeModels : public PlayerFileManager, public RowLog {
 public:
  RenderSkin* CreateSkin(int row, int pose, CSkeleton* skeleton) override {
    RenderSkin* skin = row == 3 || row == 8 ? RENDER_New<ShadowObject>("ShadowObject", nullptr, skeleton, pose)
                                            : RENDER_New<RenderSkin>("RenderSkin", nullptr, skeleton, pose);
    return Remember(skin, row);
  }
  HRHelmet* CreateHelmet(int row, int pose) override {
    return Remember(RENDER_New<HRHelmet>("HRHelmet", pose, nullptr), row);
  }
  CRenderObj* CreateInstance(int row) override {
    return Remember<CRenderObj>(RENDER_New<CRenderObjFastModel>("CRenderObjFastModel", nullptr), row);
  }
};

}  // namespace
