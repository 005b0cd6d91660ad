/*
 * Tests here drive the engine through its plain C calls on images made in memory: event specs
 * become a bank and a group, posts go in by event number, and one service gives back the numbers
 * it played. The play callback and the clock are free functions, so what they share with the tests
 * lives in function-local statics that SetUp clears before it starts the engine. Banks and groups
 * are registered after SetUp, and the fixture holds their bytes until TearDown has shut the engine
 * down.
 */
#pragma once
// A sound-event engine over writer-built banks and groups, a recording play
// callback and a time source the test sets.

#include <gtest/gtest.h>

#include <deque>
#include <vector>

#include "audio/sndevt/sndevt.h"
#include "sndevtgen/sndevt_writer.h"

namespace sound_event_test {

inline std::vector<SndEvtPiece>& Played() {
  static std::vector<SndEvtPiece> played;
  return played;
}
inline uint32_t& Now() {
  static uint32_t now = 0;
  return now;
}
inline void RecordPiece(const SndEvtPiece& piece) { Played().push_back(piece); }
inline uint32_t ReadNow() { return Now(); }

constexpr uint32_t kTimeBase = 256;  // one start unit of a time-scale-0 group
constexpr uint16_t kPlainGroup = 100;

// A group of count one-unit items whose first payload byte is the item number.
inline sndevtgen::GroupSpec PlainGroup(uint16_t id, int count, uint8_t history = 0) {
  // Item i carries the single byte i, so four items give payloads 0 to 3; a count above 256 would
  // repeat bytes.
  sndevtgen::GroupSpec group;
  group.id = id;
  group.payloadBytes = 1;
  group.historyDepth = history;
  group.total = static_cast<uint16_t>(count);
  for (int i = 0; i < count; ++i)
    group.items.push_back({static_cast<uint16_t>(i), false, {static_cast<uint8_t>(i)}});
  return group;
}

inline sndevtgen::SlotSpec OwnSlot(uint16_t group, uint8_t reg = 0) {
  sndevtgen::SlotSpec slot;
  // Kind 254 goes with a group id written in the slot itself; the host tests see it for a quoted
  // phrase, and kind 1 for $1.
  slot.kind = 254;
  slot.group = group;
  slot.reg = reg;
  return slot;
}

inline sndevtgen::AlternativeSpec OneSlot(uint16_t group) {
  sndevtgen::AlternativeSpec alt;
  alt.slots = {OwnSlot(group)};
  return alt;
}

inline sndevtgen::DefinitionSpec Event(uint16_t number, uint16_t priority, uint8_t flags = 0) {
  sndevtgen::DefinitionSpec def;
  def.number = number;
  def.priority = priority;
  def.flags = flags;
  // One alternative of one slot makes one piece per play, which lets ServiceNumbers report one
  // number per event played.
  def.alternatives = {OneSlot(kPlainGroup)};
  return def;
}

// Class 2 and sub 3 must match those EventBank writes, or each post names an unknown event.
constexpr uint32_t Id(uint16_t number) { return SNDEVT_MakeId(2, 3, number); }

class SoundEventFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    Played().clear();
    Now() = 0;
    SNDEVT_Init(RecordPiece, 11, kTimeBase);
    SNDEVT_SetTimeCallback(ReadNow);
    SNDEVT_SetGroupTable(kGroups, groupTable);
  }
  void TearDown() override { SNDEVT_Shutdown(); }

  std::vector<uint8_t>& Keep(std::vector<uint8_t> image) {
    images.push_back(std::move(image));
    // A deque's push_back leaves references to earlier elements valid, so an image can be used
    // while more are added.
    return images.back();
  }
  int32_t AddBank(const sndevtgen::BankSpec& spec, int32_t channel = 0) {
    std::string error;
    std::vector<uint8_t>& image = Keep(sndevtgen::WriteBank(spec, &error));
    EXPECT_FALSE(image.empty()) << error;
    return SNDEVT_RegisterBankOn(image.data(), static_cast<uint32_t>(image.size()), channel);
  }
  // A bank of class 2, sub 3 over the events, with the plain group registered.
  void EventBank(std::vector<sndevtgen::DefinitionSpec> events, uint16_t floor = 0, uint16_t phrase = 0) {
    sndevtgen::BankSpec bank;
    bank.eventClass = 2;
    bank.sub = 3;
    bank.priorityFloor = floor;
    bank.phraseLimit = phrase;
    bank.definitions = std::move(events);
    // ASSERT leaves only this helper: after a failure the calling test still runs on.
    ASSERT_EQ(AddBank(bank), 1);
    ASSERT_GE(AddGroup(PlainGroup(kPlainGroup, 4)), 0);
  }
  int32_t AddGroup(const sndevtgen::GroupSpec& spec) {
    std::vector<uint8_t>& image = Keep(sndevtgen::WriteGroup(spec));
    return SNDEVT_RegisterGroup(image.data(), static_cast<uint32_t>(image.size()));
  }
  static int32_t Post(uint16_t number, std::vector<int32_t> values = {}) {
    // Word 0 is the id, values fill the words after it and the rest stay zero, so at most
    // SNDEVT_RECORD_WORDS - 1 values fit.
    int32_t record[SNDEVT_RECORD_WORDS] = {static_cast<int32_t>(Id(number))};
    for (size_t i = 0; i < values.size(); ++i) record[1 + i] = values[i];
    return SNDEVT_Post(record);
  }
  // The event numbers of the pieces one service played.
  static std::vector<uint32_t> ServiceNumbers(int32_t channel = 0) {
    Played().clear();
    SNDEVT_Service(channel);
    std::vector<uint32_t> numbers;
    // The low 16 bits of a piece's id are the event number; the class and sub above them are cut
    // off.
    for (const SndEvtPiece& piece : Played()) numbers.push_back(piece.id & 0xFFFF);
    return numbers;
  }

  static constexpr int kGroups = 16;
  uint8_t* groupTable[kGroups] = {};
  std::deque<std::vector<uint8_t>> images;
};

}  // namespace sound_event_test
