/*
 * Keeps one texture over the rink whose alpha rises where players have been. IceWearMap_Init
 * builds the shape entry, hands it to a library texture and fills it. IceWearMap_Update then
 * passes player positions to IceWearMap_Mark, which raises one texel and has the texture uploaded
 * again. They share the file's single Map record; null texels there mean no map, and filling,
 * marking and reading then do nothing or answer 0.
 */
#include "cmn/render_qxgl/ice_wear.h"

#include <cstring>

#include "cmn/ai/flow/game_clock.h"
#include "cmn/ai/flow/game_flow.h"
#include "cmn/ai/world/ai_object.h"
#include "cmn/ai/world/play_queries.h"
#include "cmn/render_qxgl/hr_interface.h"
#include "cmn/render_qxgl/render_allocator.h"
#include "lib/cmn/render_qxgl/textures.h"
#include "platform/app/game_main.h"
#include "platform/image/shape.h"
#include "platform/runtime/print.h"
#include "qxgl/textures/tar.h"

namespace {

// The entry: a 16-byte header of type 0x6D, the texels, then an information
// block with room for the library's texture record.
constexpr uint8_t kTexelType = 0x6D;
constexpr size_t kHeaderBytes = 16;
constexpr size_t kTexelBytes = size_t{ICEWEAR_SIDE} * ICEWEAR_SIDE * 2;
constexpr size_t kInfoBytes = 16 + 64;
constexpr uint16_t kColour = 0xFFF;
constexpr uint16_t kAlphaStep = 0x1000;
constexpr uint16_t kAlphaFull = 0xF000;
constexpr int kClockStep = 25;
constexpr int kPlayers = 40;

struct Map {
  CTexture* texture = nullptr;
  uint16_t* texels = nullptr;
  float halfWidth = 2064.0f;
  int32_t lastClock = 0;
  uint8_t condition = ICEWEAR_FRESH_CONDITION;
};

Map map;

Shape* NewEntry() {
  auto* block = static_cast<uint8_t*>(RenderAllocator().Allocate("ALPH", kHeaderBytes + kTexelBytes + kInfoBytes, 0));
  if (!block) return nullptr;
  std::memset(block, 0, kHeaderBytes + kTexelBytes + kInfoBytes);
  // The upper 24 bits of the type word hold the distance to the information block: 16 + 8,192 =
  // 8,208 bytes, so the word is 0x20106D.
  const Shape header{kTexelType | static_cast<uint32_t>(kHeaderBytes + kTexelBytes) << 8, ICEWEAR_SIDE, ICEWEAR_SIDE,
                     {0, 0}, 0};
  std::memcpy(block, &header, kHeaderBytes);
  uint8_t* info = block + kHeaderBytes + kTexelBytes;
  info[0] = SHAPE_BLOCK_INFO;
  // Copied bytewise, so the field at offset 6 needs no alignment.
  std::memcpy(info + 6, &SHAPE_INFO_PRESENT, sizeof SHAPE_INFO_PRESENT);
  return reinterpret_cast<Shape*>(block);
}

// The library texture takes the texels again.
void Refresh() {
  if (QXGL::TAR* tar = map.texture ? map.texture->PeekTAR() : nullptr) tar->Upload();
}

}  // namespace

void IceWearMap_Init(float halfWidth) {
  // A second Init drops the earlier texture first instead of losing its pointer.
  IceWearMap_Release();
  map.halfWidth = halfWidth;
  Shape* entry = NewEntry();
  map.texture = entry ? RENDER_New<CTexture>("CTexture") : nullptr;
  if (!map.texture) {
    RENDER_HeapFree(entry);
    PRINT_print(PRINT_GRAPHICS, "IceWearMap_Init - no room for the ice-wear texture\n");
    return;
  }
  map.texture->Init(entry, "ALPH", false);
  map.texture->Attach(entry);
  // Points into the entry itself, so writes land directly in the memory the texture uploads from.
  map.texels = reinterpret_cast<uint16_t*>(reinterpret_cast<uint8_t*>(entry) + kHeaderBytes);
  IceWearMap_Fill();
}

void IceWearMap_Fill() {
  if (!map.texels) return;
  // Dividing by 16 keeps the upper four bits as alpha: condition 20 gives 1 and the texel 0x1FFF,
  // 255 gives 15 and 0xFFFF.
  const uint16_t texel = static_cast<uint16_t>((map.condition / 16) << 12 | kColour);
  for (size_t i = 0; i < size_t{ICEWEAR_SIDE} * ICEWEAR_SIDE; ++i) map.texels[i] = texel;
  Refresh();
}

void IceWearMap_Update() {
  const CHRInterface* hri = CHRInterface::Instance();
  if (AI_IsPlayStopped() || !hri || hri->IsNotLive()) return;
  const int clock = CLOCK_GetSeconds() * 100 + CLOCK_GetTicks();
  // The distance has no sign, so it comes out the same whether the clock counts up or down.
  const int change = clock > map.lastClock ? clock - map.lastClock : map.lastClock - clock;
  if (change > kClockStep || GAMEFLOW_IsOutsidePlay()) {
    for (int player = 0; player < kPlayers; ++player) {
      const CAIObject* object = hri->GetMatchObject(player);
      if (!object) continue;
      const CFVector3 at = object->Position();
      IceWearMap_Mark(at.x, at.z);
    }
  }
  map.lastClock = clock;
}

void IceWearMap_Mark(float x, float z) {
  const float l = map.halfWidth;
  // Written as a negated "inside" test so that a NaN coordinate is rejected too.
  if (!map.texels || !(x > -l && x < l && z > -ICEWEAR_HALF_LENGTH && z < ICEWEAR_HALF_LENGTH)) return;
  // Maps -L..L onto 0..64; x = 0 gives 0.5 * 64 = column 32.
  const int column = FloatToInt((x + l) / (2 * l) * ICEWEAR_SIDE);
  const int row = FloatToInt((z + ICEWEAR_HALF_LENGTH) / (2 * ICEWEAR_HALF_LENGTH) * ICEWEAR_SIDE);
  // Still needed after the test above: just below the upper edge the float sum can round up to the
  // full width and give index 64.
  if (column < 0 || column >= ICEWEAR_SIDE || row < 0 || row >= ICEWEAR_SIDE) return;
  uint16_t& texel = map.texels[row * ICEWEAR_SIDE + column];
  // Without this limit a further step would overflow 16 bits, and 0xFFFF would wrap to 0x0FFF,
  // turning the most worn texel clear.
  if (texel < kAlphaFull) {
    texel = static_cast<uint16_t>(texel + kAlphaStep);
    Refresh();
  }
}

void IceWearMap_Release() {
  RENDER_Delete(map.texture);
  map.texture = nullptr;
  // Cleared together with the texture, since it points into the entry the texture was given.
  map.texels = nullptr;
}

// Only stores the byte; the texels change at the next IceWearMap_Fill, which also wipes the marks
// made so far.
void IceWearMap_SetCondition(uint8_t byte0) { map.condition = byte0; }

CTexture* IceWearMap_Texture() { return map.texture; }

uint16_t IceWearMap_Texel(int column, int row) {
  if (!map.texels || column < 0 || column >= ICEWEAR_SIDE || row < 0 || row >= ICEWEAR_SIDE) return 0;
  return map.texels[row * ICEWEAR_SIDE + column];
}
