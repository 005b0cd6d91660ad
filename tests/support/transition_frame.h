#pragma once
// One frame of the screen transitions as the render frame draws it: the scene
// captured into the transitions' texture viewport while its capture count is
// above 0, then a main viewport of size x size with the running transition
// over it, and the dispatcher's posted events (the transition sounds).

#include "camera/screen_transitions.h"
#include "lib/cmn/render_qxgl/render.h"
#include "lib/cmn/render_qxgl/viewport.h"
#include "platform/events/event_dispatcher.h"

inline void TRANSFRAME_Draw(int size) {
  CRenderViewPortTexture* texture = TRANS_GetViewport();
  if (texture && texture->renderCount > 0) {
    CRender::BeginFrame(0);
    texture->Begin();
    texture->Clear();
    texture->RenderScene();
    texture->End();
    CRender::EndFrame(0);
  }
  CRenderViewPort main(0, 0, static_cast<float>(size), static_cast<float>(size), 1, 10000, nullptr, nullptr, 0, 0, 1);
  main.Begin();
  main.Clear();
  TRANS_Update();
  main.End();
  EVUpdate();
}
