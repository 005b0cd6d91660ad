#include "anim/banks/player_banks.h"

#include <algorithm>
#include <iterator>

#include "anim/banks/anim_bank.h"
#include "anim/banks/anim_events.h"
#include "anim/objects/animation_bank.h"
#include "anim/player/player_request.h"
#include "platform/files/fileloc.h"
#include "platform/memory/heap.h"
#include "platform/runtime/print.h"

namespace {

// One bank of the match with its index and the index file's image.
struct MatchBank {
  CAnimBank* bank = nullptr;
  KeyedBank index;
  void* indexImage = nullptr;
};

MatchBank player;
MatchBank face;
MatchBank hand;
uint16_t playerFlagsId = 0;
// The frame counts of the player entries' body animations, read once per load
// so that the simulation asks them without making an object each time.
float playerFrames[kPlayerIndexEntries] = {};

// Releases the bank; the event handlers, shared by the three banks (their
// modules hold the event ids), go with the last of them.
void Unload(MatchBank& held) {
  if (!held.bank) return;
  held.bank->Unload();
  KeyedBank_Free(&held.index);
  MEM_free(held.indexImage);
  held.indexImage = nullptr;
  delete held.bank;
  held.bank = nullptr;
  if (!player.bank && !face.bank && !hand.bank) ANIM_EventTable_Shutdown();
}

// Loads the module into the bank and, with an index path, reads and resolves
// count entries of the index.
bool Load(MatchBank& held, CAnimBank* bank, const char* modulePath, const char* indexPath, int32_t count,
          const char* caller) {
  held.bank = bank;
  if (!modulePath || !bank->LoadFromFile(modulePath, false)) {
    PRINT_alert("%s - the bank %s could not be loaded\n", caller, modulePath ? modulePath : "(none)");
    return false;
  }
  if (!indexPath) return true;
  held.indexImage = FILELOC_loadquiet(indexPath, 0);
  if (!held.indexImage) {
    PRINT_alert("%s - cannot read the index %s\n", caller, indexPath);
    return false;
  }
  if (!KeyedBank_ReadIndex(&held.index, held.indexImage, MEM_size(held.indexImage), count)) {
    PRINT_alert("%s - the index %s was refused\n", caller, indexPath);
    return false;
  }
  bank->Resolve(&held.index);
  return true;
}

const void* const* Entry(const MatchBank& held, int32_t i) {
  return held.bank ? held.bank->GetResolvedEntry(i) : nullptr;
}

// Each entry's body animation asked its duration through an object of the
// library, made and destroyed here, at load.
void MeasurePlayerFrames(const CAnimBank& bank) {
  QXGLAnim::Pool* pool = QXGLAnim::ThePool();
  if (!pool) {
    PRINT_print(PRINT_GENERAL, "LoadPlayerBanks - the animation library is not started: no frame counts\n");
    return;
  }
  const QXGLAnim::ModuleBounds bounds(bank.Module());
  for (int32_t i = 0; i < kPlayerIndexEntries; ++i) {
    const void* const* list = bank.GetResolvedEntry(i);
    QXGLAnim::AnimObject* object = list && list[0] ? pool->CreateFromData(list[0], &bounds) : nullptr;
    if (!object) continue;
    float frames = 0.0f;
    if (object->GetDuration(&frames) && frames >= 1.0f) playerFrames[i] = frames;
    pool->DestroyObject(object);
  }
}

}  // namespace

bool LoadPlayerBanks(const char* modulePath, const char* indexPath) {
  UnloadPlayerBanks();
  auto* bank = new CPlayerAnimBank();
  const bool loaded = Load(player, bank, modulePath, indexPath, kPlayerIndexEntries, "LoadPlayerBanks");
  if (const CAnimBankSlot* first = bank->SlotAt(0))
    PropertyNames_GetId(first->GetPropertyNames(), "zyvflags", &playerFlagsId);
  ANIM_SetZyvFlagsId(playerFlagsId);
  if (loaded) MeasurePlayerFrames(*bank);
  return loaded;
}

bool LoadFacialExprBanks(const char* modulePath, const char* indexPath) {
  UnloadFacialExprBanks();
  return Load(face, new CFirstSlotAnimBank(), modulePath, indexPath, kFaceExprIndexEntries, "LoadFacialExprBanks");
}

bool LoadHandAnimBanks(const char* modulePath, const char* indexPath) {
  UnloadHandAnimBanks();
  return Load(hand, new CFirstSlotAnimBank(), modulePath, indexPath, kHandAnimIndexEntries, "LoadHandAnimBanks");
}

void UnloadPlayerBanks() {
  Unload(player);
  std::fill(std::begin(playerFrames), std::end(playerFrames), 0.0f);
  playerFlagsId = 0;
  ANIM_SetZyvFlagsId(0);
}

void UnloadFacialExprBanks() { Unload(face); }

void UnloadHandAnimBanks() { Unload(hand); }

const void* ANIM_GetPlayerAnim(int32_t i) { return player.bank ? player.bank->GetResolved(i) : nullptr; }

const void* const* ANIM_GetBoneOffset(int32_t i) { return Entry(player, i); }

const void* const* ANIM_GetFaceExprAnim(int32_t i) { return Entry(face, i); }

const void* const* ANIM_GetHandAnim(int32_t i) { return Entry(hand, i); }

float ANIM_GetPlayerAnimFrames(int32_t i) {
  return i >= 0 && i < kPlayerIndexEntries ? playerFrames[i] : 0.0f;
}

uint16_t ANIM_GetPlayerFlagsId() { return playerFlagsId; }

CAnimBank* ANIM_GetPlayerBank() { return player.bank; }

CAnimBank* ANIM_GetFaceExprBank() { return face.bank; }

CAnimBank* ANIM_GetHandAnimBank() { return hand.bank; }
