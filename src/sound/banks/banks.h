#pragma once
// Sound banks: relocatable images that carry the sound programs with their
// data, bindings to named entries of the store and up to two sample blocks.
// A sample block holds patches; a patch lists regions (one sample each, with
// how it plays) as one tag list. Registering a bank checks it whole, moves it
// when the caller's buffer callback gives other memory, registers its sample
// blocks in bank slots, binds its store handles and makes its programs
// callable; a note starts every region of a patch that matches its key and
// velocity, as one group.
//
// Bank image (little-endian, offsets from the image start):
//   0 10 not read             10 2 program templates    12 8 not read
//   20 4 user word            24 4 code-and-data size   28 4 first template
//   32 4 block 1 offset, 36 4 its size (0: none); 40, 44 the same for block 2
//   48 4 routine-reference table, 52 4 pointer table, 56 4 binding table
//   60 4 bank key, 64 4 and 68 4 the blocks' bank slots, 72 4 name copy,
//   76 4 the caller's value, 80 8 next and previous bank (all written)
// Sample block: 6 not read; patch count (16-bit); two sizes summing to the
// block's size; 4 not read; one offset per patch, each from its own place
// (0: no patch). A patch: 4 bytes not read, then its regions as tag lists.

#include <cstdint>

#include "platform/memory/ptr32.h"
#include "sound/voices/voices.h"

struct SndBank {
  uint8_t unread[10];
  uint16_t templateCount;
  uint8_t unread2[8];
  uint32_t userWord;
  uint32_t codeSize;
  uint32_t firstTemplate;
  uint32_t block1Offset;
  uint32_t block1Size;
  uint32_t block2Offset;
  uint32_t block2Size;
  uint32_t routineTable;
  uint32_t pointerTable;
  uint32_t bindingTable;
  int32_t key;
  int32_t slot1;
  int32_t slot2;
  Ptr32<char> name;
  int32_t value;
  Ptr32<SndBank> next;
  Ptr32<SndBank> previous;
};
static_assert(sizeof(SndBank) == 88);

// A binding-table entry.
struct SndBankBinding {
  uint32_t handleOffset;
  uint32_t nameOffset;  // {module id 16, name key 16, text}
  uint8_t kind;         // 0 variable, 1 function, else event
  uint8_t unread[3];
};
static_assert(sizeof(SndBankBinding) == 12);

// Play parameters, shared by notes, stream channels and sound programs.
struct SndPlayParameters {
  uint8_t volume;
  uint8_t bend;
  uint8_t key;
  uint8_t velocity;
  uint8_t dryLevel;
  uint8_t sendLevel;
  uint16_t azimuth;
  int16_t elevation;
  uint16_t pitchRatio;
  uint16_t timeStretch;
  uint16_t reserved1;
  uint16_t reserved2;
  uint16_t lowpass;
  uint16_t highpass;
};
void SND_streamdefaults(SndPlayParameters* parameters);

// Gives the memory a bank lives in: the image itself (relocated in place) or
// size bytes elsewhere in the game heap; null for none.
using SndBankBufferCallback = void* (*)(void* image, uint32_t size, uint32_t userWord);

// Checks the image of size bytes (-8 for a bad one, left as it was), takes a
// bank key, registers the sample blocks (-9 when no slot is free), asks the
// callback for memory (-6 when it gives none; the slots are free again),
// moves the bank when that memory differs, then relocates it. The bank key,
// -10 when the library does not run.
int SND_bankregister(void* image, uint32_t size, const char* name, int32_t value, SndBankBufferCallback callback);
// Relocates a bank (at its final memory) with the tables of the image as it
// was given (under the lock): lists it, binds its store handles, prepares its
// templates, keeps its name and value. 0.
int SND_bankrelocate(SndBank* bank, const uint8_t* given, const char* name, int32_t value);
// -10 when not running, -8 for an unknown key; else destroys the bank's
// program instances, frees its slots and unlists it: 0.
int SND_bankunregister(int32_t key);
// The registered bank of a key, null when none (under the lock).
SndBank* SND_bankfind(int32_t key);
// The first registered bank (the most recent), for the program runner.
SndBank* SND_banklist();

// Sample blocks in bank slots.
constexpr int SND_MAXREGIONEVENTS = 4;
// Checks a block of size bytes: its patches and every region's values and data.
bool SND_sampleblockvalid(const uint8_t* block, uint32_t size);
// Takes the first free slot (-9 when none) for a checked block, sends kind 0
// events; the slot, -8 for a bad block.
int SND_sampleblockregister(uint8_t* block, uint32_t size);
// -8 for an unused slot, -18 for a busy one; stops the slot's voices, sends
// kind 2 events and frees the slot. slot -1 unregisters every slot.
int SND_sampleblockunregister(int slot);
// Copies the block of slot to memory and re-points the slot; -8 for an unused slot.
int SND_sampleblockmove(int slot, uint8_t* memory);
// The block's size, -8 for an unused slot.
int32_t SND_sampleblocksize(int slot);

// Plays patch of the block in slot with the parameters: the handle of the
// last region started, -8 for an unused or busy slot, a bad patch number or
// an empty patch, -9 when no region matches, -10 when not running.
int SND_playnote(int slot, int patch, const SndPlayParameters& parameters);
