/*
 * Checks that a block of memory is a shape file before building a texture file over it in the
 * render allocator, and prints a message and gives null when the check or the allocation fails.
 */
#include "gamemenu/gm_texture_file.h"

#include "cmn/render_qxgl/render_allocator.h"
#include "lib/cmn/render_qxgl/textures.h"
#include "platform/image/shape_file.h"
#include "platform/runtime/print.h"

CTextureFile* GMCreateTextureFile(void* data, size_t size) {
  if (!data || !FSH_check(data, size)) {
    PRINT_print(PRINT_GRAPHICS, "GMCreateTextureFile - the image of %zu bytes is not a shape file\n", size);
    return nullptr;
  }
  auto* file = RENDER_New<CTextureFile>("CTextureFile", data, size, true);
  if (!file) PRINT_print(PRINT_GRAPHICS, "GMCreateTextureFile - no room for the texture file\n");
  return file;
}

void GMDestroyTextureFile(CTextureFile* file) { RENDER_Delete(file); }
