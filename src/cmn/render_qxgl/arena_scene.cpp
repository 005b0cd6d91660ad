/*
 * Builds the arena components at scene load, runs them through the file loader and ties their
 * lifetime to one render object that draws nothing.
 */
#include "cmn/render_qxgl/arena_scene.h"

#include "cmn/render_qxgl/arena_components.h"
#include "cmn/render_qxgl/arena_file_loader.h"
#include "cmn/render_qxgl/render_allocator.h"
#include "lib/cmn/render_qxgl/render_obj.h"
#include "platform/runtime/print.h"

namespace {

class ArenaHolder final : public CRenderObj {
 public:
  ~ArenaHolder() override { ArenaComponents::Destroy(); }
  void Render() override {}
  int GetType() const override { return -1; }
};

}  // namespace

CRenderObj* RENDER_MakeArena(CHRScene* scene, int rinkKind) {
  ArenaComponents* arena = ArenaComponents::Create(kArenaAllComponents);
  auto* holder = arena ? RENDER_New<ArenaHolder>("ArenaComponents") : nullptr;
  if (!holder) {
    PRINT_print(PRINT_GRAPHICS, "RENDER_MakeArena - no room for the arena\n");
    // The components may exist although the holder could not be made; with no holder destructor to
    // run later, they are destroyed here.
    ArenaComponents::Destroy();
    return nullptr;
  }
  ArenaFileLoader loader;
  for (int i = 0; i < ARENA_COMPONENTS; ++i) loader.AddComponent(arena->InLoadOrder(i));
  ArenaInfo info;
  info.Fill(rinkKind);
  loader.Load(info, scene);
  return holder;
}
