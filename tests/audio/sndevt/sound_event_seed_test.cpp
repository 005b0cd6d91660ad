// The seeds of the sound-event and ditty fuzz targets, made by the writers.
#include "audio/music_cues.h"
#include "fuzz_seed.h"
#include "platform/runtime/byte_cursor.h"
#include "sndevtgen/ditties_writer.h"
#include "sound_event_fixture.h"

using namespace sound_event_test;

namespace {

// Writes a 16-bit length, low byte first, and then the bytes: a piece of 300 bytes starts with 44,
// 1. A piece must stay below 65536 bytes, because higher bits of its size are dropped.
void appendPiece(std::vector<uint8_t>* input, const std::vector<uint8_t>& piece) {
  input->push_back(static_cast<uint8_t>(piece.size()));
  input->push_back(static_cast<uint8_t>(piece.size() >> 8));
  input->insert(input->end(), piece.begin(), piece.end());
}

TEST(SoundEventSeeds, TheFuzzTargetsSeedsAreTheWritersImages) {
  sndevtgen::BankSpec bank;
  bank.eventClass = 2;
  bank.sub = 3;
  bank.phraseLimit = 300;
  sndevtgen::DefinitionSpec def = Event(1, 5, 0x19);
  def.conditions = {{1, 1, 0}, {2, 0, 3}};
  def.follow = {1, 2};
  def.exactCodes = 1;
  def.alternatives[0].slots.push_back(OwnSlot(kPlainGroup, 0x80));
  def.alternatives[0].exactMask = 1;
  def.alternatives.push_back(OneSlot(kPlainGroup));
  bank.definitions = {def, Event(2, 4), Event(3, 0, 0x20)};
  std::vector<uint8_t> input;
  appendPiece(&input, sndevtgen::WriteBank(bank));
  sndevtgen::GroupSpec group = PlainGroup(kPlainGroup, 4, 2);
  group.keepsUsed = true;
  group.sliceCount = 2;
  appendPiece(&input, sndevtgen::WriteGroup(group));
  // The empty piece adds just its two zero length bytes, so the operations start right after them.
  appendPiece(&input, {});
  const uint8_t ops[] = {0, 1, 129, 128, 0, 3, 130, 128, 1, 0, 0, 0, 3, 20, 0, 0, 2, 1, 0, 0, 0, 2, 128, 127, 1, 0, 0, 0};
  input.insert(input.end(), std::begin(ops), std::end(ops));
  ExpectFuzzSeed("sndevt", "bank_and_group", input);

  std::vector<std::vector<uint32_t>> lists(MUSIC_CATEGORIES);
  // Category 1 gets 100 and 150, category 2 gets 200 and 250, so no number is shared between
  // categories.
  for (uint32_t c = 0; c < lists.size(); ++c) lists[c] = {100 * c, 100 * c + 50};
  const std::vector<uint8_t> list = sndevtgen::WriteDittyList(lists);
  std::vector<uint8_t> ditties(4);
  // This leading value is larger than each number in the lists, whose highest is 50 below it.
  PutLE32(ditties.data(), 100 * MUSIC_CATEGORIES);
  appendPiece(&ditties, list);
  const std::vector<uint8_t> texts = sndevtgen::WriteDittyTexts({{50, "The Blue Lines", "Icing", "Overtime"}});
  // The texts carry no length of their own: they are whatever remains after the sized list.
  ditties.insert(ditties.end(), texts.begin(), texts.end());
  ExpectFuzzSeed("ditties", "lists_and_texts", ditties);
}

}  // namespace
