#include "replay/data_provider.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "replay/replay_manager.h"

namespace {

std::vector<std::string> calls;

void recordA() { calls.push_back("recordA"); }
void recordB() { calls.push_back("recordB"); }
void modeA(int mode) { calls.push_back("modeA" + std::to_string(mode)); }

class DataProviders : public ::testing::Test {
 protected:
  void SetUp() override {
    DataProviderManager::Init();
    calls.clear();
  }
  void TearDown() override { DataProviderManager::Init(); }
};

TEST_F(DataProviders, ProvidersTakeTheirIndexInRegistrationOrderUpToTwenty) {
  for (int i = 0; i < REPLAY_PROVIDER_CAPACITY; ++i) {
    DataProvider* provider = DataProviderManager::Register(nullptr, nullptr, nullptr, ("P" + std::to_string(i)).c_str());
    ASSERT_NE(provider, nullptr) << i;
    EXPECT_EQ(provider->index, i);
    EXPECT_EQ(DataProviderManager::At(i), provider);
  }
  EXPECT_EQ(DataProviderManager::Register(recordA, nullptr, nullptr, "OneTooMany"), nullptr);
  EXPECT_EQ(DataProviderManager::Count(), REPLAY_PROVIDER_CAPACITY);
  EXPECT_EQ(DataProviderManager::At(REPLAY_PROVIDER_CAPACITY), nullptr);
  EXPECT_EQ(DataProviderManager::At(-1), nullptr);
  DataProviderManager::Init();
  EXPECT_EQ(DataProviderManager::Count(), 0);
  EXPECT_EQ(DataProviderManager::Find("P0"), nullptr);
}

TEST_F(DataProviders, ANameKeepsItsFirstSevenCharacters) {
  DataProvider* nets = DataProviderManager::Register(nullptr, nullptr, nullptr, "Soft Nets");
  ASSERT_NE(nets, nullptr);
  EXPECT_STREQ(nets->name, "Soft Ne");
  EXPECT_EQ(DataProviderManager::Find("Soft Nets"), nets);
  EXPECT_EQ(DataProviderManager::Find("Soft Ne"), nets);
  EXPECT_EQ(DataProviderManager::Find("Soft"), nullptr);
  EXPECT_EQ(DataProviderManager::Find(nullptr), nullptr);
  EXPECT_EQ(DataProviderManager::Register(recordA, nullptr, nullptr, nullptr), nullptr);
}

TEST_F(DataProviders, TheRecordStepAndTheModeReachEveryCallbackInTableOrder) {
  DataProviderManager::Register(recordA, nullptr, modeA, "A");
  DataProviderManager::Register(nullptr, nullptr, nullptr, "WideScreen");
  DataProviderManager::Register(recordB, nullptr, nullptr, "B");
  DataProviderManager::EndFrame();
  DataProviderManager::BroadcastMode(4);
  EXPECT_EQ(calls, (std::vector<std::string>{"recordA", "recordB", "modeA4"}));
}

TEST_F(DataProviders, ASubmittedRecordIsKeptWithinItsBounds) {
  DataProvider* provider = DataProviderManager::Register(recordA, nullptr, nullptr, "Clock");
  const uint8_t record[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  EXPECT_TRUE(provider->Submit(record, sizeof record, 65));
  EXPECT_EQ(provider->lastSize, 8);
  EXPECT_EQ(provider->lastInstance, 1) << "six bits of instance";
  EXPECT_EQ(std::memcmp(provider->last, record, sizeof record), 0);
  uint8_t large[REPLAY_PROVIDER_RECORD_BYTES + 1] = {};
  EXPECT_FALSE(provider->Submit(large, sizeof large, 0));
  EXPECT_FALSE(provider->Submit(record, -1, 0));
  EXPECT_FALSE(provider->Submit(nullptr, 4, 0));
  EXPECT_EQ(provider->lastSize, 8) << "a refused record changes nothing";
  EXPECT_TRUE(provider->Submit(nullptr, 0, 0));
  EXPECT_EQ(provider->lastSize, 0);
  EXPECT_EQ(provider->submissions, 2);
}

// The replay manager's set-up and shut-down start the table afresh.
TEST_F(DataProviders, TheReplayManagerStartsAndEndsTheTable) {
  DataProviderManager::Register(recordA, nullptr, nullptr, "Stale");
  _InitLoop_Replay(1024, 0, 0.75f);
  EXPECT_EQ(DataProviderManager::Count(), 0);
  DataProviderManager::Register(recordA, nullptr, nullptr, "Clock");
  ReplayManager::Shutdown();
  EXPECT_EQ(DataProviderManager::Count(), 0);
}

}  // namespace
