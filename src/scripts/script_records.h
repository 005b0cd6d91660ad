#pragma once
// The records of the script bank, used in place in the loaded file.
//
// Byte order: every record is little-endian, but a record may be stored
// big-endian; its 16-bit marker says which (1 native, anything else swapped).
// A swapped record is converted in place once, the first time it is used,
// and its marker then reads 1. Sizes and counts of a record not converted
// yet are read through the Rec16/Rec32 helpers, which swap by the marker.
//
// Director script: DSCRIPT_HEADER, then one DSCRIPT_ENTRY per entry position
// of its category, each with one DSCRIPT_VARIANT per variant, each with its
// DSCRIPT_STEP records; a step holds its DSCRIPT_EVENTs and then the 16-bit
// entity references of its requests. Animation script: ANIMSCRIPT_HEADER,
// its entity records (ANIMSCRIPT_ENTITY, each with ANIMSCRIPT_TRACKs, each
// with ANIMSCRIPT_SEGMENTs), then the script trailer.
//
// Slots filled at load time hold addresses as 32-bit words (SCRIPT_Word);
// the bank lives in the game heap, so they are the addresses themselves
// there, and registered numbers for a bank anywhere else.

#include <cstddef>
#include <cstdint>

#include "platform/memory/address_word.h"

constexpr int SCRIPTBANK_VERSION = 110;
constexpr int SCRIPTBANK_NAME_CHARS = 32;
constexpr int ANIMSCRIPT_NAME_CHARS = 24;
constexpr uint16_t SCRIPT_NATIVE_MARKER = 1;
// Entity references at and above this number name the shared entity table.
constexpr int SCRIPT_SHARED_ENTITY_BASE = 10000;

#pragma pack(push, 1)

struct DSCRIPT_VARIANT_INFO {
  char name[SCRIPTBANK_NAME_CHARS];
};

struct DSCRIPT_ENTRY_INFO {
  uint16_t size;
  uint16_t marker;
  uint32_t value;
  uint16_t variantCount;
  int16_t currentVariant;
  char name[SCRIPTBANK_NAME_CHARS];
  // variantCount DSCRIPT_VARIANT_INFO follow.
};

struct DSCRIPT_CATEGORY {
  uint16_t size;
  uint16_t marker;
  uint16_t entryCount;
  uint16_t localEntityCount;
  char name[SCRIPTBANK_NAME_CHARS];
  // entryCount DSCRIPT_ENTRY_INFO follow.
};

struct DSCRIPT_HEADER {
  uint16_t size;
  uint16_t marker;
  uint32_t category;  // word: DSCRIPT_CATEGORY
  char name[SCRIPTBANK_NAME_CHARS];
  uint32_t owner;  // word: CBankFileScriptDataManager
  // one DSCRIPT_ENTRY per entry of the category follows.
};

struct DSCRIPT_ENTRY {
  uint16_t size;
  uint16_t marker;
  uint32_t info;  // word: DSCRIPT_ENTRY_INFO
};

struct DSCRIPT_VARIANT {
  uint16_t size;
  uint16_t marker;
  uint32_t info;  // word: DSCRIPT_VARIANT_INFO
  uint32_t value;
  uint16_t stepListMarker;
  uint16_t stepCount;
};

struct DSCRIPT_EVENT {
  uint8_t time;
  uint8_t event;
  uint8_t first;
  uint8_t second;
};

struct DSCRIPT_STEP {
  uint16_t size;
  uint16_t marker;
  uint16_t category0;
  int16_t dirValue;
  int16_t index0;
  int16_t track0;
  uint32_t placement0;
  uint32_t extra0;
  uint16_t hasSecond;
  uint16_t entityId1;
  uint16_t category1;
  uint16_t padding;
  int16_t index1;
  int16_t track1;
  uint32_t placement1;
  uint32_t extra1;
  uint32_t eventCount;
  // eventCount DSCRIPT_EVENT, then the entity references.
};

struct ANIMSCRIPT_HEADER {
  uint32_t size;
  uint16_t marker;
  uint16_t entityRefCount;
  uint16_t entityCount;
  uint16_t lastFrame;
  char name[ANIMSCRIPT_NAME_CHARS];
  float placement[6];
  uint32_t animationIndex;
  uint32_t owner;  // word: CBankFileScriptDataManager while held by separate-member storage
  uint32_t entry;  // word: ANIMSCRIPTDATA
};

struct ANIMSCRIPT_ENTITY {
  uint32_t size;
  uint16_t marker;
  uint16_t trackCount;
  uint8_t unread[12];
  uint8_t kind;
  uint8_t selector;
  uint8_t takesRequestTrack;
  uint8_t defaultTrack;
  float placement[6];
};

struct ANIMSCRIPT_TRACK {
  uint32_t size;
  uint16_t marker;
  uint16_t segmentCount;
  uint16_t firstFrame;
  uint16_t lastFrame;
  uint8_t unread[12];
};

struct ANIMSCRIPT_SEGMENT {
  uint32_t size;
  uint16_t marker;
  int16_t startDelay;
  uint16_t lastFrame;
  uint8_t player;
  uint8_t channelCount;
  uint32_t channelMask;
  // the event block, the channel blocks, the segment trailer.
};

#pragma pack(pop)

static_assert(sizeof(DSCRIPT_VARIANT_INFO) == 32);
static_assert(sizeof(DSCRIPT_ENTRY_INFO) == 44);
static_assert(sizeof(DSCRIPT_CATEGORY) == 40);
static_assert(sizeof(DSCRIPT_HEADER) == 44);
static_assert(offsetof(DSCRIPT_HEADER, owner) == 40);
static_assert(sizeof(DSCRIPT_ENTRY) == 8);
static_assert(sizeof(DSCRIPT_VARIANT) == 16);
static_assert(sizeof(DSCRIPT_EVENT) == 4);
static_assert(sizeof(DSCRIPT_STEP) == 44);
static_assert(offsetof(DSCRIPT_STEP, hasSecond) == 20 && offsetof(DSCRIPT_STEP, index1) == 28);
static_assert(sizeof(ANIMSCRIPT_HEADER) == 72);
static_assert(offsetof(ANIMSCRIPT_HEADER, placement) == 36 && offsetof(ANIMSCRIPT_HEADER, owner) == 64);
static_assert(sizeof(ANIMSCRIPT_ENTITY) == 48);
static_assert(sizeof(ANIMSCRIPT_TRACK) == 24);
static_assert(sizeof(ANIMSCRIPT_SEGMENT) == 16);

// Address words of the script library's records.
AddressWordRegistry& SCRIPT_AddressWords();
inline uint32_t SCRIPT_Word(const void* address) { return SCRIPT_AddressWords().Word(address); }
template <typename T>
T* SCRIPT_At(uint32_t word) {
  return static_cast<T*>(SCRIPT_AddressWords().Address(word));
}
// Ends a word written by SCRIPT_Word (the slot then reads 0).
void SCRIPT_ForgetWord(uint32_t* slot);

// Byte order.
inline uint16_t SCRIPT_Swap16(uint16_t v) { return static_cast<uint16_t>(v << 8 | v >> 8); }
inline uint32_t SCRIPT_Swap32(uint32_t v) { return __builtin_bswap32(v); }
// A 16- or 32-bit field of a record whose marker is at markerOffset, read
// swapped while the record is not converted yet. The caller has bounded both.
// A record is native when its marker reads 1.
uint32_t SCRIPT_Rec16(const void* record, size_t markerOffset, size_t offset);
uint32_t SCRIPT_Rec32(const void* record, size_t markerOffset, size_t offset);
bool SCRIPT_IsNative(const void* record, size_t markerOffset);

// Converts the fields of a record in place: each entry of fields is an offset
// with width 2 or 4 in its top bits (SCRIPT_F16 / SCRIPT_F32); the marker at
// markerOffset is set to 1. Nothing happens to a native record; false when it
// was converted now.
constexpr uint32_t SCRIPT_F16(uint32_t offset) { return offset | 0x20000u; }
constexpr uint32_t SCRIPT_F32(uint32_t offset) { return offset | 0x40000u; }
bool SCRIPT_ConvertRecord(void* record, size_t markerOffset, const uint32_t* fields, size_t fieldCount);
// Swaps count 16-bit words at words (no marker).
void SCRIPT_Swap16Run(void* words, size_t count);

// Copies text into a fixed field of chars, cut to chars - 1 and zero-filled.
void SCRIPT_CopyName(char* field, size_t chars, const char* text);
