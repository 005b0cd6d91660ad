// Least render options: stored for the scene, which does not draw yet.
#include "cmn/render_qxgl/render_options.h"

RenderOptions g_RenderOptions;
