#pragma once
// A running sound library (mixer fixture) with the Tovi store, and banks
// written by sndgen's writer into the game heap.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "mixer_fixture.h"
#include "sndgen/bank_writer.h"
#include "sound/banks/banks.h"
#include "sound/tovi/tovi.h"
#include "tovi_fixture.h"

class BankLibrary : public MixerLibrary {
 protected:
  void SetUp() override {
    MixerLibrary::SetUp();
    Tovi::Create();
    Tovi::SetAllocator(TestAllocator::get());
    SND_streamdefaults(&parameters);
  }
  void TearDown() override {
    MixerLibrary::TearDown();
    Tovi::Lock();
    for (auto& image : modules) Tovi::UnregisterModule(image->data());
    Tovi::Unlock();
    Tovi::SetAllocator(nullptr);
    Tovi::Destroy();
  }
  // The image given stays in place.
  static void* inPlace(void* image, uint32_t, uint32_t) { return image; }

  // Registers a bank image in the game heap (kept for the test); the bank key.
  int registerBank(const std::vector<uint8_t>& bytes, SndBankBufferCallback callback = inPlace) {
    images.push_back(std::make_unique<HeapImage>(bytes));
    return SND_bankregister(images.back()->data(), images.back()->size(), "TEST.ABK", 7, callback);
  }
  uint8_t* registerModule(const std::string& text) {
    std::vector<uint8_t> bytes;
    std::string error;
    EXPECT_TRUE(sndgen::CompileTvi(text, &bytes, &error)) << error;
    modules.push_back(std::make_unique<HeapImage>(bytes));
    Tovi::Lock();
    EXPECT_EQ(Tovi::RegisterModule(modules.back()->data(), modules.back()->size()), 0);
    Tovi::Unlock();
    return modules.back()->data();
  }
  // A one-channel 16-bit tone of frames at rate.
  static sndgen::SampleSource tone(int frames, int rate = 22050, int32_t loopEnd = -1) {
    sndgen::SampleSource sample;
    sample.rate = rate;
    sample.channels.assign(1, std::vector<int16_t>(static_cast<size_t>(frames)));
    for (int i = 0; i < frames; ++i) sample.channels[0][static_cast<size_t>(i)] = static_cast<int16_t>((i % 50) * 600 - 15000);
    if (loopEnd > 0) sample.loopStart = 0, sample.loopEnd = loopEnd;
    return sample;
  }
  // A bank with one block of one patch of the regions, all on sample 0.
  static sndgen::BankSource bankOf(std::vector<sndgen::RegionSource> regions, int frames = 4000) {
    sndgen::BankSource bank;
    sndgen::BlockSource block;
    block.samples.push_back(tone(frames));
    sndgen::PatchSource patch;
    for (auto& region : regions) {
      region.sample = 0;
      patch.regions.push_back(region);
    }
    block.patches.push_back(patch);
    bank.blocks.push_back(block);
    return bank;
  }

  SndPlayParameters parameters{};
  std::vector<std::unique_ptr<HeapImage>> images;
  std::vector<std::unique_ptr<HeapImage>> modules;
};
