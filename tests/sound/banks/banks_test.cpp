/*
 * Builds small sound banks in memory and takes them through registering, playing and
 * unregistering, checking the voices, slots and result codes left behind. Most tests describe
 * regions as tag and value pairs, have sndgen write them to bytes and register the result. The key
 * that comes back leads through SND_bankfind to slot1, the sample block slot that SND_playnote
 * takes along with a patch number. Voices, slots and settings sit in library-wide state, so tests
 * that swap settings, decoder rows or hooks put them back.
 */
#include "sound/banks/banks.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "bank_fixture.h"
#include "sound/banks/regions.h"
#include "sound/core/state.h"
#include "sound/voices/voices.h"
#include "sound/units/units.h"

namespace {

using SoundBankTest = BankLibrary;
using sndgen::RegionSource;

// Pairs a tag code with its value. Tags left out keep the reader's defaults, so region({}) accepts
// all keys from 0 to 127 and all velocities from 0 to 127.
RegionSource region(std::vector<std::pair<uint8_t, int32_t>> values) {
  RegionSource source;
  source.values = std::move(values);
  return source;
}

// The low byte of a note handle is the voice index. The handle must be checked first: an error
// such as -9 would turn into index 247.
const SndVoice& masterOf(int32_t handle) { return snd.voices[handle & 0xFF]; }

TEST(SoundBankRegions, DefaultsOfARegionWithoutTags) {
  // A block of one patch whose one region has no tag at all.
  std::vector<uint8_t> block(32, 0);
  block[6] = 1;
  block[8] = 32;
  // The patch offset counts from its own field: 20 + 4 = 24.
  block[20] = 4;  // the patch at 24
  block[28] = 0xFE;
  block[29] = 0xFF;
  ASSERT_TRUE(SND_sampleblockvalid(block.data(), 32));
  SndRegionReader reader(block.data(), 32, 24);
  SndRegion r;
  ASSERT_TRUE(reader.Next(&r));
  const int expected[][2] = {
      {r.velocityLow, 0},   {r.velocityHigh, 127}, {r.keyLow, 0},        {r.keyHigh, 127},
      {r.priority, 0},      {r.rootKey, 60},       {r.kept08, -1},       {r.envelopeCount, 1},
      {r.bendRange, 0},     {r.pan, 64},           {r.panRandom, 0},     {r.volume, 127},
      {r.volumeRandom, 0},  {r.basePitch, 0},      {r.pitchRandom, 0},   {r.sendScale, 0},
      {r.envelopeStart, 127}, {r.volumeTableLength, 0}, {r.volumeTableRange, 0}, {r.pitchTableLength, 0},
      {r.pitchTableDepth, 0}, {r.pitchTableRandom, 0}, {r.noteRandomPitch, 0}, {r.kept25, 1},
      {r.formatRevision, 0}, {r.channels, 1},      {r.sampleRate, 22050}, {r.frames, 0},
      {r.loopStart, -1},    {r.loopEnd, -1},       {r.driverWishes, 0},  {r.format, 10},
  };
  // Rows count from 0, four to a line of the table, so a failure at row 26 points at sampleRate.
  for (size_t i = 0; i < std::size(expected); ++i) EXPECT_EQ(expected[i][0], expected[i][1]) << "row " << i;
  EXPECT_EQ(r.volumeCurve, nullptr);
  EXPECT_EQ(r.bendCurve, nullptr);
  // envelopeCount is 1 while this pointer is null, so the count alone doesn't show that there are
  // segments to read.
  EXPECT_EQ(r.envelope, nullptr) << "the voice gets one segment {hold, 127}";
  EXPECT_EQ(r.volumeTable, nullptr);
  EXPECT_EQ(r.pitchTable, nullptr);
  for (int c = 0; c < SND_MAXCHANNELS; ++c) {
    EXPECT_EQ(r.dataOffsets[c], 0u);
    EXPECT_EQ(r.loopOffsets[c], 0u);
    EXPECT_EQ(r.directionOffsets[c], 0);
  }
  // Next returns false both at the end of the regions and on bad data; failed() tells the two
  // apart, and here it must be the plain end.
  EXPECT_FALSE(reader.Next(&r));
  EXPECT_FALSE(reader.failed());
}

// Basic pitch is in hundredths of a key: key 72 over the default root 60 gives 12 * 100 = 1200. In
// the last case the root is 48 and the tuning tag adds 50, so key 60 gives 12 * 100 + 50 = 1250.
// As signed 16-bit numbers the pan directions 0xC000 and 0x3FFF are -16384 and 16383.
TEST_F(SoundBankTest, PanKeyAndVelocityOfTheNote) {
  struct Case {
    std::vector<std::pair<uint8_t, int32_t>> values;
    int key, velocity;
    uint16_t direction;
    int16_t basePitch;
    uint8_t velocityVolume;
  };
  const Case cases[] = {
      {{}, 60, 127, 0, 0, 127},                     // no pan tag: straight ahead
      {{{0x0C, 0}}, 60, 127, 0xC000, 0, 127},      // pan 0: hard left
      {{{0x0C, 127}}, 60, 127, 0x3FFF, 0, 127},    // pan 127
      {{}, 72, 127, 0, 1200, 127},                  // an octave above the root key
      {{{0x0E, 127}}, 60, 64, 0, 0, 64},           // velocity 64 at volume 127
      {{{0x07, 48}, {0x10, 50}}, 60, 127, 0, 1250, 127},
  };
  for (const Case& test : cases) {
    const int key = registerBank(sndgen::WriteBank(bankOf({region(test.values)})));
    ASSERT_GT(key, 0);
    parameters.key = static_cast<uint8_t>(test.key);
    parameters.velocity = static_cast<uint8_t>(test.velocity);
    const int handle = SND_playnote(SND_bankfind(key)->slot1, 0, parameters);
    ASSERT_GE(handle, 0);
    const SndVoice& voice = masterOf(handle);
    EXPECT_EQ(voice.directionOffset, test.direction);
    EXPECT_EQ(voice.basePitch, test.basePitch);
    EXPECT_EQ(voice.velocityVolume, test.velocityVolume);
    if (test.basePitch == 1200) {
      EXPECT_EQ(voice.pitchFactor, 8192u);
    }
    // The voice hasn't been stopped, and unregistering succeeds all the same. It also gives the
    // slot back before the next case registers its bank.
    EXPECT_EQ(SND_bankunregister(key), 0);
  }
}

// Neither region limits key or velocity, so one note starts both. They get a voice each and share
// one leader.
TEST_F(SoundBankTest, LayeredRegionsFormAGroupThatStopsAsOne) {
  const int key = registerBank(sndgen::WriteBank(bankOf({region({}), region({{0x0C, 10}})})));
  ASSERT_GT(key, 0);
  const int handle = SND_playnote(SND_bankfind(key)->slot1, 0, parameters);
  ASSERT_GE(handle, 0);
  int playing = 0, leaders = 0;
  uint8_t group = 0;
  for (int v = 0; v < snd.voiceCount; ++v) {
    const SndVoice& voice = snd.voices[v];
    if (voice.state == SNDVOICE_FREE) continue;
    ++playing;
    leaders += voice.groupLeader;
    group = voice.group;
  }
  EXPECT_EQ(playing, 2);
  EXPECT_EQ(leaders, 1);
  EXPECT_NE(group, 0);
  // Stopping through the single handle the note returned must free both voices, not just the one
  // the handle names.
  SND_stopvoice(handle);
  for (int v = 0; v < snd.voiceCount; ++v) EXPECT_EQ(snd.voices[v].state, SNDVOICE_FREE) << v;
}

TEST_F(SoundBankTest, RegionsThatAllMissTheNoteGiveMinusNineAndNoVoice) {
  // The first region takes keys 70 to 80 and misses key 60; the second starts at velocity 100 and
  // misses velocity 90.
  const int key = registerBank(sndgen::WriteBank(bankOf({region({{0x03, 70}, {0x04, 80}}), region({{0x01, 100}})})));
  ASSERT_GT(key, 0);
  parameters.key = 60;
  parameters.velocity = 90;
  EXPECT_EQ(SND_playnote(SND_bankfind(key)->slot1, 0, parameters), SNDERR_NOFREE);
  for (int v = 0; v < snd.voiceCount; ++v) EXPECT_EQ(snd.voices[v].state, SNDVOICE_FREE);
  // An existing patch without a matching region gives SNDERR_NOFREE, while a missing patch or slot
  // gives SNDERR_BADHANDLE.
  EXPECT_EQ(SND_playnote(SND_bankfind(key)->slot1, 1, parameters), SNDERR_BADHANDLE) << "no such patch";
  EXPECT_EQ(SND_playnote(15, 0, parameters), SNDERR_BADHANDLE) << "an unused slot";
}

TEST_F(SoundBankTest, ARegionTriesTheNextDriverEntryWhenOneCannotStartIt) {
  const int key = registerBank(sndgen::WriteBank(bankOf({region({})})));
  ASSERT_GT(key, 0);
  const int slot = SND_bankfind(key)->slot1;
  SndSettings& settings = snd.config.settings;
  // The loop writes straight into the library's settings, so the whole structure is copied here to
  // be put back at the end.
  const SndSettings kept = settings;
  // A hardware entry first: this library has no hardware voices, so its voice
  // range is empty and the software entry after it must take the region.
  struct Case {
    std::vector<uint16_t> entries;
    int flags;  // the started voice's driver flags, or the note's result
  } cases[] = {{{0x31, 0x24}, 0x24}, {{0x24}, 0x24}, {{0x31}, SNDERR_NOFREE}, {{0x31, 0x31}, SNDERR_NOFREE}};
  for (const Case& test : cases) {
    // The count must bound the search, because entries of earlier cases stay in the array. In the
    // third case entry 0 is 0x31 and entry 1 still holds 0x24 from before; reading past the count
    // of 1 would start a voice instead of giving SNDERR_NOFREE.
    settings.driverEntryCount = static_cast<uint8_t>(test.entries.size());
    for (size_t e = 0; e < test.entries.size(); ++e) settings.driverEntries[e] = test.entries[e];
    const int handle = SND_playnote(slot, 0, parameters);
    // Flags below zero stand for the error the note must return; no voice exists to inspect then.
    if (test.flags < 0) {
      EXPECT_EQ(handle, test.flags) << test.entries.size();
    } else {
      ASSERT_GE(handle, 0) << test.entries.size();
      EXPECT_EQ(masterOf(handle).driverFlags, test.flags);
      SND_stopvoice(handle);
    }
    // Holds for the refused cases too: a region that no entry could start must not keep a voice.
    for (int v = 0; v < snd.voiceCount; ++v) EXPECT_EQ(snd.voices[v].state, SNDVOICE_FREE) << v;
  }
  settings = kept;
}

// The set-up data each channel's source was built with.
std::vector<std::string> setupSeen;
// Stands in for a decoder's set-up function. The data comes with a length and no promise of a
// closing zero, so the string is built from both. Returning no position function doesn't keep the
// note from starting.
SndPositionFn recordSetup(SndUnit*, const SndSourceDescription& description) {
  setupSeen.emplace_back(static_cast<const char*>(description.setupData), description.setupLength);
  return nullptr;
}

TEST_F(SoundBankTest, EachChannelsSetupDataReachesItsDecoder) {
  // Format code 4 has no decoder in this library: a recording row stands in.
  const SndSourceEntry recording[3] = {{recordSetup, sizeof(SndUnit)}, {recordSetup, sizeof(SndUnit)},
                                       {recordSetup, sizeof(SndUnit)}};
  // All three entries of the row record, so it doesn't matter which of them the library picks for
  // this voice.
  SND_setsourcerow(SND_formatkind(4), recording);
  RegionSource coded = region({{0xA0, 4}});
  // The two channels get data of different content and length (4 and 6 bytes), so a swapped
  // channel or a wrong length shows up in the comparison.
  coded.setup = {{'l', 'e', 'f', 't'}, {'r', 'i', 'g', 'h', 't', '!'}};
  sndgen::BankSource bank = bankOf({coded});
  // Copies the first channel's samples to make the region two channels wide, one for each piece of
  // set-up data.
  bank.blocks[0].samples[0].channels.push_back(bank.blocks[0].samples[0].channels[0]);
  const int key = registerBank(sndgen::WriteBank(bank));
  ASSERT_GT(key, 0);
  setupSeen.clear();
  const int handle = SND_playnote(SND_bankfind(key)->slot1, 0, parameters);
  const SndSourceEntry none[3] = {};
  // Clears the row before the handle is checked, because a failing ASSERT leaves the test at once
  // and would leave the recorder in the library's table.
  SND_setsourcerow(SND_formatkind(4), none);
  ASSERT_GE(handle, 0);
  EXPECT_EQ(setupSeen, (std::vector<std::string>{"left", "right!"}));
  SND_stopvoice(handle);
}

uint8_t* movedTo = nullptr;
// Gives the bank new memory of the size asked for and keeps the address in movedTo. The memory
// belongs to the test, which frees it after unregistering.
void* elsewhere(void*, uint32_t size, uint32_t) {
  movedTo = static_cast<uint8_t*>(MEM_alloc("moved bank", static_cast<int32_t>(size), 0));
  return movedTo;
}

TEST_F(SoundBankTest, ABankMovedIntoOtherMemoryPlaysWithItsPointersRebased) {
  sndgen::BankSource source = bankOf({region({})});
  source.code.assign(16, 0);
  // The second word of the code part. The pointer list names its offset, which is what makes the
  // loader rebase it.
  const uint32_t word = sndgen::kBankHeaderBytes + 4;
  source.code[4] = 8;  // the word at 92 holds image offset 8
  source.pointers.push_back(word);
  const std::vector<uint8_t> bytes = sndgen::WriteBank(source);
  const int key = registerBank(bytes, elsewhere);
  ASSERT_GT(key, 0);
  SndBank* bank = SND_bankfind(key);
  EXPECT_EQ(reinterpret_cast<uint8_t*>(bank), movedTo);
  uint32_t rebased;
  std::memcpy(&rebased, movedTo + word, 4);
  // The stored word has 32 bits, so the expected value is the low 32 bits of the new address plus
  // the offset 8.
  EXPECT_EQ(rebased, static_cast<uint32_t>(reinterpret_cast<uintptr_t>(movedTo)) + 8);
  uint8_t* original = images.back()->data();
  uint32_t untouched;
  std::memcpy(&untouched, original + word, 4);
  EXPECT_EQ(untouched, 8u) << "the given image stays as it was";
  EXPECT_EQ(SND_sampleblocksize(bank->slot1), static_cast<int32_t>(bank->block1Size));
  // With the old samples zeroed, the note can start only if the slot refers to the moved copy.
  std::memset(original + bank->block1Offset, 0, bank->block1Size);  // the old block is gone
  const int handle = SND_playnote(bank->slot1, 0, parameters);
  ASSERT_GE(handle, 0);
  // Unregistering comes before MEM_free, since the slot still refers to this memory until then.
  EXPECT_EQ(SND_bankunregister(key), 0);
  MEM_free(movedTo);
}

TEST_F(SoundBankTest, TheSeventeenthSampleBlockFindsNoSlot) {
  const std::vector<uint8_t> block = sndgen::WriteSampleBlock(bankOf({region({})}).blocks[0]);
  // The slots keep referring to these images, so they must stay alive and in place. Holding them
  // by unique_ptr keeps each image where it is while the vector grows.
  std::vector<std::unique_ptr<HeapImage>> blocks;
  for (int i = 0; i < 16; ++i) {
    blocks.push_back(std::make_unique<HeapImage>(block));
    EXPECT_EQ(SND_sampleblockregister(blocks.back()->data(), blocks.back()->size()), i);
  }
  HeapImage last(block);
  EXPECT_EQ(SND_sampleblockregister(last.data(), last.size()), SNDERR_NOFREE);
  // A bank needs a slot for its own sample block, so it is refused as well while all 16 are taken.
  EXPECT_EQ(registerBank(sndgen::WriteBank(bankOf({region({})}))), SNDERR_NOFREE);
  // -1 in place of a slot number is accepted, and slot 0 is empty after it.
  EXPECT_EQ(SND_sampleblockunregister(-1), 0);
  EXPECT_EQ(SND_sampleblocksize(0), SNDERR_BADHANDLE);
}

// The hook is a plain function without a context argument, so its results are kept in static
// members. Each entry is the event kind, a colon and the event's bytes, such as "0:abcde".
struct EventLog {
  static inline std::vector<std::string> entries;
  static inline int busyResult = 0;
  static void record(const SndSampleEvent* event) {
    entries.push_back(std::to_string(event->kind) + ":" + std::string(reinterpret_cast<const char*>(event->data),
                                                                      static_cast<size_t>(event->length)));
    // Tries to unregister the slot from inside its own registration event. The slot is busy then,
    // so the call must return an error, which the test reads from busyResult later.
    if (event->kind == SNDEVENT_REGISTERED) busyResult = SND_sampleblockunregister(0);
  }
};

// The sample's two events are reported together at each stage: kind 0 on registering, kind 1 on
// playing and kind 2 on unregistering, in the order they stand in the source.
TEST_F(SoundBankTest, SampleEventsZeroOneAndTwoInOrderAndABusySlotRefusesUnregistering) {
  EventLog::entries.clear();
  ASSERT_EQ(SND_addeventhook(EventLog::record), 0);
  RegionSource source = region({});
  source.events = {{'a', 'b', 'c', 'd', 'e'}, {'x', 'y', 'z', 'w', 'v', 'u'}};
  const int key = registerBank(sndgen::WriteBank(bankOf({source})));
  ASSERT_GT(key, 0);
  EXPECT_EQ(EventLog::busyResult, SNDERR_ALLOCATED);
  ASSERT_GE(SND_playnote(SND_bankfind(key)->slot1, 0, parameters), 0);
  EXPECT_EQ(SND_bankunregister(key), 0);
  EXPECT_EQ(EventLog::entries, (std::vector<std::string>{"0:abcde", "0:xyzwvu", "1:abcde", "1:xyzwvu", "2:abcde",
                                                         "2:xyzwvu"}));
  EXPECT_EQ(SND_bankunregister(key), SNDERR_BADHANDLE);
  // The hook is library-wide and would go on logging in later tests if it stayed.
  EXPECT_EQ(SND_removeeventhook(EventLog::record), 0);
}

void* noMemory(void*, uint32_t, uint32_t) { return nullptr; }

TEST_F(SoundBankTest, ACallbackWithoutMemoryGivesMinusSixAndFreesTheSlots) {
  sndgen::BankSource source = bankOf({region({})});
  // A second block makes the bank ask for two slots, so the checks below show that a failed
  // registration gives both back.
  source.blocks.push_back(source.blocks[0]);
  EXPECT_EQ(registerBank(sndgen::WriteBank(source), noMemory), SNDERR_NOENTRY);
  EXPECT_EQ(SND_sampleblocksize(0), SNDERR_BADHANDLE);
  EXPECT_EQ(SND_sampleblocksize(1), SNDERR_BADHANDLE);
  EXPECT_EQ(SND_bankunregister(12345), SNDERR_BADHANDLE);
}

TEST_F(SoundBankTest, TheBindingTableBindsStoreHandlesAndLeavesUnknownNamesUnbound) {
  // The module has to be in the store before the bank is registered, because that is when names
  // are looked up.
  registerModule("module 9 variable Pitch value 3 function Go event Hit");
  sndgen::BankSource source = bankOf({region({})});
  // Room for four handles of 8 bytes. The offsets at, at + 8, at + 16 and at + 24 line up with
  // handles[0] to handles[3] below.
  source.code.assign(32, 0);
  const uint32_t at = sndgen::kBankHeaderBytes;
  for (const auto& [offset, name, kind] : std::vector<std::tuple<uint32_t, std::string, uint8_t>>{
           {at, "Pitch", 0}, {at + 8, "Go", 1}, {at + 16, "Hit", 2}, {at + 24, "Missing", 0}})
    source.bindings.push_back({offset, 9, sndgen::DefaultKey(name), name, kind});
  const int key = registerBank(sndgen::WriteBank(source));
  ASSERT_GT(key, 0);
  auto* base = reinterpret_cast<uint8_t*>(SND_bankfind(key));
  auto* handles = reinterpret_cast<ToviHandle*>(base + at);
  int32_t value = 0;
  EXPECT_EQ(Tovi::GetVariable(&handles[0], &value), 0);
  EXPECT_EQ(value, 3);
  EXPECT_EQ(Tovi::AddCallListener(&handles[1], nullptr), TOVI_NO_ENTRY) << "bound: only the node is refused";
  // A bound event without listeners answers TOVI_NO_LISTENER, while the unknown name below answers
  // TOVI_UNBOUND. A name that isn't found doesn't stop the bank from registering.
  EXPECT_EQ(Tovi::PostEvent(&handles[2], nullptr), TOVI_NO_LISTENER);
  EXPECT_EQ(Tovi::SetVariable(&handles[3], 1), TOVI_UNBOUND);
  EXPECT_STREQ(SND_bankfind(key)->name.get(), "TEST.ABK");
  EXPECT_EQ(SND_bankfind(key)->value, 7);
}

TEST_F(SoundBankTest, HostileImagesAreRefusedWhole) {
  sndgen::BankSource source = bankOf({region({{0x0C, 5}})}, 100);
  source.code.assign(16, 0);
  source.pointers.push_back(sndgen::kBankHeaderBytes);
  source.bindings.push_back({sndgen::kBankHeaderBytes + 8, 1, 2, "Name", 0});
  const std::vector<uint8_t> good = sndgen::WriteBank(source);
  const auto* header = reinterpret_cast<const SndBank*>(good.data());
  const uint32_t block = header->block1Offset;
  // Overwrites one 32-bit word in a copy, so each case differs from the good image only where it
  // means to.
  auto with = [&good](size_t at, uint32_t value) {
    std::vector<uint8_t> bytes = good;
    std::memcpy(&bytes[at], &value, 4);
    return bytes;
  };
  // The first region's tags start 28 bytes into the block: A0 (format), 82 (channels), ...
  const uint32_t tags = block + 28;
  // A tag takes 6 bytes and its value fills the last four, high byte first: 100000 is stored as 00
  // 01 86 A0. The image is passed by value and returned, so calls can be nested to change two
  // tags, as the loop cases do.
  auto tagValue = [&](int index, int32_t value, std::vector<uint8_t> bytes) {
    const uint32_t at = tags + 6 * static_cast<uint32_t>(index) + 2;
    for (int i = 0; i < 4; ++i) bytes[at + static_cast<uint32_t>(i)] = static_cast<uint8_t>(static_cast<uint32_t>(value) >> (24 - 8 * i));
    return bytes;
  };
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  };
  // Several cases sit right at a limit. A handle at codeSize - 4 starts inside the code part but
  // its 8 bytes end 4 past it, and with 100 frames a loop end of 100 is one more than the last
  // frame, 99.
  const Case cases[] = {
      {"code size past the image", with(24, static_cast<uint32_t>(good.size() + 1))},
      {"block past the image", with(36, static_cast<uint32_t>(good.size()))},
      {"pointer table past the image", with(52, static_cast<uint32_t>(good.size() - 2))},
      {"a pointer past the code part", with(header->pointerTable + 4, header->codeSize)},
      {"a handle past the code part", with(header->bindingTable + 4, header->codeSize - 4)},
      {"a name record past the image", with(header->bindingTable + 8, static_cast<uint32_t>(good.size()))},
      {"seven channels", tagValue(1, 7, good)},
      {"sample data past the block", tagValue(3, 100000, good)},
      {"loop end at the frame count", tagValue(5, 100, tagValue(4, 0, good))},
      {"loop start after loop end", tagValue(5, 50, tagValue(4, 60, good))},
      {"a patch outside the block", with(block + 20, 0x7FFFFFF0)},
  };
  RegionSource loud = region({});
  loud.envelope = {{10, 200}};
  const std::vector<uint8_t> envelope = sndgen::WriteBank(bankOf({loud}));
  auto tables = [&](size_t field) {
    std::vector<uint8_t> bytes = good;
    // Offset 60 lies inside the image but still within the 88-byte header, so a check against the
    // image size alone wouldn't refuse it.
    const uint32_t inHeader = 60;
    std::memcpy(&bytes[field], &inHeader, 4);
    return bytes;
  };
  std::vector<Case> all(std::begin(cases), std::end(cases));
  all.push_back({"an envelope level above 127", envelope});
  all.push_back({"a pointer table in the header", tables(52)});
  all.push_back({"a binding table in the header", tables(56)});
  for (const Case& test : all) {
    HeapImage image(test.bytes);
    EXPECT_EQ(SND_bankregister(image.data(), image.size(), "X", 0, inPlace), SNDERR_BADHANDLE) << test.what;
    // The bank is registered in place, so a loader that rebased pointers before finishing its
    // checks would leave changed bytes behind. A refusal must leave the image as it was.
    EXPECT_EQ(std::memcmp(image.data(), test.bytes.data(), test.bytes.size()), 0) << test.what;
  }
  // None of the refusals may keep a sample block slot.
  for (int slot = 0; slot < 16; ++slot) EXPECT_EQ(SND_sampleblocksize(slot), SNDERR_BADHANDLE);
  const int key = registerBank(good);
  EXPECT_GT(key, 0) << "the unchanged image registers";
  HeapImage again(good);
  // The same bytes at another address count as a new bank and get a higher key; it is the address,
  // not the content, that can't be registered twice.
  const int second = SND_bankregister(again.data(), again.size(), "", 0, inPlace);
  EXPECT_GT(second, key);
  EXPECT_EQ(SND_bankunregister(second), 0);
  EXPECT_EQ(SND_bankregister(images.back()->data(), images.back()->size(), "", 0, inPlace), SNDERR_BADHANDLE)
      << "an image registered twice";
}

}  // namespace
