#pragma once
// The front-end renderer: draws the objects of the engine's live packages
// over the match in a 640 x 480 layout space around the screen centre. One
// transform slot per engine group; every object becomes screen-space quads
// fed to a quad batch over the graphics library's textured batch; strings
// and images keep their prepared quads between frames in two caches, so an
// unchanged object is replayed rather than rebuilt. Main thread only.
//
// Resources: the host's resolver leaves an object's resource in its first
// handle word as a game-heap address (Ptr32): an image's CTexture, a
// string's CRenderFont.

#include <cstdint>
#include <vector>

#include "cmn/feng_support/fe_host.h"
#include "lib/cmn/feng/fengine.h"
#include "platform/math/vecmath.h"

class CRenderCamera;
class CRenderFont;
class CRenderViewPort;
class CTexture;
class FEObject;
class FEString;
struct Font;

// Up to 256 vertices (63 quads) of one texture and matrix, flushed as
// triangle lists when the texture or matrix changes, when full, and at the
// end of the pass.
class CFEngQuadBatch {
 public:
  static constexpr int kVertices = 256;

  struct Vertex {
    float x, y, z;
    float u, v;
    uint32_t colour;
  };

  // None: flush and mark untextured (held quads are dropped at the next flush).
  void SetTexture(CTexture* texture);
  void SetMatrix(const Matrix4& matrix);
  void AddQuad(const Vector4 positions[4], const float uv[4][2], const uint32_t colours[4]);
  void Flush();

  int Held() const { return count; }
  // Graphics-library flushes (device draws) since the last reset.
  uint32_t draws = 0;
  // Draws (these and untextured quads) in another texture than the draw
  // before, none counting as a texture.
  uint32_t textureChanges = 0;
  // An untextured quad drawn past the batch.
  void NoteUntexturedDraw();

 private:
  int mode = 2;
  CTexture* texture = nullptr;
  const CTexture* lastDrawn = nullptr;
  Matrix4 matrix = g_IdentityMatrix4;
  bool matrixChanged = true;
  bool textured = false;
  Vertex vertices[kVertices] = {};
  int count = 0;
};

// A pool of screen-space quads and a pool of entries, one entry per object,
// each with its own list of quads. Sized at construction, allocated by
// Allocate (the renderer's SetMode).
class CFEngQuadCache {
 public:
  struct Quad {
    int32_t next;
    Vector4 corners[4];
    float uv[4][2];
    uint32_t colours[4];
  };
  struct Entry {
    int32_t next, previous;
    const FEObject* object;
    CTexture* texture;
    int32_t count, head, tail;
    uint32_t pass;  // the last pass that drew the object
  };

  CFEngQuadCache(int quads, int entries) : quadCapacity(quads), entryCapacity(entries) {}
  void Allocate();
  bool Allocated() const { return !quads.empty(); }

  // The object's entry emptied for n quads, or a fresh one; null when the
  // pools cannot hold it (an old entry is then freed: the object draws
  // uncached and tries again next frame).
  Entry* Acquire(const FEObject* object, int n);
  Entry* Find(const FEObject* object);
  // Appends a quad to the entry; false when the pool is out of quads.
  Quad* AddQuad(Entry* entry);
  // Every quad of the entry into the batch, in order.
  void Replay(const Entry* entry, CFEngQuadBatch& batch) const;
  // Every corner colour of the entry's quads.
  void Recolour(const Entry* entry, const uint32_t colours[4]);
  // Whether the entry's quads are drawn in these corner colours (an empty entry is).
  bool HasColours(const Entry* entry, const uint32_t colours[4]) const;
  // The object's entry leaves the cache; its quads return to the pool.
  void Drop(const FEObject* object);
  // Marks the entry as drawn in this pass.
  void Use(Entry* entry) { entry->pass = pass; }
  // Ends a pass: every entry whose object was not drawn in it leaves the
  // cache. An object left out of a frame (hidden, transparent, its package
  // asleep) loses the change marks of that frame with it, so its quads
  // could no longer be trusted when it is drawn again.
  void EndPass();

  // The entry's quads in order (what Replay hands the batch).
  std::vector<Quad> QuadsOf(const Entry* entry) const;
  int QuadsInUse() const { return quadsInUse; }
  int EntriesInUse() const { return entriesInUse; }

 private:
  void FreeQuads(Entry* entry);
  void FreeEntry(int index);

  int quadCapacity;
  int entryCapacity;
  std::vector<Quad> quads;
  std::vector<int32_t> freeQuads;
  std::vector<Entry> entries;
  std::vector<int32_t> freeEntries;
  int32_t inUseHead = -1;
  uint32_t pass = 0;
  int quadsInUse = 0;
  int entriesInUse = 0;
};

class CFEngRenderer {
 public:
  struct Slot {
    Matrix4 matrix;
    int32_t colour[4];  // red, green, blue, alpha
    uint32_t flags;     // bit 1: scaled or rotated; bit 0: computed
  };
  struct Rect {
    float left, top, right, bottom;
  };

  // Makes the one renderer (and the identity size matrix); a second call keeps it.
  static CFEngRenderer* Create();
  static CFEngRenderer* Instance();
  static void Destroy();

  // The mode (1: in game); makes the camera, scene view and caches when missing.
  void SetMode(int mode);
  // Opens the pass (when enabled, not open and the viewport exists): begins
  // the viewport and pushes screen space, depth test and z-write off and
  // blending on the menus' render-state stack.
  void DrawBegin();
  // Flushes the batch, pops the states, ends the viewport, closes the pass.
  void DrawEnd();
  void UpdateTransform(uint16_t slot, FEObject* object);
  // Draws the list from its end to its start while the pass is open.
  void DrawObjects(const FEDrawEntry* list, uint32_t count);

  // The object's matrix from its pivot, position, rotation and size.
  static Matrix4 ObjectMatrix(const FEObject& object);
  // The object's matrix through its parent slot and the layout matrix.
  Matrix4 ObjectScreenMatrix(const FEObject& object) const;
  // The screen rectangle of images, movies and animated images; false for other kinds.
  bool ObjectBounds(const FEObject& object, Rect* rect) const;
  // Whether the screen point lies in the object's bounds.
  bool HitTest(float x, float y, const FEObject& object) const;
  // The object's cached quads leave their cache (its package unloads).
  void DropObject(const FEObject* object);

  // Width of the first line of text (up to '\n' or '^'), kerning included.
  static float TextWidth(const Font* font, const uint16_t* text);
  // Height of the text's lines, extra spacing added at every break.
  static float TextHeight(const Font* font, const uint16_t* text, int extraSpacing);

  // Lays the text out into the cache entry, or the batch without one; the
  // number of quads emitted.
  int LayoutText(const Font* font, uint32_t alignment, int extraSpacing, const uint16_t* text, float x, float y,
                 float widthLimit, uint32_t colour, const Matrix4& matrix, CFEngQuadCache::Entry* entry);

  // The texture that draws a font's glyph picture (a copy with the
  // information block the library texture needs), made on first use.
  CTexture* FontTexture(const CRenderFont* font);

  Slot slots[FENG_TRANSFORM_SLOTS];
  bool passOpen = false;
  bool enabled = false;
  bool skipPass = false;
  int mode = 0;
  // The layout scale factors (the host forces them to 1 for "safezone.fng").
  float layoutScale[2] = {1.0f, 1.0f};
  CFEngQuadBatch batch;
  CFEngQuadCache glyphCache{1024, 256};
  CFEngQuadCache imageCache{64, 64};
  // Quads built from objects (not replayed from a cache) since the last reset.
  uint32_t quadsBuilt = 0;

 private:
  CFEngRenderer();
  ~CFEngRenderer();

  uint32_t ObjectColour(const FEObject& object, const FEColor& colour) const;
  void DrawImage(FEObject& object, float left, float top, float right, float bottom);
  void DrawColoredImage(FEObject& object);
  // The object's cached quads replayed (recoloured first after a colour-only
  // change); false when they must be built.
  bool ReplayCached(const FEObject& object, CFEngQuadCache& cache, const uint32_t colours[4]);
  // An image's quad: replayed or recoloured from the cache, else built.
  void DrawQuadObject(FEObject& object, CFEngQuadCache& cache, const uint32_t colours[4], float left, float top,
                      float right, float bottom);
  void DrawString(FEString& string);
  void DrawMovie(FEObject& object);
  void EmitQuad(const Vector4 corners[4], const float uv[4][2], const uint32_t colours[4], CFEngQuadCache& cache,
                CFEngQuadCache::Entry* entry);

  CRenderCamera* camera = nullptr;
  CRenderViewPort* viewport = nullptr;
  struct FontTextureEntry {
    const CRenderFont* font;
    CTexture* texture;
  };
  std::vector<FontTextureEntry> fontTextures;
};
