#pragma once
// The menu pointer's art: a visible flag, a position and one value its
// owner sets. Least form: the HUD art does not make the textured pointer
// (its "CRSR" and "TARG" quads) yet; the toolkit shows, hides and moves this
// record, and drawing it is left to that art.

struct GMPointerArt {
  bool visible = false;
  int x = 0;
  int y = 0;
  int value = 0;
};

// The pointer art in use (the toolkit's own record until the HUD art gives one).
GMPointerArt* GMGetPointerArt();
// The HUD art's record replaces the toolkit's (null restores it).
void GMSetPointerArt(GMPointerArt* art);
void GMPointerArtShow(bool shown);
void GMPointerArtMove(int x, int y);
bool GMPointerArtVisible();
