/*
 * Keeps one current pointer record, the built-in one or a replacement, and copies its position and
 * visible flag into two quads. Showing and moving change the record first and then place both
 * quads again, which keeps them in step. The built-in record has no quads, and placing skips null
 * ones, so state can be set before art exists.
 */
#include "gamemenu/menu_pointer.h"

#include "cmn/render_qxgl/render_allocator.h"
#include "lib/cmn/render_qxgl/render_quad.h"
#include "lib/cmn/render_qxgl/textures.h"
#include "platform/runtime/print.h"

namespace {

GMPointerArt ownArt;
GMPointerArt* art = &ownArt;

CRenderObjQuad* quadFor(CTextureLibrary* library, const char* name) {
  CTexture* texture = library->FindTexture(name);
  if (!texture) return nullptr;
  return RENDER_New<CRenderObjQuad>("CRenderObjQuad", 0.0f, 0.0f, 0.0f, static_cast<float>(texture->GetWidth()),
                                    static_cast<float>(texture->GetHeight()), texture);
}

void place(CRenderObjQuad* quad, const GMPointerArt& a) {
  if (!quad) return;
  quad->visible = a.visible ? 1 : 0;
  quad->SetRect(static_cast<float>(a.x), static_cast<float>(a.y), 0.0f, -1.0f, -1.0f);
}

}  // namespace

GMPointerArt* GMCreatePointerArt(CTextureFile* file) {
  if (!file) return nullptr;
  auto* library = RENDER_New<CTextureLibrary>("CTextureLibrary", 1, 0);
  if (!library) {
    RENDER_Delete(file);
    return nullptr;
  }
  library->SetFile(0, file, true);
  library->CreateTextures();
  auto* made = new GMPointerArt();
  made->file = file;
  made->library = library;
  made->pointer = quadFor(library, "CRSR");
  made->target = quadFor(library, "TARG");
  if (!made->pointer || !made->target) {
    PRINT_print(PRINT_GRAPHICS, "GMCreatePointerArt - the file has no \"CRSR\" or no \"TARG\"\n");
    // Either quad may be null here, while the record already holds the library, so the normal
    // teardown also serves a half-built record.
    GMDestroyPointerArt(made);
    return nullptr;
  }
  place(made->pointer, *made);
  place(made->target, *made);
  return made;
}

void GMDestroyPointerArt(GMPointerArt* a) {
  if (!a) return;
  // Falls back to the built-in record before the delete, or the next show or move would write to
  // freed memory.
  if (art == a) art = &ownArt;
  CRenderObj::Delete(a->pointer);
  CRenderObj::Delete(a->target);
  RENDER_Delete(a->library);
  delete a;
}

GMPointerArt* GMGetPointerArt() { return art; }

// Only the pointer changes: visibility and position are not carried over, and the previous record
// is not freed.
void GMSetPointerArt(GMPointerArt* replacement) { art = replacement ? replacement : &ownArt; }

void GMPointerArtShow(bool shown) {
  art->visible = shown;
  place(art->pointer, *art);
  place(art->target, *art);
}

void GMPointerArtMove(int x, int y) {
  art->x = x;
  art->y = y;
  place(art->pointer, *art);
  place(art->target, *art);
}

bool GMPointerArtVisible() { return art->visible; }
