// Choosing an alternative and its pieces: conditions, masks, modes, weights,
// history, registers, phrase limits, the non-repeating draw.
#include <array>
#include <cmath>
#include <map>
#include <set>

#include "sound_event_fixture.h"

using namespace sound_event_test;
using sndevtgen::AlternativeSpec;
using sndevtgen::DefinitionSpec;
using sndevtgen::GroupSpec;
using sndevtgen::SlotSpec;

namespace {

class SoundEventChoice : public SoundEventFixture {
 protected:
  // Groups 201.. of one item each, so that a piece's group names its alternative.
  void MarkerGroups(int count) {
    for (int i = 0; i < count; ++i) ASSERT_GE(AddGroup(PlainGroup(static_cast<uint16_t>(201 + i), 1)), 0);
  }
  // A registered group's image begins with its id, low byte first.
  static int GroupIdAt(int32_t place) { return static_cast<int>(SNDEVT_GetGroup(place)[0] | SNDEVT_GetGroup(place)[1] << 8); }
  // The group id of the first piece a post and a service play, or -1.
  int PlayedGroup(uint16_t number, std::vector<int32_t> values = {}) {
    Post(number, std::move(values));
    // Cleared between the post and the service, so that the pieces seen belong to this service
    // alone.
    Played().clear();
    SNDEVT_Service(0);
    return Played().empty() ? -1 : GroupIdAt(Played()[0].groupPlace);
  }
};

// Indexed by condition code. 1 means true, 0 false and -1 unknown.
int32_t conditionAnswers[4];
std::vector<std::pair<int32_t, int32_t>> conditionQueries;
int32_t AnswerCondition(const int32_t*, int32_t code, int32_t value, int32_t) {
  conditionQueries.push_back({code, value});
  return conditionAnswers[code];
}

TEST_F(SoundEventChoice, ConditionOutcomesPickTheAlternativeUnknownsLeftOut) {
  DefinitionSpec def = Event(1, 5);
  def.conditions = {{1, 1, 0}, {2, 2, 0}, {3, 0, 0}};
  AlternativeSpec both = OneSlot(201), thirdFalse = OneSlot(202), any = OneSlot(203);
  // Bits count from the top: 0x80 is the first condition, 0x40 the second, 0x20 the third. A
  // condition that is tested but not required must be false, so 202 fits when the third is, and
  // 203 tests nothing and takes what is left.
  both.tested = both.required = 0xC0;
  thirdFalse.tested = 0x20;
  def.alternatives = {both, thirdFalse, any};
  EventBank({def});
  MarkerGroups(3);
  SNDEVT_SetQueryCallbacks(AnswerCondition, nullptr);
  struct Case {
    int32_t first, second, third;
    int group;
  };
  // An unknown answer is left out of the test instead of failing it. With {-1, 1, 1} the second
  // condition alone decides for 201. With {0, -1, 1} the first rules out 201 and the third rules
  // out 202, which leaves 203.
  const Case cases[] = {{1, 1, 0, 201},  {1, 0, 0, 202},  {1, 0, 1, 203}, {-1, 1, 1, 201},
                        {1, -1, 1, 201}, {0, -1, 1, 203}, {0, 1, -1, 202}, {-1, -1, -1, 201}};
  for (const Case& c : cases) {
    conditionAnswers[1] = c.first;
    conditionAnswers[2] = c.second;
    conditionAnswers[3] = c.third;
    conditionQueries.clear();
    EXPECT_EQ(PlayedGroup(1, {40, 50}), c.group) << c.first << c.second << c.third;
    // Positions in order, the entry without a position last with the value 0.
    const std::vector<std::pair<int32_t, int32_t>> asked = {{1, 40}, {2, 50}, {3, 0}};
    // All three conditions are asked once per event, even when the first answer has already ruled
    // an alternative out.
    EXPECT_EQ(conditionQueries, asked);
  }
}

TEST_F(SoundEventChoice, ExactMaskModeMatchesTheFormedMask) {
  DefinitionSpec def = Event(1, 5, 0x08);
  // Two bits for each position say when its mask bit is set. The values {3, 0} set both bits and
  // give mask 3, group 204. {-1, -1} sets just the first, as -1 is not 0, and gives group 202.
  def.exactCodes = 1u | 2u << 2;  // position 1: not 0; position 2: not -1
  def.alternatives.clear();
  for (uint32_t mask = 0; mask < 4; ++mask) {
    AlternativeSpec alt = OneSlot(static_cast<uint16_t>(201 + mask));
    alt.exactMask = mask;
    def.alternatives.push_back(alt);
  }
  EventBank({def});
  MarkerGroups(4);
  struct Case {
    int32_t first, second;
    int group;
  };
  const Case cases[] = {{0, -1, 201}, {5, -1, 202}, {0, 7, 203}, {3, 0, 204}, {-1, -1, 202}};
  for (const Case& c : cases) EXPECT_EQ(PlayedGroup(1, {c.first, c.second}), c.group) << c.first << " " << c.second;
}

TEST_F(SoundEventChoice, ModeCodesAdmitTheEffectiveMode) {
  DefinitionSpec sensitive = Event(1, 5, 0x01), plain = Event(2, 5);
  sensitive.alternatives.clear();
  // Groups 201 to 204 carry the codes 3, 1, 2 and 0 in that order. A result of 203 thus means that
  // codes 3 and 1 were both passed over, and 202 that code 3 was.
  for (uint8_t code : {3, 1, 2, 0}) {
    AlternativeSpec alt = OneSlot(static_cast<uint16_t>(201 + sensitive.alternatives.size()));
    alt.mode = code;
    sensitive.alternatives.push_back(alt);
  }
  // The same alternatives without the event's 0x01 flag, so both kinds of event are tried against
  // the same codes.
  plain.alternatives = sensitive.alternatives;
  EventBank({sensitive, plain});
  MarkerGroups(4);
  struct Case {
    int32_t mode;
    uint16_t number;
    int group;
  };
  const Case cases[] = {{0, 1, 203}, {1, 1, 203}, {2, 1, 202}, {1, 2, 203}, {2, 2, 202}};
  for (const Case& c : cases) {
    SNDEVT_SetChannelMode(c.mode, 0);
    EXPECT_EQ(PlayedGroup(c.number), c.group) << c.mode << " " << c.number;
  }
}

TEST_F(SoundEventChoice, WeightedOrderMatchesExactProbabilities) {
  DefinitionSpec def = Event(1, 5);
  // The bytes agree with low bits shifted left by the top three: 0x22 gives 2 << 1 = 4 and 0x61
  // gives 1 << 3 = 8.
  const uint8_t weightBytes[] = {0x01, 0x02, 0x22, 0x61, 0x00};  // weights 1, 2, 4, 8 and none
  const double weights[] = {1, 2, 4, 8};
  def.alternatives.clear();
  for (int i = 0; i < 5; ++i) {
    AlternativeSpec alt = OneSlot(static_cast<uint16_t>(201 + i));
    alt.weight = weightBytes[i];
    def.alternatives.push_back(alt);
  }
  EventBank({def});
  MarkerGroups(5);
  constexpr int kDraws = 4000;
  std::map<int, int> firsts;
  for (int i = 0; i < kDraws; ++i) ++firsts[PlayedGroup(1)];
  EXPECT_EQ(firsts.count(205), 0u);  // unweighted alternatives follow the weighted ones
  double chiSquare = 0;
  for (int i = 0; i < 4; ++i) {
    // The weights add up to 15, so of 4000 draws about 267, 533, 1067 and 2133 are expected to go
    // to the four groups.
    const double expected = kDraws * weights[i] / 15.0;
    const double diff = firsts[201 + i] - expected;
    chiSquare += diff * diff / expected;
  }
  EXPECT_LT(chiSquare, 16.27);  // 3 degrees of freedom, p = 0.001
}

TEST_F(SoundEventChoice, GroupWithHistoryNeverRepeatsARecentItem) {
  DefinitionSpec def = Event(1, 5);
  def.alternatives = {OneSlot(110)};
  EventBank({def});
  // Four items with a history of two leave two to draw from once the history is full.
  ASSERT_GE(AddGroup(PlainGroup(110, 4, 2)), 0);
  std::vector<int> items;
  for (int i = 0; i < 200; ++i) {
    Post(1);
    Played().clear();
    SNDEVT_Service(0);
    ASSERT_EQ(Played().size(), 1u);
    items.push_back(Played()[0].item);
  }
  for (size_t i = 2; i < items.size(); ++i) {
    EXPECT_NE(items[i], items[i - 1]) << i;
    EXPECT_NE(items[i], items[i - 2]) << i;
  }
}

TEST_F(SoundEventChoice, RegistersCarryAValueFromOneSlotToAnother) {
  DefinitionSpec def = Event(1, 5);
  SlotSpec named;
  named.kind = 255;
  named.reg = 0x80;
  SlotSpec agreeing;
  agreeing.kind = 1;
  agreeing.reg = 0x80;
  AlternativeSpec alt;
  // The slots work in order. The first plays an item of group 120 and puts its payload, 20 or 21,
  // into register 0. The second plays the group which that register names. The third takes its
  // group from argument 1 but may use only items whose payload agrees with the register.
  alt.slots = {OwnSlot(120, 0x80), named, agreeing};
  def.alternatives = {alt};
  EventBank({def});
  GroupSpec setter = PlainGroup(120, 2);
  setter.items[0].payload = {20};
  setter.items[1].payload = {21};
  ASSERT_GE(AddGroup(setter), 0);
  ASSERT_GE(AddGroup(PlainGroup(20, 1)), 0);
  ASSERT_GE(AddGroup(PlainGroup(21, 1)), 0);
  GroupSpec mixed = PlainGroup(130, 4);
  // The payloads alternate 20, 21, 20, 21, so an item's number modulo 2 tells its payload.
  for (int i = 0; i < 4; ++i) mixed.items[i].payload = {static_cast<uint8_t>(20 + i % 2)};
  ASSERT_GE(AddGroup(mixed), 0);
  std::set<int> values;
  for (int round = 0; round < 20; ++round) {
    Post(1, {130});
    Played().clear();
    SNDEVT_Service(0);
    ASSERT_EQ(Played().size(), 3u);
    const int value = 20 + Played()[0].item;
    values.insert(value);
    EXPECT_EQ(GroupIdAt(Played()[1].groupPlace), value);
    EXPECT_EQ(GroupIdAt(Played()[2].groupPlace), 130);
    EXPECT_EQ(20 + Played()[2].item % 2, value);
  }
  // Both values must turn up, or the agreement checked above could come from a register that holds
  // one constant.
  EXPECT_EQ(values.size(), 2u);
}

TEST_F(SoundEventChoice, PhraseLimitInModeOneKeepsPhrasesShort) {
  DefinitionSpec def = Event(1, 9, 0x01);
  AlternativeSpec pair;
  pair.slots = {OwnSlot(140), OwnSlot(140)};
  def.alternatives = {pair};
  EventBank({def}, 0, 300);  // 300 % of the time base: 768 time units
  GroupSpec group;
  group.id = 140;
  group.total = 5;
  // A pair of short items takes 512 units, or 200 %. One long item beside a short one takes 1024,
  // or 400 %, which is over the limit, so item 1 cannot appear at all while the limit holds.
  group.items = {{0, false, {}}, {1, false, {}}, {4, false, {}}};  // 256, 768 and 256 long
  ASSERT_GE(AddGroup(group), 0);
  // Mode 0 runs on the same bank and must bring the long item back. Without that half, a group
  // that could not play item 1 for some other reason would pass too.
  for (int32_t mode : {1, 0}) {
    SNDEVT_SetChannelMode(mode, 0);
    int longOnes = 0;
    for (int round = 0; round < 40; ++round) {
      Post(1);
      Played().clear();
      const int32_t percent = SNDEVT_Service(0);
      ASSERT_EQ(Played().size(), 2u);
      if (mode == 1) {
        EXPECT_LE(percent, 300);
      }
      for (const SndEvtPiece& piece : Played()) longOnes += piece.item == 1;
    }
    if (mode == 1) {
      EXPECT_EQ(longOnes, 0);
    } else {
      EXPECT_GT(longOnes, 0);
    }
  }
}

TEST_F(SoundEventChoice, PieceTimesFollowTheGroupsUnitsContinuationsAndLoops) {
  DefinitionSpec def = Event(1, 5);
  SlotSpec first = OwnSlot(150);
  first.valueMasks[0] = 1u << 0;
  SlotSpec looped = OwnSlot(150);
  looped.valueMasks[0] = 1u << 2;
  looped.loop = 1;
  AlternativeSpec alt;
  alt.slots = {first, looped};
  def.alternatives = {alt};
  EventBank({def});
  GroupSpec group;
  group.id = 150;
  group.secondId = 77;
  group.payloadBytes = 1;
  group.timeScale = 1;  // 512 time units a start unit
  group.total = 8;
  // Items 0 and 1 both have payload 0, but item 1 is a continuation and is not chosen by itself.
  // The first slot therefore gets item 0, which runs on to the start of item 2: 5 units of 512, or
  // 2560.
  group.items = {{0, false, {0}}, {2, true, {0}}, {5, false, {2}}};
  ASSERT_GE(AddGroup(group), 0);
  Post(1);
  Played().clear();
  // The service returns the length of the whole phrase in percent of a 256-unit base: 4096 units
  // make 1600.
  EXPECT_EQ(SNDEVT_Service(0), (2560 + 1536) * 100 / 256);
  ASSERT_EQ(Played().size(), 2u);
  EXPECT_EQ(Played()[0].start, 0u);
  EXPECT_EQ(Played()[0].length, 2560u);  // runs through its continuation
  // One loop moves the start by the group's whole length: 2560 + 4096 = 6656. The length stays
  // that of item 2, from 5 to the total of 8, or 3 units of 512.
  EXPECT_EQ(Played()[1].start, 5u * 512 + 8u * 512);
  EXPECT_EQ(Played()[1].length, 1536u);
  EXPECT_EQ(Played()[1].groupSecondId, 77);
  EXPECT_EQ(Played()[1].bankSub, 3);
}

std::vector<std::array<int32_t, 3>> notices;
void RecordNotice(const int32_t*, int32_t code, int32_t value, int32_t sub) { notices.push_back({code, value, sub}); }

TEST_F(SoundEventChoice, NotifierHearsUsedArgumentsAndLinkedPayloads) {
  DefinitionSpec def = Event(1, 5);
  def.conditions = {{4, 1, 0}, {7, 2, 1}, {9, 3, 3}};
  SlotSpec byArgument;
  byArgument.kind = 1;
  byArgument.links[0] = 1;
  AlternativeSpec alt;
  alt.slots = {byArgument};
  def.alternatives = {alt};
  EventBank({def});
  GroupSpec group = PlainGroup(160, 1);
  group.items[0].payload = {5};
  ASSERT_GE(AddGroup(group), 0);
  notices.clear();
  SNDEVT_SetQueryCallbacks(nullptr, RecordNotice);
  Post(1, {160, 8, 9});
  SNDEVT_Service(0);
  // Code 4 reports argument 1, which named the group. Code 7 is linked to the slot, so it reports
  // the chosen item's payload as a bit, 1 << 5, and not its argument 8. Code 9 has an argument as
  // well, but no slot uses it and nothing is heard.
  const std::vector<std::array<int32_t, 3>> expected = {{4, 160, 3}, {7, 1 << 5, 3}};
  EXPECT_EQ(notices, expected);
}

// Offers a single record, for n = 0. The -1 for any higher n ends the offers.
int32_t OfferEventTwo(int32_t n, int32_t* record) {
  if (n > 0) return -1;
  record[0] = static_cast<int32_t>(Id(2));
  return 0;
}

TEST_F(SoundEventChoice, NextRecordIsTriedWhenNoAlternativeFits) {
  DefinitionSpec never = Event(1, 5);
  never.alternatives[0].probability = 0;
  EventBank({never, Event(2, 5)});
  // Without a callback the event that fits nowhere is silent. This first run shows that event 2 is
  // not played unless it is offered.
  EXPECT_EQ(PlayedGroup(1), -1);
  SNDEVT_SetNextRecordCallback(OfferEventTwo);
  Post(1);
  Played().clear();
  SNDEVT_Service(0);
  ASSERT_EQ(Played().size(), 1u);
  EXPECT_EQ(Played()[0].id, Id(2));
}

TEST_F(SoundEventChoice, ArgumentMasksBoundTheNamingValue) {
  DefinitionSpec def = Event(1, 5);
  // Argument 1 must lie between 100 and 200. Groups 170 and 70 both exist, so the silence for 70
  // comes from the mask and not from a missing group.
  def.masks = {{1, 100, 200}};
  SlotSpec byArgument;
  byArgument.kind = 1;
  def.alternatives = {AlternativeSpec{}};
  def.alternatives[0].slots = {byArgument};
  EventBank({def});
  ASSERT_GE(AddGroup(PlainGroup(170, 1)), 0);
  ASSERT_GE(AddGroup(PlainGroup(70, 1)), 0);
  EXPECT_EQ(PlayedGroup(1, {170}), 170);
  EXPECT_EQ(PlayedGroup(1, {70}), -1);
}

TEST_F(SoundEventChoice, SlicesMarkItemsUsedAndPlayingUsesThemUp) {
  DefinitionSpec def = Event(1, 5);
  def.alternatives = {OneSlot(180)};
  EventBank({def});
  GroupSpec group = PlainGroup(180, 4);
  group.keepsUsed = true;
  // Four items in two slices: 0 and 1 form the first, 2 and 3 the second.
  group.sliceCount = 2;
  ASSERT_GE(AddGroup(group), 0);
  std::set<int> items;
  for (int i = 0; i < 2; ++i) {
    Post(1);
    Played().clear();
    SNDEVT_Service(0);
    ASSERT_EQ(Played().size(), 1u);
    items.insert(Played()[0].item);
  }
  EXPECT_EQ(items, (std::set<int>{2, 3}));  // slice 0 was marked at registration
  // Items 2 and 3 are used up by now and 0 and 1 are still marked, so nothing is left to play.
  EXPECT_EQ(PlayedGroup(1), -1);
  // Another seed opens the other slice, which is why the next item is 0 or 1.
  SNDEVT_SetSliceSeed(1);
  const int again = PlayedGroup(1);
  EXPECT_EQ(again, 180);
  EXPECT_LT(Played()[0].item, 2);
}

TEST(SoundEventRandom, NonRepeatingDrawAvoidsTheKeysLastThree) {
  // This one has no fixture, so it has to start and shut down the engine itself.
  SNDEVT_Init(nullptr, 5, 100);
  std::vector<int32_t> keyed;
  std::array<int, 6> seen{};
  for (int i = 0; i < 3000; ++i) {
    const int32_t value = SNDEVT_Random(6, 4);
    ASSERT_GE(value, 0);
    ASSERT_LT(value, 6);
    // The second bound keeps the first three draws from looking back past the start of the list.
    // Six values less the last three leave three to choose from.
    for (size_t back = 1; back <= 3 && back <= keyed.size(); ++back) ASSERT_NE(value, keyed[keyed.size() - back]) << i;
    keyed.push_back(value);
    ++seen[value];
    SNDEVT_Random(6, 9);  // another key's draws do not count
    EXPECT_LT(SNDEVT_Random(6, -1), 6);
  }
  // An even draw gives each value about 500 of the 3000. The floor of 300 is loose, but a value
  // that is starved falls below it.
  for (int count : seen) EXPECT_GT(count, 300);
  SNDEVT_Shutdown();
}

}  // namespace
