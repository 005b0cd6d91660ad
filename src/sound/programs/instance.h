#pragma once
// A live program instance and the bounded view its routines have of it
// (program internal).

#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "sound/programs/layouts.h"

struct SndBank;

struct SndInstance {
  SndInstance* nextInTemplate = nullptr;
  SndInstance* previousInTemplate = nullptr;
  SndInstance* nextRun = nullptr;
  SndInstance* previousRun = nullptr;
  SndTemplate* owner = nullptr;
  SndBank* bank = nullptr;
  ToviCall* call = nullptr;
  uint8_t* data = nullptr;  // from the library heap
  uint32_t size = 0;
  uint32_t areaStart = 0;  // the program's own blocks start here
  uint32_t linkOffset = 0;
  bool dying = false;
  bool running = false;
  bool reported = false;
  std::vector<std::pair<uint32_t, ToviCall*>> heldCalls;  // routine 38's calls by block

  // Writable by the program and its routines: its own area outside the link record.
  bool writable(uint64_t offset, uint64_t bytes) const {
    if (offset < areaStart || offset + bytes > size) return false;
    const uint64_t link = linkOffset;
    return offset + bytes <= link || offset >= link + sizeof(SndLinkRecord);
  }
  bool readable(uint64_t offset, uint64_t bytes) const { return offset + bytes <= size; }
};

// A routine's block: 32-bit words at byte offsets from its start. A read or
// write outside what the instance allows gives 0 and marks the block bad.
class SndBlock {
 public:
  SndBlock(SndInstance& instance, uint32_t offset) : instance_(instance), offset_(offset) {}
  int32_t get(uint32_t at) {
    int32_t value = 0;
    if (!check(instance_.readable(uint64_t{offset_} + at, 4))) return 0;
    std::memcpy(&value, instance_.data + offset_ + at, 4);
    return value;
  }
  float getf(uint32_t at) {
    const int32_t bits = get(at);
    float value;
    std::memcpy(&value, &bits, 4);
    return value;
  }
  uint8_t byte(uint32_t at) { return check(instance_.readable(uint64_t{offset_} + at, 1)) ? instance_.data[offset_ + at] : 0; }
  void put(uint32_t at, int32_t value) {
    if (check(instance_.writable(uint64_t{offset_} + at, 4))) std::memcpy(instance_.data + offset_ + at, &value, 4);
  }
  void putf(uint32_t at, float value) {
    int32_t bits;
    std::memcpy(&bits, &value, 4);
    put(at, bits);
  }
  void putbyte(uint32_t at, uint8_t value) {
    if (check(instance_.writable(uint64_t{offset_} + at, 1))) instance_.data[offset_ + at] = value;
  }
  // The address of bytes inside the instance, null when they lie outside it.
  uint8_t* address(uint32_t at, uint64_t bytes) {
    return check(instance_.readable(uint64_t{offset_} + at, bytes)) ? instance_.data + offset_ + at : nullptr;
  }
  bool ok() const { return ok_; }
  void fail() { ok_ = false; }
  SndInstance& instance() { return instance_; }
  uint32_t offset() const { return offset_; }

 private:
  bool check(bool inside) {
    if (!inside) ok_ = false;
    return inside;
  }
  SndInstance& instance_;
  uint32_t offset_;
  bool ok_ = true;
};

using SndRoutine = int32_t (*)(SndBlock& block);
// The routine table by number.
extern const SndRoutine SND_routines[40];
// Routine 4's work: marks the instance to be destroyed once its program returns.
void SND_destroyinstance(SndInstance* instance);
// Routine 27 (players.cpp).
int32_t SND_playerupdate(SndBlock& block);
// Stops every player object of an instance whose kind is not negative.
void SND_stopplayers(SndInstance& instance);
