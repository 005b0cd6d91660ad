#pragma once
// The menu and overlay art's texture files: a shape file image made into a
// "CTextureFile" through the render allocator.

#include <cstddef>

class CTextureFile;

// A texture file over the image of size bytes (a game-heap block, freed with
// the file); null, the image not taken, when it is no shape file or there is
// no room.
CTextureFile* GMCreateTextureFile(void* data, size_t size);
// Destroys a file made by GMCreateTextureFile; nothing for null.
void GMDestroyTextureFile(CTextureFile* file);
