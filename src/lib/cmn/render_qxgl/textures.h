#pragma once
// The game's textures over shape files: CTexture is one named picture (a
// whole entry or a rectangle of it) with a library texture made on first use;
// CTextureFile is a loaded shape file, its entries converted to what the
// device holds, and its textures; CTextureLibrary groups files and loose
// textures and finds them by name or number; CTextureManager is the one
// registry of libraries whose names data modules bind while they load.
// Main thread only.

#include <cstddef>
#include <cstdint>

struct Shape;
namespace QXGL {
class TAR;
}

class CTexture {
 public:
  static constexpr int kNameLength = 4;

  CTexture();
  ~CTexture();
  CTexture(const CTexture&) = delete;
  CTexture& operator=(const CTexture&) = delete;

  // The whole entry under the name (up to four characters); no library texture.
  void Init(Shape* entry, const char* name, bool ownsEntry);
  // Over a library texture the caller made for the entry; a width or height
  // of 0 takes the entry's.
  void InitFromTAR(QXGL::TAR* tar, Shape* entry, const char* name, int entryWidth, int entryHeight, bool ownsTAR,
                   int x, int y, int width, int height);
  // As Init, over the given rectangle of the entry.
  void InitRect(Shape* entry, const char* name, int x, int y, int width, int height, bool ownsEntry);
  void SetName(const char* name);
  const char* GetName() const { return name; }
  Shape* GetEntry() const { return entry; }

  void GetRect(int* x, int* y, int* width, int* height) const;
  int GetWidth() const { return rectWidth; }
  int GetHeight() const { return rectHeight; }
  // The library texture, made from the entry (mode word 2, owned) when there
  // is none yet; null without an entry or room.
  QXGL::TAR* GetTAR();
  // The library texture as it stands, null when none was made.
  QXGL::TAR* PeekTAR() const { return tar; }
  // The texture-coordinate rectangle: (0, 0)-(1, 1) and false for the whole
  // entry; otherwise true, exact with mode word 1, inset by 0.75 texel on
  // every side with any other mode or no library texture yet.
  bool GetUVRect(float* u0, float* v0, float* u1, float* v1, float* width, float* height) const;
  // A render-allocator block freed with the texture (replacing one attached before).
  void Attach(void* block);

  // Image operations (texture_image.cpp). New textures own their new entry,
  // come from RENDER_New, and take the name given or the source's name.
  // Bytes of levels 0..m of the entry (m its mip field): the top level's row
  // bytes x height, shifted right by 2 a level.
  static int ImageSize(const Shape* entry);
  // A cleared entry of like's type, palette and mip count; null without room.
  static CTexture* CreateBlankLike(const char* name, int width, int height, CTexture* like, uint32_t poolWord);
  // The entry converted to a format number.
  static CTexture* ConvertedCopy(CTexture* texture, int format);
  static CTexture* CreateBlank(CTexture* texture, int format) { return ConvertedCopy(texture, format); }
  // Block-compressed entries come back as they are (the same object); mode 0
  // packs by the default, 1 as DXT1 at full quality, 3 through 8888 first.
  static CTexture* Compress(CTexture* texture, int mode);
  // The entry with levels mip levels (-1: log2 of the shorter side).
  static CTexture* Mipmapped(CTexture* texture, int levels);
  // "TEMP": the rectangle of the top level (clipped to it) without mip levels.
  static CTexture* CreateTemp(CTexture* texture, int x, int y, int width, int height);

 private:
  void Release();

  QXGL::TAR* tar;
  char name[kNameLength + 4];
  Shape* entry;
  bool ownsEntry;
  bool ownsTAR;
  uint16_t rectX, rectY, rectWidth, rectHeight;
  uint16_t entryWidth, entryHeight;
  void* attached;
};

// Fills the entry: a 4-bit palettised one with the index of the smallest
// alpha among the first 16 palette colours, DXT1 with transparent blocks,
// DXT3 left as it is, any other type with zeros.
void RenderTextureClear(CTexture* texture);
// The source entry at (x, y) of the destination, in every level both have,
// sizes and positions halved a level; clipped to the destination. Entries of
// other types are refused.
void RenderTextureCopyRect(CTexture* destination, CTexture* source, int x, int y);
// The first min(count) colours of the source's palette (same palette code only).
void RenderTextureCopyPalette(CTexture* destination, CTexture* source);
// Onto DXT1/DXT3: mode 1 nothing, 2 overlays the qualifying blocks in every
// level, others copy the blocks of the first two levels both have. Other
// types draw through a software surface (mode 1 blended, 2 keyed, else copied).
bool RenderTextureBlit(CTexture* destination, CTexture* source, float x, float y, int mode);

class CTextureFile {
 public:
  CTextureFile();
  // Keeps the image of size bytes (refused, with a debug print, unless it is
  // a well-formed shape file) and converts every entry the device cannot hold.
  CTextureFile(void* image, size_t size, bool ownsImage);
  ~CTextureFile();
  CTextureFile(const CTextureFile&) = delete;
  CTextureFile& operator=(const CTextureFile&) = delete;

  // Loads name (".fsh" added when it has no '.'), unpacking packed files
  // when mode is 1; false when nothing usable loaded (no image then).
  bool LoadFile(const char* name, int mode);
  // Makes the textures once (see the source); their count.
  int CreateTextures(bool makeLibraryTextures);
  // Texture i, null outside 0 .. count - 1.
  CTexture* GetTexture(int i) const;
  int GetNumTextures() const { return count; }
  int GetNumEntries() const;
  // The first texture named name ignoring case; null when none.
  CTexture* FindTexture(const char* name) const;
  // The caller's texture over entry i under its directory name (not owned).
  bool InitTexture(int i, CTexture& texture) const;
  // The caller's texture over the entry labelled, or without a label named, name.
  bool InitTextureByName(const char* name, CTexture& texture) const;
  void DestroyTextures();
  void* GetImage() const { return image; }

  // Converts an entry whose type the device cannot hold into its fallback
  // type in place (block-compressed types halved), keeping the blocks after
  // the pixels where they are; entryBytes is the room the entry may use.
  // False when nothing was converted (supported, no conversion, or the
  // result would not fit). A file's conversion also halves the named
  // rectangles of the entries it halved.
  static bool ConvertEntry(Shape* entry, size_t entryBytes);

 private:
  // The entry in its fallback type as a new shape; null when it needs none
  // or cannot be converted.
  static Shape* ConvertedCopy(const Shape* entry);
  // Writes a converted copy over the entry when it fits its room.
  static bool WriteConverted(Shape* entry, size_t entryBytes, const Shape* converted);
  void Adopt(void* image, size_t size, bool ownsImage);
  void ConvertEntries();
  void ReleaseImage();

  int32_t count = 0;
  CTexture* textures = nullptr;
  void* image = nullptr;
  size_t imageSize = 0;
  bool ownsImage = false;
};

class CTextureLibrary {
 public:
  CTextureLibrary(int fileSlots, int textureSlots);
  ~CTextureLibrary();
  CTextureLibrary(const CTextureLibrary&) = delete;
  CTextureLibrary& operator=(const CTextureLibrary&) = delete;

  // An owned previous occupant is destroyed; objects handed over owned must
  // come from RENDER_New. Slots outside the library are refused.
  void SetFile(int slot, CTextureFile* file, bool owns);
  void SetTexture(int slot, CTexture* texture, bool owns);
  CTextureFile* GetFile(int slot) const;
  // Loose slots first, then each file's textures in slot order; null beyond.
  CTexture* GetTexture(int index) const;
  // A loose texture of exactly this name, else the files' FindTexture.
  CTexture* FindTexture(const char* name) const;
  void CreateTextures();
  // fileFunction for every file, then textureFunction for every loose texture.
  void ForEach(void* context, void (*textureFunction)(void*, CTexture*), void (*fileFunction)(void*, CTextureFile*));
  // Publishes loose textures' entries by name and the files' entries as
  // "shape_" names for data modules; Unregister withdraws them.
  void Register();
  void Unregister();

 private:
  int32_t textureSlots;
  CTexture** textures;
  uint8_t* ownsTextures;
  int32_t fileSlots;
  CTextureFile** files;
  uint8_t* ownsFiles;
};

class CTextureManager {
 public:
  // Makes the one manager when there is none.
  static void Create(int textureSlots, int librarySlots);
  static CTextureManager* Get();
  // Releases the textures and destroys the manager (libraries stay their owners').
  static void Destroy();

  // Into the first empty library slot, registered; nothing without one.
  void AddLibrary(CTextureLibrary* library);
  // Empties its slot and unregisters it; unknown libraries are ignored.
  void RemoveLibrary(CTextureLibrary* library);
  // A render-allocator block of a texture in use, kept until ReleaseTextures;
  // false (and kept by the caller) when every slot is taken.
  bool AddTexture(void* block);
  // Frees every kept texture block; the count becomes 0.
  void ReleaseTextures();
  int32_t GetUsedCount() const { return usedCount; }

  CTextureManager(int textureSlots, int librarySlots);
  ~CTextureManager();
  CTextureManager(const CTextureManager&) = delete;
  CTextureManager& operator=(const CTextureManager&) = delete;

 private:
  int32_t usedCount = -1;
  int32_t textureSlots;
  void** textures;
  int32_t librarySlots;
  CTextureLibrary** libraries;
};
