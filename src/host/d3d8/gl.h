#pragma once
// OpenGL 3.3 core for the device's files: the entry points come from the
// vendor-neutral OpenGL library, which dispatches to the current context.

#define GL_GLEXT_PROTOTYPES 1
#include <GL/glcorearb.h>
