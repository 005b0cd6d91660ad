/*
 * Defines the two global option records, zero until other code sets them.
 */
#include "cmn/render_qxgl/render_options.h"

RenderOptions g_RenderOptions;

RenderDetailSettings g_RenderDetailSettings;
