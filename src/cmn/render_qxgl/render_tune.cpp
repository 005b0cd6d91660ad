// Least render tuner: the record with its category count; the categories hold no values yet.
#include "cmn/render_qxgl/render_tune.h"

#include <new>

namespace {

RenderTuner* tuner = nullptr;

}  // namespace

RenderTuner* RENDERTUNE_create() {
  if (!tuner) tuner = new (std::nothrow) RenderTuner{RENDERTUNE_CATEGORIES};
  return tuner;
}

void RENDERTUNE_destroy() {
  delete tuner;
  tuner = nullptr;
}

RenderTuner* RENDERTUNE_get() { return tuner; }
