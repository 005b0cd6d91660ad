// Bank registration: the whole image checked first (header, tables, sample
// blocks, programs), then slots, memory, the move and the relocation.
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "platform/runtime/byte_cursor.h"
#include "platform/runtime/print.h"
#include "sound/banks/banks.h"
#include "sound/core/state.h"
#include "sound/programs/programs.h"
#include "sound/tovi/tovi.h"

namespace {

SndBank* banks = nullptr;  // most recent first
// Shared by all registrations; the last key given out.
int32_t keyCounter = 0;

// A table {count, entries of entryBytes} at offset, after the header and
// inside size bytes; 0 is an empty table.
bool tableInside(const uint8_t* image, uint32_t size, uint32_t offset, uint32_t entryBytes, uint32_t* count) {
  *count = 0;
  // The count is already 0 here, so a caller's loop over a missing table does nothing.
  if (offset == 0) return true;
  // The sums are done in 64 bits: an offset of 0xFFFFFFFE plus 4 would wrap to 2 in 32 bits and
  // pass the test. In the same way 0x40000000 entries of 4 bytes would wrap to 0.
  if (offset < sizeof(SndBank) || uint64_t{offset} + 4 > size) return false;
  *count = GetLE32(image + offset);
  return uint64_t{offset} + 4 + uint64_t{*count} * entryBytes <= size;
}

// An offset of 0 means the bank has no such block. A block may not start inside the code-and-data
// part, which is moved and relocated apart from it.
bool blockValid(const uint8_t* image, uint32_t size, uint32_t codeSize, uint32_t offset, uint32_t blockSize) {
  if (offset == 0) return true;
  return offset >= codeSize && uint64_t{offset} + blockSize <= size && SND_sampleblockvalid(image + offset, blockSize);
}

bool fail(const char* what) {
  PRINT_print(SND_PRINT, "SND_bankregister - %s\n", what);
  return false;
}

// Only reads the image, so a refusal leaves nothing to undo. The order counts: the size is tested
// before the header is read, and each table's bounds before its entries. The address limit is
// there because the bank keeps its links as 32-bit words.
bool bankValid(const uint8_t* image, uint32_t size) {
  if (!image || size < sizeof(SndBank) || !Ptr32<const uint8_t>::Fits(image + size))
    return fail("the image is shorter than its header or lies above 2 GB");
  const auto* bank = reinterpret_cast<const SndBank*>(image);
  const uint32_t code = bank->codeSize;
  if (code < sizeof(SndBank) || code > size) return fail("the code-and-data size does not fit the image");
  if (!blockValid(image, size, code, bank->block1Offset, bank->block1Size) ||
      !blockValid(image, size, code, bank->block2Offset, bank->block2Size))
    return fail("a sample block lies outside the image or is bad");
  uint32_t count;
  if (!tableInside(image, size, bank->pointerTable, 4, &count)) return fail("the pointer table lies outside the image");
  for (uint32_t i = 0; i < count; ++i) {
    // Each entry is the offset of a word that itself holds an offset. Both have to fall in the
    // code-and-data part, and the word must be aligned to 4.
    const uint32_t at = GetLE32(image + bank->pointerTable + 4 + 4 * i);
    if (at < sizeof(SndBank) || uint64_t{at} + 4 > code || at % 4 || GetLE32(image + at) >= code)
      return fail("a pointer lies outside the code-and-data part or points outside it");
  }
  if (!tableInside(image, size, bank->bindingTable, sizeof(SndBankBinding), &count))
    return fail("the binding table lies outside the image");
  for (uint32_t i = 0; i < count; ++i) {
    SndBankBinding binding;
    std::memcpy(&binding, image + bank->bindingTable + 4 + sizeof(SndBankBinding) * i, sizeof binding);
    // SND_bankrelocate constructs a ToviHandle at this offset, so the whole handle has to fit and
    // be aligned.
    if (binding.handleOffset < sizeof(SndBank) || uint64_t{binding.handleOffset} + sizeof(ToviHandle) > code ||
        binding.handleOffset % 4)
      return fail("a store handle lies outside the code-and-data part");
    // A name record is two 16-bit ids and then a string. Finding its zero byte here lets the
    // relocation read it as a C string.
    if (binding.nameOffset < sizeof(SndBank) || uint64_t{binding.nameOffset} + 4 >= size ||
        !std::memchr(image + binding.nameOffset + 4, 0, size - binding.nameOffset - 4))
      return fail("a name record lies outside the image or has no end");
  }
  if (!tableInside(image, size, bank->routineTable, 4, &count)) return fail("the routine table lies outside the image");
  return SND_programscheck(image, size);
}

// Each call unlinks the head, which ends the loop. SND_bankunregister does so only while
// snd.running is set, so this has to run before that flag is cleared.
void unregisterAll() {
  while (banks) SND_bankunregister(banks->key);
}

}  // namespace

int SND_bankregister(void* image, uint32_t size, const char* name, int32_t value, SndBankBufferCallback callback) {
  if (!snd.running) return SNDERR_NOTRUNNING;
  // SND_bankrelocate makes its own SndLockHold under this one, so the lock has to allow nesting.
  SndLockHold hold;
  auto* given = static_cast<uint8_t*>(image);
  if (!bankValid(given, size)) return SNDERR_BADHANDLE;
  // The links live inside the image, so registering one twice would tie the list into a loop. The
  // test is by address: a source image that was copied elsewhere can be registered again.
  for (SndBank* bank = banks; bank; bank = bank->next.get()) {
    if (bank != image) continue;
    fail("the image is registered already");
    return SNDERR_BADHANDLE;
  }
  const auto* header = reinterpret_cast<const SndBank*>(given);
  // Goes from INT32_MAX to 1, so a key is above 0 and the counter does not overflow. A
  // registration that fails further on still uses up its key.
  keyCounter = keyCounter == INT32_MAX ? 1 : keyCounter + 1;
  const int32_t key = keyCounter;
  int slot1 = -1, slot2 = -1;
  // A slot of -1 stands for no block; from here on, each failure gives back the slots already
  // taken.
  if (header->block1Offset && (slot1 = SND_sampleblockregister(given + header->block1Offset, header->block1Size)) < 0)
    return slot1;
  if (header->block2Offset && (slot2 = SND_sampleblockregister(given + header->block2Offset, header->block2Size)) < 0) {
    if (slot1 >= 0) SND_sampleblockunregister(slot1);
    return slot2;
  }
  const uint32_t total = header->codeSize + (slot1 >= 0 ? header->block1Size : 0) + (slot2 >= 0 ? header->block2Size : 0);
  // The callback chooses where the bank lives and may return the image itself to keep it in place.
  // Without a callback the registration fails as if no memory had been given.
  auto* memory = static_cast<uint8_t*>(callback ? callback(image, total, header->userWord) : nullptr);
  if (!memory || !Ptr32<uint8_t>::Fits(memory + total)) {
    PRINT_print(SND_PRINT, "SND_bankregister - the buffer callback gave no memory for %u bytes\n", total);
    if (slot1 >= 0) SND_sampleblockunregister(slot1);
    if (slot2 >= 0) SND_sampleblockunregister(slot2);
    return SNDERR_NOENTRY;
  }
  if (memory != given) {
    std::memmove(memory, given, header->codeSize);
    // Blocks are packed straight after the code, without the gaps the image may have: with 4096
    // bytes of code and a first block of 1000, the second starts at 5096.
    uint32_t at = header->codeSize;
    if (slot1 >= 0) SND_sampleblockmove(slot1, memory + at), at += header->block1Size;
    if (slot2 >= 0) SND_sampleblockmove(slot2, memory + at);
  }
  auto* bank = reinterpret_cast<SndBank*>(memory);
  bank->key = key;
  bank->slot1 = slot1;
  bank->slot2 = slot2;
  SND_bankrelocate(bank, given, name, value);
  return key;
}

// Links the bank into the list and turns its offsets into addresses. The tables are read from the
// given image and the results are written to the bank, which may be the same memory.
int SND_bankrelocate(SndBank* bank, const uint8_t* given, const char* name, int32_t value) {
  SndLockHold hold;
  auto* base = reinterpret_cast<uint8_t*>(bank);
  const auto* header = reinterpret_cast<const SndBank*>(given);
  SND_setshutdownhook(SNDHOOK_BANKS, unregisterAll);
  // Noted before the bank is linked; the runner is started at the end, once this bank is ready for
  // it.
  const bool first = banks == nullptr;
  bank->previous.word = 0;
  bank->next.Set(banks);
  if (banks) banks->previous.Set(bank);
  banks = bank;
  // The tables and names are read before anything is written: in place, the
  // pointer table's own words may lie in the tables.
  std::vector<uint32_t> pointers(header->pointerTable ? GetLE32(given + header->pointerTable) : 0);
  for (size_t i = 0; i < pointers.size(); ++i) pointers[i] = GetLE32(given + header->pointerTable + 4 + 4 * i);
  struct Binding {
    SndBankBinding entry;
    uint16_t ids[2];
    std::string name;
  };
  std::vector<Binding> bindings(header->bindingTable ? GetLE32(given + header->bindingTable) : 0);
  for (size_t i = 0; i < bindings.size(); ++i) {
    Binding& binding = bindings[i];
    // Copied out because nothing has checked that the table is aligned for this struct.
    std::memcpy(&binding.entry, given + header->bindingTable + 4 + sizeof(SndBankBinding) * i, sizeof binding.entry);
    std::memcpy(binding.ids, given + binding.entry.nameOffset, 4);
    binding.name = reinterpret_cast<const char*>(given + binding.entry.nameOffset + 4);
  }
  const uint32_t address = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(base));
  for (const uint32_t at : pointers) {
    // Offsets count from the start of the bank: with the bank at 0x10000000, a word of 0x240
    // becomes 0x10000240.
    const uint32_t word = GetLE32(base + at) + address;
    std::memcpy(base + at, &word, 4);
  }
  for (const Binding& binding : bindings) {
    // Starts from an empty handle, whatever bytes the image held there, before the name is bound
    // to it.
    auto* handle = new (base + binding.entry.handleOffset) ToviHandle{};
    const ToviNameRequest request{binding.name.c_str(), binding.ids[0], binding.ids[1]};
    if (binding.entry.kind == 0)
      Tovi::BindVariable(handle, request);
    else if (binding.entry.kind == 1)
      Tovi::BindFunction(handle, request);
    else
      Tovi::BindEvent(handle, request);
  }
  SND_programsprepare(bank);
  // Cleared first, so a bank without a name, or one whose copy could not be allocated, has a null
  // name and SND_bankunregister frees nothing. A missing copy does not fail the registration.
  bank->name.word = 0;
  if (name && *name) {
    const size_t length = std::strlen(name) + 1;
    auto* copy = static_cast<char*>(SND_alloc(static_cast<uint32_t>(length)));
    if (copy && bank->name.Set(copy)) std::memcpy(copy, name, length);
  }
  bank->value = value;
  if (first) SND_programsstartrunner();
  return 0;
}

// Releases the programs first, while the bank's name, sample slots and links are still there. The
// bank's own memory came from the callback and is not freed here.
int SND_bankunregister(int32_t key) {
  if (!snd.running) return SNDERR_NOTRUNNING;
  SndLockHold hold;
  SndBank* bank = SND_bankfind(key);
  if (!bank) {
    PRINT_print(SND_PRINT, "SND_bankunregister - no bank has key %d\n", key);
    return SNDERR_BADHANDLE;
  }
  SND_programsrelease(bank);
  if (bank->name) SND_free(bank->name.get());
  bank->name.word = 0;
  if (bank->slot1 >= 0) SND_sampleblockunregister(bank->slot1);
  if (bank->slot2 >= 0) SND_sampleblockunregister(bank->slot2);
  // No previous bank means this one is the head, so the list's start has to move.
  if (bank->previous)
    bank->previous->next = bank->next;
  else
    banks = bank->next.get();
  if (bank->next) bank->next->previous = bank->previous;
  bank->next.word = 0;
  bank->previous.word = 0;
  // Counterpart of the start in SND_bankrelocate: the runner stops when the last bank goes.
  if (!banks) SND_programsstoprunner();
  return 0;
}

// Takes no lock itself; SND_bankunregister calls it with the lock held. An unknown key gives null.
SndBank* SND_bankfind(int32_t key) {
  for (SndBank* bank = banks; bank; bank = bank->next.get()) {
    if (bank->key == key) return bank;
  }
  return nullptr;
}

// Gives the newest bank, or null when there is none. No lock is taken, so a caller that walks the
// list has to hold it.
SndBank* SND_banklist() { return banks; }
