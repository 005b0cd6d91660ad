/*
 * Keeps one current set of font names and a shared array of loaded fonts, filled from a single
 * archive. Selecting a set only changes which names the slots stand for; loading fills the empty
 * slots and lookup goes from name to slot. Both sets use the same slots, so a change of set needs
 * the old fonts freed before the load, or filled slots are skipped and answer to the new names.
 */
#include "cmn/feng_support/fe_fonts.h"

#include <cstring>
#include <string>

#include "cmn/render_qxgl/render_allocator.h"
#include "lib/cmn/render_qxgl/render_font.h"
#include "platform/files/fileapi.h"
#include "platform/files/fileloc.h"
#include "platform/image/font.h"
#include "platform/memory/heap.h"
#include "platform/runtime/print.h"

namespace {

constexpr const char* kFontArchive = "fe/FE_Fonts.viv";
constexpr const char* kFrontEndSet[] = {"Body18", "MED_WHITE", "TEST_BODY", "MAIN_BODY", "BLACK_BODY_17"};
constexpr const char* kInGameSet[] = {"INGAME", "BLACK_BODY_17"};

struct FontSlots {
  int set = 0;
  CRenderFont* fonts[FEFONTS_SLOTS] = {};
};
FontSlots g_fonts;

int setSize(int set) { return set == 1 ? 2 : FEFONTS_SLOTS; }

}  // namespace

void FEFonts_Select(int set) { g_fonts.set = set == 1 ? 1 : 0; }

const char* FEFonts_Name(int slot) {
  if (slot < 0 || slot >= setSize(g_fonts.set)) return nullptr;
  return g_fonts.set == 1 ? kInGameSet[slot] : kFrontEndSet[slot];
}

int FEFonts_Load() {
  std::string archive;
  FILELOC_translate(&archive, kFontArchive);
  if (!FILELOC_openarchive(archive.c_str())) {
    PRINT_print(PRINT_FILE, "FEFonts_Load - no \"%s\"\n", kFontArchive);
    return 0;
  }
  int loaded = 0;
  for (int slot = 0; slot < setSize(g_fonts.set); ++slot) {
    if (g_fonts.fonts[slot]) continue;
    // The leading bar addresses a member of the open archive: slot 0 of the front-end set gives
    // "|Body18.ffn". The uses of c_str() + 1 below drop the bar again.
    const std::string member = std::string("|") + FEFonts_Name(slot) + ".ffn";
    int32_t size = 0;
    void* image = FILE_loadlenquiet(member.c_str(), &size, 0);
    if (image) image = FILE_unpackblock(image, size, 0, member.c_str() + 1, &size);
    if (!image) continue;
    if (size <= 0 || !FONT_check(image, static_cast<size_t>(size))) {
      PRINT_print(PRINT_FILE, "FEFonts_Load - \"%s\" is no font\n", member.c_str() + 1);
      MEM_free(image);
      continue;
    }
    // Once the font exists it owns the image; if none was made, the image is still ours to free.
    g_fonts.fonts[slot] = RENDER_New<CRenderFont>("CRenderFont", static_cast<Font*>(image), true);
    if (g_fonts.fonts[slot]) ++loaded;
    else MEM_free(image);
  }
  FILELOC_setarchive(nullptr);
  return loaded;
}

CRenderFont* FEFonts_Find(const char* name) {
  if (!name) return nullptr;
  for (int slot = 0; slot < setSize(g_fonts.set); ++slot)
    if (std::strcmp(FEFonts_Name(slot), name) == 0) return g_fonts.fonts[slot];
  return nullptr;
}

void FEFonts_Free() {
  // Walks all the slots, not just the current set's, so fonts loaded under the other set go too.
  for (CRenderFont*& font : g_fonts.fonts) {
    RENDER_Delete(font);
    font = nullptr;
  }
}
