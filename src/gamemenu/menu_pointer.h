#pragma once
// The menu pointer's art: a visible flag, a position and one value its
// owner sets, and, when made over a texture file, the pointer ("CRSR") and
// target mark ("TARG") quads that follow them. The HUD art makes it; until
// it does, the toolkit shows, hides and moves a record of its own.

class CRenderObjQuad;
class CTextureFile;
class CTextureLibrary;

struct GMPointerArt {
  bool visible = false;
  int x = 0;
  int y = 0;
  int value = 0;
  CTextureFile* file = nullptr;
  CTextureLibrary* library = nullptr;
  CRenderObjQuad* pointer = nullptr;
  CRenderObjQuad* target = nullptr;
};

// Over a texture file of the render allocator, which it takes: a library for
// the file and a quad for each of the shapes "CRSR" and "TARG", sized and
// mapped from the shape's rectangle; null (the file released) without them.
GMPointerArt* GMCreatePointerArt(CTextureFile* file);
// Releases the quads, the library and its file; nothing for null.
void GMDestroyPointerArt(GMPointerArt* art);

// The pointer art in use (the toolkit's own record until the HUD art gives one).
GMPointerArt* GMGetPointerArt();
// The HUD art's record replaces the toolkit's (null restores it).
void GMSetPointerArt(GMPointerArt* art);
void GMPointerArtShow(bool shown);
void GMPointerArtMove(int x, int y);
bool GMPointerArtVisible();
