// A loaded shape file as game textures. Entries the device cannot hold are
// converted in place when the file is taken; an entry with a name text
// ("sheet,NAM1,NAM2,...") and a rectangle block of as many rectangles as the
// text has names beyond the first makes one texture per rectangle over one
// shared library texture, any other entry one texture under its directory name.
#include <strings.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <new>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "cmn/render_qxgl/render_allocator.h"
#include "lib/cmn/render_qxgl/render.h"
#include "lib/cmn/render_qxgl/textures.h"
#include "platform/files/fileloc.h"
#include "platform/image/shape.h"
#include "platform/image/shape_convert.h"
#include "platform/image/shape_file.h"
#include "platform/memory/heap.h"
#include "platform/memory/memory.h"
#include "platform/runtime/print.h"
#include "qxgl/core/library_hooks.h"
#include "qxgl/textures/tar.h"

namespace {

constexpr uint32_t kTexturesPoolWord = MEMCAT_TEXTURES | 0x400;
// The texture array's leading element count, padded to keep the textures aligned.
constexpr size_t kArrayHeader = 16;

uint32_t Word32(const void* p) {
  uint32_t value;
  std::memcpy(&value, p, 4);
  return value;
}

int32_t SignedWord32(const uint8_t* p) { return static_cast<int32_t>(Word32(p)); }

bool IsPowerOfTwo(int side) { return side > 0 && (side & (side - 1)) == 0; }

// What an entry's name text and rectangle block describe: the text (within
// its block, up to its first zero) and the rectangles, when both exist and
// the text holds exactly as many commas as there are rectangles.
struct NamedRects {
  std::string_view text;
  const uint8_t* rects = nullptr;
  int count = 0;
};

NamedRects FindNamedRects(const Shape* entry) {
  NamedRects out;
  const char* text = SHAPE_findname(entry);
  const uint8_t* records = SHAPE_findattachment(entry);
  if (!text || !records) return out;
  const uint32_t length = Word32(text - 4);
  const uint32_t words = Word32(records - 4);
  std::string_view view(text, length);
  view = view.substr(0, view.find('\0'));
  const uint32_t rects = words / 2;
  size_t commas = 0;
  for (char c : view) commas += c == ',';
  if (rects == 0 || commas != rects) return out;
  out.text = view;
  out.rects = records;
  out.count = static_cast<int>(rects);
  return out;
}

// The k-th comma-separated field of text (0 is the sheet's own name).
std::string Field(std::string_view text, int k) {
  size_t start = 0;
  for (int i = 0; i < k; ++i) start = text.find(',', start) + 1;
  const size_t end = text.find(',', start);
  return std::string(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
}

// The named rectangles of an entry halved by its conversion are halved with
// it, so that each still names the same part of the picture.
void HalveRects(uint8_t* records, uint32_t rects) {
  for (uint32_t r = 0; r < rects; ++r) {
    uint8_t* rect = records + static_cast<size_t>(r) * 16;
    const int64_t x = SignedWord32(rect), y = SignedWord32(rect + 4);
    const int64_t right = x + SignedWord32(rect + 8), bottom = y + SignedWord32(rect + 12);
    const int32_t halved[4] = {static_cast<int32_t>(x / 2), static_cast<int32_t>(y / 2),
                               static_cast<int32_t>(right / 2 - x / 2), static_cast<int32_t>(bottom / 2 - y / 2)};
    std::memcpy(rect, halved, sizeof halved);
  }
}

bool RectInside(int32_t x, int32_t y, int32_t width, int32_t height, const Shape* entry) {
  return x >= 0 && y >= 0 && width >= 0 && height >= 0 && x <= entry->width && y <= entry->height &&
         width <= entry->width - x && height <= entry->height - y;
}

QXGL::TAR* MakeLibraryTexture(Shape* entry) {
  void* block = QXGL::Alloc(sizeof(QXGL::TAR), "CTextureFile TAR");
  if (!block) return nullptr;
  std::memset(block, 0, sizeof(QXGL::TAR));
  auto* tar = static_cast<QXGL::TAR*>(block);
  tar->InitFromShape(entry);
  return tar;
}

void FreeLibraryTexture(QXGL::TAR* tar) {
  tar->Release();
  QXGL::Free(tar, sizeof(QXGL::TAR));
}

}  // namespace

CTextureFile::CTextureFile() = default;

CTextureFile::CTextureFile(void* fileImage, size_t size, bool owns) { Adopt(fileImage, size, owns); }

CTextureFile::~CTextureFile() {
  DestroyTextures();
  ReleaseImage();
}

void CTextureFile::ReleaseImage() {
  if (image && ownsImage) MEM_free(image);
  image = nullptr;
  imageSize = 0;
  ownsImage = false;
}

void CTextureFile::Adopt(void* fileImage, size_t size, bool owns) {
  DestroyTextures();
  ReleaseImage();
  if (!fileImage) return;
  image = fileImage;
  imageSize = size;
  ownsImage = owns;
  if (!FSH_check(image, size)) {
    PRINT_print(PRINT_GRAPHICS, "CTextureFile - the image is no shape file\n");
    ReleaseImage();
    return;
  }
  ConvertEntries();
  // A conversion writes inside its own entry, but a file whose entries
  // overlap could have another entry changed under it.
  if (!FSH_check(image, size)) {
    PRINT_print(PRINT_GRAPHICS, "CTextureFile - overlapping entries broke in conversion\n");
    ReleaseImage();
  }
}

void CTextureFile::ConvertEntries() {
  auto* bytes = static_cast<uint8_t*>(image);
  const size_t total = Word32(bytes + 4);
  // Every entry is read before any is written: in a file whose entries
  // overlap, a write must not change an entry still to be read.
  struct Pending {
    Shape* entry;
    size_t room;
    Shape* converted;
  };
  std::vector<Pending> pending;
  for (int i = 0; i < FSH_count(image); ++i) {
    auto* entry = const_cast<Shape*>(FSH_entry(image, i));
    const size_t offset = static_cast<size_t>(reinterpret_cast<const uint8_t*>(entry) - bytes);
    if (Shape* converted = ConvertedCopy(entry))
      pending.push_back({entry, entry->next() ? entry->next() : total - offset, converted});
  }
  std::vector<Shape*> halved;
  for (const Pending& p : pending) {
    const bool smaller = p.converted->width < p.entry->width;
    if (WriteConverted(p.entry, p.room, p.converted) && smaller) halved.push_back(p.entry);
    SHAPE_free(p.converted);
  }
  // Their named rectangles follow the halved entries, once the file is known
  // whole again (overlapping entries may have broken a chain in the writes),
  // every block and its count read before any is changed, each changed once.
  if (halved.empty() || !FSH_check(image, imageSize)) return;
  std::vector<std::pair<uint8_t*, uint32_t>> blocks;
  for (Shape* entry : halved)
    if (const uint8_t* records = SHAPE_findattachment(entry))
      blocks.emplace_back(const_cast<uint8_t*>(records), Word32(records - 4) / 2);
  std::sort(blocks.begin(), blocks.end());
  blocks.erase(std::unique(blocks.begin(), blocks.end()), blocks.end());
  for (const auto& [records, rects] : blocks) HalveRects(records, rects);
}

bool CTextureFile::ConvertEntry(Shape* entry, size_t entryBytes) {
  Shape* converted = ConvertedCopy(entry);
  if (!converted) return false;
  const bool written = WriteConverted(entry, entryBytes, converted);
  SHAPE_free(converted);
  return written;
}

Shape* CTextureFile::ConvertedCopy(const Shape* entry) {
  const int type = entry->type();
  if (CRender::FallbackShapeType(type) == type) return nullptr;
  Shape* converted = nullptr;
  switch (type) {
    case SHAPE_DXT1:
    case SHAPE_DXT3:
    case SHAPE_DXT5: {
      Shape* full = SHAPE_convert(entry, type == SHAPE_DXT1 ? SHAPE_1555 : SHAPE_4444);
      if (full) converted = SHAPE_halve(full);
      SHAPE_free(full);
      break;
    }
    case SHAPE_8888: converted = SHAPE_convert(entry, SHAPE_4444); break;
    case SHAPE_888: converted = SHAPE_convert(entry, SHAPE_1555); break;
    default: return nullptr;
  }
  if (!converted) PRINT_print(PRINT_GRAPHICS, "CTextureFile::ConvertEntry - type $%02x could not be converted\n", type);
  return converted;
}

bool CTextureFile::WriteConverted(Shape* entry, size_t entryBytes, const Shape* converted) {
  const int64_t data = SHAPE_datasize(converted);
  const bool fits = data >= 0 && static_cast<uint64_t>(16 + data) <= entryBytes;
  if (fits) {
    const uint32_t next = entry->codeNext & 0xFFFFFF00u;
    Shape header = *converted;
    header.codeNext = next | header.code();
    header.flags &= ~SHAPE_FLAG_DATA_OFFSET;
    std::memmove(reinterpret_cast<uint8_t*>(entry) + 16, SHAPE_pixels(converted), static_cast<size_t>(data));
    *entry = header;
  } else {
    PRINT_print(PRINT_GRAPHICS, "CTextureFile::ConvertEntry - %lld bytes of type $%02x do not fit the entry's %zu\n",
                static_cast<long long>(16 + data), converted->code(), entryBytes);
  }
  return fits;
}

bool CTextureFile::LoadFile(const char* name, int mode) {
  std::string path = name ? name : "";
  if (path.find('.') == std::string::npos) path += ".fsh";
  const uint32_t flags = static_cast<uint32_t>(RenderAllocator().TopFlags()) | kTexturesPoolWord;
  void* loaded = mode == 1 ? FILELOC_loadpack(path.c_str(), flags) : FILELOC_load(path.c_str(), flags);
  if (!loaded) {
    PRINT_print(PRINT_GRAPHICS, "CTextureFile::LoadFile - '%s' did not load\n", path.c_str());
    Adopt(nullptr, 0, false);
    return false;
  }
  Adopt(loaded, static_cast<size_t>(MEM_size(loaded)), true);
  return image != nullptr;
}

int CTextureFile::GetNumEntries() const { return image ? FSH_count(image) : 0; }

int CTextureFile::CreateTextures(bool makeLibraryTextures) {
  if (textures || !image) return count;
  const int entries = FSH_count(image);
  int64_t total = 0;
  for (int i = 0; i < entries; ++i) {
    const NamedRects named = FindNamedRects(FSH_entry(image, i));
    total += named.count ? named.count : 1;
  }
  if (total == 0) return 0;
  const int64_t bytes = static_cast<int64_t>(kArrayHeader) + total * static_cast<int64_t>(sizeof(CTexture));
  void* block = bytes <= INT32_MAX ? RenderAllocator().Allocate("CTexture", static_cast<int32_t>(bytes), 0) : nullptr;
  if (!block) {
    PRINT_print(PRINT_GRAPHICS, "CTextureFile::CreateTextures - no room for %lld textures\n",
                static_cast<long long>(total));
    return 0;
  }
  std::memcpy(block, &total, 4);
  textures = reinterpret_cast<CTexture*>(static_cast<uint8_t*>(block) + kArrayHeader);
  count = static_cast<int32_t>(total);
  for (int32_t k = 0; k < count; ++k) new (&textures[k]) CTexture;

  int next = 0;
  for (int i = 0; i < entries; ++i) {
    auto* entry = const_cast<Shape*>(FSH_entry(image, i));
    QXGL::TAR* tar = nullptr;
    if (makeLibraryTextures && IsPowerOfTwo(entry->width) && IsPowerOfTwo(entry->height))
      tar = MakeLibraryTexture(entry);
    const NamedRects named = FindNamedRects(entry);
    if (named.count == 0) {
      char name[5];
      SHAPE_entryname(image, i, name);
      textures[next++].InitFromTAR(tar, entry, name, entry->width, entry->height, tar != nullptr, 0, 0, 0, 0);
      continue;
    }
    bool owned = false;
    for (int r = 0; r < named.count; ++r, ++next) {
      const uint8_t* rect = named.rects + static_cast<size_t>(r) * 16;
      const int32_t x = SignedWord32(rect), y = SignedWord32(rect + 4);
      const int32_t width = SignedWord32(rect + 8), height = SignedWord32(rect + 12);
      if (!RectInside(x, y, width, height, entry)) {
        PRINT_print(PRINT_GRAPHICS, "CTextureFile::CreateTextures - rectangle %d of entry %d lies outside it\n", r, i);
        continue;
      }
      textures[next].InitFromTAR(tar, entry, Field(named.text, r + 1).c_str(), entry->width, entry->height,
                                 tar && !owned, x, y, width, height);
      owned = owned || tar;
    }
    if (tar && !owned) FreeLibraryTexture(tar);
  }
  return count;
}

CTexture* CTextureFile::GetTexture(int i) const { return i >= 0 && i < count ? &textures[i] : nullptr; }

CTexture* CTextureFile::FindTexture(const char* name) const {
  for (int32_t k = 0; k < count; ++k)
    if (strcasecmp(textures[k].GetName(), name) == 0) return &textures[k];
  return nullptr;
}

bool CTextureFile::InitTexture(int i, CTexture& texture) const {
  if (!image || i < 0 || i >= FSH_count(image)) return false;
  char name[5];
  SHAPE_entryname(image, i, name);
  texture.Init(const_cast<Shape*>(FSH_entry(image, i)), name, false);
  return true;
}

bool CTextureFile::InitTextureByName(const char* name, CTexture& texture) const {
  const Shape* entry = image ? SHAPE_findbyname(image, name) : nullptr;
  if (!entry) return false;
  texture.Init(const_cast<Shape*>(entry), name, false);
  return true;
}

void CTextureFile::DestroyTextures() {
  if (!textures) return;
  for (int32_t k = 0; k < count; ++k) textures[k].~CTexture();
  RENDER_HeapFree(reinterpret_cast<uint8_t*>(textures) - kArrayHeader);
  textures = nullptr;
  count = 0;
}
