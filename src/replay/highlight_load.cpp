/*
 * Replaces the live replay state with a stored one. Both entry points unpack the bytes into a
 * local DataBuffer and pass its image to installHighlight, which checks it, builds a ring and its
 * providers, and swaps them into gReplay. The match set-up goes to g_GameSetup, and the flag
 * raised at the end makes the replay manager stop recording.
 */
#include "replay/highlight_load.h"

#include <cstring>
#include <string>

#include "cmn/ai/game_setup.h"
#include "platform/runtime/byte_cursor.h"
#include "platform/runtime/print.h"
#include "replay/data_buffer.h"
#include "replay/highlight_file.h"
#include "replay/replay_manager.h"

namespace {

constexpr uint32_t kImagePool = 0x100;

// Builds the stored ring and providers from a checked image and installs
// them in gReplay in place of any it had, the set-up copied last.
bool installHighlight(const uint8_t* image, int32_t size) {
  // The offsets used below are taken from the header as they stand, so the check has to come
  // first.
  if (!HLT_CheckImage(image, static_cast<size_t>(size))) return false;
  const uint32_t pool = ReplayManager::PoolFlags();
  auto* ring = new DataManager(pool);
  auto* providers = new DataProviderManager();
  if (!ring->LoadState(image, static_cast<size_t>(size), static_cast<int32_t>(GetLE32(image + HLT_STATE_OFFSET_AT))) ||
      !providers->Init(pool, REPLAY_PROVIDER_CAPACITY, ring, true)) {
    delete providers;
    delete ring;
    return false;
  }
  providers->LoadProviders(image, static_cast<int32_t>(GetLE32(image + HLT_PROVIDERS_OFFSET_AT)));
  // Each refusal returns before this point, so a rejected image leaves gReplay and g_GameSetup as
  // they were.
  std::memcpy(&g_GameSetup, image + GetLE32(image + HLT_SETUP_OFFSET_AT), sizeof g_GameSetup);
  delete gReplay.providers;
  delete gReplay.ring;
  gReplay.ring = ring;
  gReplay.providers = providers;
  gReplay.flags |= REPLAY_HIGHLIGHT_LOADED;
  return true;
}

}  // namespace

bool ReplayManager::LoadHighlightImage(const uint8_t* file, int32_t size) {
  DataBuffer image(0);
  // The short circuit matters: image.data is read only after the unpacking has succeeded.
  return image.LoadImage(kImagePool, file, size) && installHighlight(image.data, image.Capacity());
}

bool ReplayManager::LoadHighlight(const char* name) {
  if (!HLT_IsName(name)) {
    PRINT_print(PRINT_GENERAL, "ReplayManager::LoadHighlight - \"%s\" is not a highlight file name\n", name ? name : "");
    return false;
  }
  const std::string path = std::string("U:\\") + name;
  DataBuffer image(0);
  return image.LoadFile(kImagePool, path.c_str(), true) && installHighlight(image.data, image.Capacity());
}

bool Highlight_LoadFile(const char* name) { return ReplayManager::LoadHighlight(name); }
