// Registering banks and groups: what is taken, what is refused.
#include "platform/runtime/byte_cursor.h"
#include "sound_event_fixture.h"

using namespace sound_event_test;
using sndevtgen::AlternativeSpec;
using sndevtgen::BankSpec;
using sndevtgen::DefinitionSpec;
using sndevtgen::GroupSpec;

namespace {

class SoundEventBank : public SoundEventFixture {
 protected:
  // The first definition carries conditions, a mask, follow-ups and a link, so that the tests
  // below have a field of each kind to damage. The second has none of these added. Class and sub
  // are parameters because two banks with the same pair cannot be registered together.
  static BankSpec FullBank(uint8_t eventClass = 2, uint8_t sub = 3) {
    BankSpec bank;
    bank.eventClass = eventClass;
    bank.sub = sub;
    bank.choiceBytes = 5;
    DefinitionSpec def = Event(1, 5, 0x18);
    def.conditions = {{1, 1, 0}, {2, 0, 3}};
    def.masks = {{2, 0, 9}};
    def.follow = {1, 2, 3};
    def.alternatives[0].slots[0].links[1] = 1;
    bank.definitions = {def, Event(2, 4)};
    return bank;
  }
  int32_t Register(std::vector<uint8_t> image, int32_t channel = 0) {
    // Registering writes the choice bytes into the caller's buffer and the bank stays in use
    // afterwards, so the image has to outlive this call. Keep holds it for that.
    std::vector<uint8_t>& kept = Keep(std::move(image));
    return SNDEVT_RegisterBankOn(kept.data(), static_cast<uint32_t>(kept.size()), channel);
  }
};

TEST_F(SoundEventBank, RefusesWhatTheTableCannotTake) {
  // Channels run from 0 to 7, so 8 and -1 are the nearest values outside.
  EXPECT_EQ(Register(sndevtgen::WriteBank(FullBank()), 8), 0);
  EXPECT_EQ(Register(sndevtgen::WriteBank(FullBank()), -1), 0);
  EXPECT_EQ(Register(sndevtgen::WriteBank(FullBank()), 7), 1);
  EXPECT_EQ(Register(sndevtgen::WriteBank(FullBank())), 0);  // same class and sub
  // The bank on channel 7 already takes one place, so SNDEVT_BANKS - 1 more fill the table. These
  // go to channel 0, which shows that the limit counts banks over all channels.
  for (uint8_t sub = 4; sub < 4 + SNDEVT_BANKS - 1; ++sub) EXPECT_EQ(Register(sndevtgen::WriteBank(FullBank(2, sub))), 1);
  EXPECT_EQ(Register(sndevtgen::WriteBank(FullBank(2, 99))), 0);  // full
  // The refused duplicate on channel 0 must not have moved the event away from its first bank.
  EXPECT_EQ(SNDEVT_FindChannel(Id(1)), 7);
}

TEST_F(SoundEventBank, RefusesWrongMarkersAndEveryShortenedImage) {
  const std::vector<uint8_t> good = sndevtgen::WriteBank(FullBank());
  for (int marker : {0, 1}) {
    std::vector<uint8_t> bad = good;
    bad[marker] ^= 0x40;
    EXPECT_EQ(Register(bad), 0) << marker;
  }
  // Tries every proper prefix, the empty one included. The whole image is accepted afterwards, so
  // none of the refusals left its class and sub behind.
  for (size_t size = 0; size < good.size(); ++size)
    EXPECT_EQ(Register(std::vector<uint8_t>(good.begin(), good.begin() + static_cast<long>(size))), 0) << size;
  EXPECT_EQ(Register(good), 1);
}

TEST_F(SoundEventBank, RefusesIndexesBeyondWhatTheEngineHolds) {
  const std::vector<uint8_t> good = sndevtgen::WriteBank(FullBank());
  // Offsets are stored in units of four bytes: a stored 9 means byte 36. A definition's offset
  // counts from the start of the image, an alternative's from the start of its definition.
  const size_t def = 4u * GetLE16(good.data() + 24);
  const size_t alt = def + 4u * GetLE16(good.data() + def + 12);
  // Each row breaks one byte. 9 << 2 puts nine above the low two bits, 0x19 has nine in its low
  // four bits, and 0x88 is the register bit 0x80 with number 8. An offset of 0xFF points at least
  // 1020 bytes on.
  const struct {
    const char* what;
    size_t at;
    uint8_t value;
  } cases[] = {
      {"nine slots", alt + 4, 9 << 2},
      {"a slot kind naming position 20", alt + 8, 20},
      {"a register 8", alt + 16, 0x88},
      {"a register without its bit", alt + 16, 0x03},
      {"a link to condition 2 of 2", alt + 28 + 20 + 1, 2},
      {"nine conditions", def + 7, 0x19},
      {"a condition at position 20", def + 12 + 4 + 1, 20},
      {"an alternative offset past the image", def + 12, 0xFF},
      {"a definition offset past the image", 24, 0xFF},
  };
  for (const auto& c : cases) {
    std::vector<uint8_t> bad = good;
    bad[c.at] = c.value;
    EXPECT_EQ(Register(bad), 0) << c.what;
  }
}

TEST_F(SoundEventBank, RegistrationSetsTheChannelsChoiceBytes) {
  std::vector<uint8_t>& first = Keep(sndevtgen::WriteBank(FullBank()));
  const size_t choices = 24 + 4;  // two offsets, padded
  // Cleared first, so that the 255s found afterwards can only come from the registration.
  std::fill(first.begin() + choices, first.begin() + choices + 5, 0);
  ASSERT_EQ(SNDEVT_RegisterBankOn(first.data(), static_cast<uint32_t>(first.size()), 2), 1);
  for (size_t i = 0; i < 5; ++i) EXPECT_EQ(first[choices + i], 255);
  std::fill(first.begin() + choices, first.begin() + choices + 5, 0);
  EXPECT_EQ(Register(sndevtgen::WriteBank(FullBank(2, 4)), 3), 1);
  EXPECT_EQ(first[choices], 0);  // another channel's registration leaves them
  // A further bank on channel 2 resets the choice bytes of the banks already there, not just its
  // own.
  EXPECT_EQ(Register(sndevtgen::WriteBank(FullBank(2, 5)), 2), 1);
  EXPECT_EQ(first[choices], 255);
}

TEST_F(SoundEventBank, UnregisteringForgetsItsQueuedRows) {
  std::vector<uint8_t>& image = Keep(sndevtgen::WriteBank(FullBank()));
  ASSERT_EQ(SNDEVT_RegisterBankOn(image.data(), static_cast<uint32_t>(image.size()), 1), 1);
  ASSERT_GE(AddGroup(PlainGroup(kPlainGroup, 4)), 0);
  ASSERT_EQ(Post(2), 1);
  SNDEVT_UnregisterBank(image.data(), 0);  // wrong channel: stays
  EXPECT_EQ(SNDEVT_QueuedCount(1), 1);
  SNDEVT_UnregisterBank(image.data(), 1);
  // The queued row goes with its bank, so the service that follows has nothing to play and does
  // not look into the removed image.
  EXPECT_EQ(SNDEVT_QueuedCount(1), 0);
  EXPECT_EQ(SNDEVT_FindDefinition(Id(2)), nullptr);
  EXPECT_EQ(SNDEVT_Service(1), 0);
}

TEST_F(SoundEventBank, GroupsNeedAnEmptyHistoryAndWholeImages) {
  const std::vector<uint8_t> good = sndevtgen::WriteGroup(PlainGroup(5, 3, 2));
  // The sizes stop four bytes short of the whole image. A refused group is not held on to, so a
  // local buffer is enough here.
  for (size_t size = 0; size + 4 <= good.size(); ++size) {
    std::vector<uint8_t> cut(good.begin(), good.begin() + static_cast<long>(size));
    EXPECT_EQ(SNDEVT_RegisterGroup(cut.data(), static_cast<uint32_t>(cut.size())), -1) << size;
  }
  std::vector<uint8_t>& used = Keep(good);
  used[29] = 1;  // the first history entry, after the index at 28
  EXPECT_EQ(SNDEVT_RegisterGroup(used.data(), static_cast<uint32_t>(used.size())), -1);
  std::vector<uint8_t>& outside = Keep(good);
  // Items begin at byte 12 and take three bytes each in this group, with the start at +1 and the
  // payload at +2. Item 1's start is therefore at 12 + 3 + 1.
  outside[12 + 2] = 9;  // item 0's payload is not in its value mask
  EXPECT_EQ(SNDEVT_RegisterGroup(outside.data(), static_cast<uint32_t>(outside.size())), -1);
  std::vector<uint8_t>& disorder = Keep(good);
  disorder[12 + 3 + 1] = 0;  // item 1 starts at 0 ...
  disorder[12 + 1] = 2;      // ... after item 0 at 2
  EXPECT_EQ(SNDEVT_RegisterGroup(disorder.data(), static_cast<uint32_t>(disorder.size())), -1);
  // Places are handed out from 0 upwards, so the refusals above took none. Unlike banks, groups
  // with the same id may be registered side by side.
  for (int place = 0; place < kGroups; ++place) {
    std::vector<uint8_t>& copy = Keep(good);
    EXPECT_EQ(SNDEVT_RegisterGroup(copy.data(), static_cast<uint32_t>(copy.size())), place);
  }
  std::vector<uint8_t>& extra = Keep(good);
  EXPECT_EQ(SNDEVT_RegisterGroup(extra.data(), static_cast<uint32_t>(extra.size())), -1);
  SNDEVT_UnregisterGroup(3);
  EXPECT_EQ(SNDEVT_GetGroup(3), nullptr);
  // The freed place is given to the next group, and a buffer refused earlier for lack of room can
  // be used again.
  EXPECT_EQ(SNDEVT_RegisterGroup(extra.data(), static_cast<uint32_t>(extra.size())), 3);
}

}  // namespace
