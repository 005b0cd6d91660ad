#include "gamemenu/menu_pointer.h"

namespace {

GMPointerArt ownArt;
GMPointerArt* art = &ownArt;

}  // namespace

GMPointerArt* GMGetPointerArt() { return art; }

void GMSetPointerArt(GMPointerArt* replacement) { art = replacement ? replacement : &ownArt; }

void GMPointerArtShow(bool shown) { art->visible = shown; }

void GMPointerArtMove(int x, int y) {
  art->x = x;
  art->y = y;
}

bool GMPointerArtVisible() { return art->visible; }
