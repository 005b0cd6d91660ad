// Bank slots: the registered sample blocks, each {block, busy flag} in the
// table the core start allocates (8 bytes a slot).
#include <cstring>

#include "platform/runtime/print.h"
#include "sound/banks/banks.h"
#include "sound/banks/regions.h"
#include "sound/core/state.h"

namespace {

// A null block word marks a free slot. The index is the handle given out, so entries stay in place
// when others are freed. busy is nonzero only while a registration sends its events.
struct SndBankSlot {
  Ptr32<uint8_t> block;
  int32_t busy;
};
static_assert(sizeof(SndBankSlot) == 8);

// Gives zero until the table exists, so the loops and range checks below stop before slots() is
// dereferenced.
int slotCount() { return snd.bankSlots ? snd.config.settings.bankSlots : 0; }

SndBankSlot* slots() { return static_cast<SndBankSlot*>(snd.bankSlots); }

// Adds the 32-bit words at bytes 8 and 12 of the block. memcpy reads them without needing an
// aligned address.
uint32_t blockSize(const uint8_t* block) {
  uint32_t first, second;
  std::memcpy(&first, block + 8, 4);
  std::memcpy(&second, block + 12, 4);
  return first + second;
}

// Sends an event of kind for every event block of every region of the block.
void sendRegionEvents(const uint8_t* block, int kind) {
  const uint32_t size = blockSize(block);
  const int count = SND_patchcount(block, size);
  for (int patch = 0; patch < count; ++patch) {
    const int64_t start = SND_patchstart(block, size, patch);
    // The sign is tested before narrowing, since a negative start would turn into a huge unsigned
    // offset.
    if (start <= 0) continue;
    SndRegionReader reader(block, size, static_cast<uint32_t>(start));
    SndRegion region;
    while (reader.Next(&region)) {
      for (int e = 0; e < region.eventCount; ++e)
        SND_sendsampleevent(SndSampleEvent{kind, region.events[e], region.eventLengths[e], 0});
    }
  }
}

// Expects a slot number already in range and the lock held. The order matters: voices stop first,
// then the events read the regions through the block, and only then is the word cleared.
int unregisterSlot(int slot) {
  SndBankSlot& entry = slots()[slot];
  if (!entry.block) return SNDERR_BADHANDLE;
  if (entry.busy) return SNDERR_ALLOCATED;
  for (int v = 0; v < snd.voiceCount; ++v) {
    const SndVoice& voice = snd.voices[v];
    if (voice.state != SNDVOICE_FREE && voice.masterIndex < 0 && voice.bankSlot == slot) SND_stopvoice(voice.handle);
  }
  sendRegionEvents(entry.block.get(), SNDEVENT_UNREGISTERED);
  entry.block.word = 0;
  return 0;
}

}  // namespace

int SND_sampleblockregister(uint8_t* block, uint32_t size) {
  SndLockHold hold;
  // The end address is tested too, because a 32-bit pointer must reach the whole block and not
  // just its start.
  if (!SND_sampleblockvalid(block, size) || !Ptr32<uint8_t>::Fits(block + size)) {
    PRINT_print(SND_PRINT, "SND_sampleblockregister - the block is refused\n");
    return SNDERR_BADHANDLE;
  }
  SND_setshutdownhook(SNDHOOK_SAMPLEBLOCKS, [] { SND_sampleblockunregister(-1); });
  for (int slot = 0; slot < slotCount(); ++slot) {
    SndBankSlot& entry = slots()[slot];
    if (entry.block) continue;
    entry.block.Set(block);
    // Until the events are out, unregisterSlot refuses this slot with SNDERR_ALLOCATED and
    // SND_sampleblock gives null for it.
    entry.busy = 1;
    sendRegionEvents(block, SNDEVENT_REGISTERED);
    entry.busy = 0;
    return slot;
  }
  PRINT_print(SND_PRINT, "SND_sampleblockregister - all %d bank slots are taken\n", slotCount());
  return SNDERR_NOFREE;
}

int SND_sampleblockunregister(int slot) {
  SndLockHold hold;
  // Frees every slot it can. Single results are dropped, so a busy slot stays registered and the
  // call still returns 0.
  if (slot == -1) {
    for (int s = 0; s < slotCount(); ++s) {
      if (slots()[s].block) unregisterSlot(s);
    }
    return 0;
  }
  if (slot < 0 || slot >= slotCount()) return SNDERR_BADHANDLE;
  return unregisterSlot(slot);
}

int SND_sampleblockmove(int slot, uint8_t* memory) {
  SndLockHold hold;
  if (slot < 0 || slot >= slotCount() || !slots()[slot].block || !Ptr32<uint8_t>::Fits(memory)) return SNDERR_BADHANDLE;
  SndBankSlot& entry = slots()[slot];
  // memmove lets the new place overlap the old one, as when a block slides down a little. The size
  // is read before any byte moves, and the slot number stays valid.
  std::memmove(memory, entry.block.get(), blockSize(entry.block.get()));
  entry.block.Set(memory);
  return 0;
}

int32_t SND_sampleblocksize(int slot) {
  SndLockHold hold;
  if (slot < 0 || slot >= slotCount() || !slots()[slot].block) return SNDERR_BADHANDLE;
  return static_cast<int32_t>(blockSize(slots()[slot].block.get()));
}

const uint8_t* SND_sampleblock(int slot, uint32_t* size) {
  if (slot < 0 || slot >= slotCount() || !slots()[slot].block || slots()[slot].busy) return nullptr;
  *size = blockSize(slots()[slot].block.get());
  return slots()[slot].block.get();
}
