// Any bytes as the scoreboard's display texture file (texture 0 the display
// with its "|" slot records, 1 and 2 the jumbotron screens): the display is
// made, set up and updated once with a record drawn from the bytes. Slots
// are read only inside the records block and glyphs are copied only inside
// the display; screens of any kind are written only inside themselves.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "cmn/ai/director/director_services.h"
#include "cmn/render_qxgl/arena_components.h"
#include "cmn/render_qxgl/jumbotron.h"
#include "cmn/render_qxgl/render_allocator.h"
#include "cmn/render_qxgl/render_options.h"
#include "lib/cmn/render_qxgl/textures.h"
#include "platform/image/shape.h"
#include "platform/image/shape_file.h"
#include "platform/memory/memory.h"
#include "platform/runtime/print.h"

namespace {

void ignore(const char*, ...) {}

// The 39 glyphs "NM%d%c", 5 x 7 opaque pixels each, as a shape file.
std::vector<uint8_t> GlyphFile() {
  const char characters[] = "0123456789BCP";
  std::vector<Shape*> shapes;
  std::vector<FshEntry> entries;
  for (int set = 0; set < 3; ++set)
    for (int c = 0; c < 13; ++c) {
      Shape* glyph = SHAPE_create(5, 7, 32, 0, 0, 0, 0, 64);
      for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 5; ++x) SHAPE_setpixel(glyph, x, y, 0, 0xFF000000u | static_cast<uint32_t>(set * 13 + c));
      FshEntry entry{{'N', 'M', static_cast<char>('0' + set), characters[c]}, glyph};
      shapes.push_back(glyph);
      entries.push_back(entry);
    }
  std::vector<uint8_t> file(static_cast<size_t>(FSH_write(entries.data(), 39, "G264", nullptr, 0)));
  FSH_write(entries.data(), 39, "G264", file.data(), static_cast<int64_t>(file.size()));
  for (Shape* shape : shapes) SHAPE_free(shape);
  return file;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  PRINT_seterroroutput(ignore);
  static const bool ready = CNSMem::Init() && (CNSMem::Get(0), true);
  static const std::vector<uint8_t> glyphs = GlyphFile();
  if (!ready) return 0;
  std::vector<uint8_t> display(data, data + size);
  std::vector<uint8_t> glyphCopy = glyphs;
  auto* component = RENDER_New<ScoreBoardComponent>("ScoreBoardComponent");
  if (!component) return 0;
  component->textureFiles->Set(0, RENDER_New<CTextureFile>("CTextureFile", display.data(), display.size(), false));
  component->textureFiles->Set(2, RENDER_New<CTextureFile>("CTextureFile", glyphCopy.data(), glyphCopy.size(), false));
  component->OnTexturesLoaded(ArenaInfo{});
  component->OnInstancesCreated(ArenaInfo{}, nullptr);
  // The record from the input's first bytes: every value a glyph can show.
  DirectorScoreboard* board = SCOREBOARD_GetData();
  std::memset(board, 0, sizeof *board);
  std::memcpy(board, data, size < sizeof *board ? size : sizeof *board);
  g_RenderDetailSettings.scene.scoreboardSwitch = 1;
  if (CHRJumbo* jumbo = CHRJumbo::Get()) {
    jumbo->Update();
    CHRJumbo::Tick(0, 0);
    jumbo->Update();
  }
  RENDER_Delete(component);
  return 0;
}
