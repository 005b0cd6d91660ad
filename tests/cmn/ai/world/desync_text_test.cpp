// The desync text of the first snapshot's check pass shows the blocks of both
// state blocks and of every match object that registers one.
#include "cmn/ai/world/desync_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>

#include "cmn/ai/ai_objects.h"
#include "cmn/ai/flow/game_flow.h"
#include "cmn/ai/game_setup.h"
#include "cmn/ai/milestone/milestone.h"
#include "cmn/ai/skaters/skaters.h"
#include "cmn/ai/state/match_state.h"
#include "cmn/ai/state/state_stream.h"
#include "cmn/ai/world/ai_arena.h"
#include "cmn/ai/world/ai_world.h"

namespace {

class DesyncText : public ::testing::Test {
 protected:
  void SetUp() override {
    g_GameSetup = {};
    GAME_ResetState();
    GAMEFLOW_Reset();
    AIARENA_SetRinkSize();
    SKATER_CreateAll();
    Milestone_Create();
    ASSERT_TRUE(Milestone_Exists());
    AI_InitObjects();
    ASSERT_TRUE(AI_ObjectsExist());
    AI_ClearAndBindAll();
    g_AD.whistle = 1;
  }
  void TearDown() override {
    AI_ShutdownObjects();
    Milestone_Destroy();
    SKATER_DestroyAll();
    GAME_ResetState();
  }
};

int Count(const std::string& text, const std::string& what) {
  int n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// Every object of the class shows a field line of the class's own block.
bool EveryBlockShowsFields(const std::string& text, const std::string& tag) {
  const std::string open = "<" + tag + " ", close = "</" + tag + ">";
  for (size_t at = text.find(open); at != std::string::npos; at = text.find(open, at + 1)) {
    const size_t end = text.find(close, at);
    if (end == std::string::npos) return false;
    // A class's own block follows its base's closing tag.
    const std::string inside = text.substr(at, end - at);
    size_t baseClosed = 0;
    for (const char* base : {"CAIObject", "tThinkingBiped", "tCanSkate", "tPlayer"}) {
      const size_t closed = inside.rfind(std::string("</") + base + ">");
      if (closed != std::string::npos) baseClosed = std::max(baseClosed, closed);
    }
    const std::string own = inside.substr(baseClosed);
    if (own.find("<ok>") == std::string::npos && own.find("<aggregate>") == std::string::npos) return false;
  }
  return true;
}

TEST_F(DesyncText, TheFirstSnapshotsCheckShowsEveryBlock) {
  Milestone_TakeSnapshot();
  ASSERT_EQ(Milestone_SnapshotCount(), 1);
  std::string text;
  ASSERT_TRUE(AI_WriteDesyncText(nullptr, &text));
  EXPECT_EQ(text.find("<GameData "), 0u) << "the snapshot's records come first";
  EXPECT_EQ(Count(text, "<desynch>"), 0);
  const struct {
    const char* tag;
    int count;
  } rows[] = {{"GameData", 1}, {"GameDynamicStats", 1}, {"tSkater", 36}, {"tGoalie", 4},  {"tReferee", 1},
              {"tCoach", 2},   {"tPuck", 2},            {"tNet", 2},     {"tCrowdGuy", 1}, {"CAIObject", 48}};
  for (const auto& row : rows) {
    EXPECT_EQ(Count(text, std::string("<") + row.tag + " "), row.count) << row.tag;
    EXPECT_EQ(Count(text, std::string("</") + row.tag + ">"), row.count) << row.tag;
  }
  // The classes that register a block show its fields; the nets and the crowd figure register none.
  for (const char* tag : {"GameData", "GameDynamicStats", "tSkater", "tPlayer", "tCanSkate", "tThinkingBiped",
                          "tReferee", "tCoach", "tPuck", "CAIObject"})
    EXPECT_TRUE(EveryBlockShowsFields(text, tag)) << tag;
  // An object's Skater record shows as its handle (the referee's is 40), none as -1.
  for (const auto& [tag, handle] : {std::pair<const char*, const char*>{"<tReferee ", "\"40\""},
                                    {"<tSkater ", "\"0\""}, {"<tNet ", "\"-1\""}}) {
    const size_t object = text.find(tag);
    ASSERT_NE(object, std::string::npos) << tag;
    const std::string reference = "TYPE=\"handle (14)\" VALUE=";
    const size_t field = text.find(reference, object);
    ASSERT_NE(field, std::string::npos) << tag;
    EXPECT_EQ(text.compare(field + reference.size(), std::string(handle).size(), handle), 0)
        << tag << text.substr(field, 40);
  }
  EXPECT_FALSE(EveryBlockShowsFields(text, "tNet"));
  EXPECT_FALSE(EveryBlockShowsFields(text, "tCrowdGuy"));
}

TEST_F(DesyncText, OnlyTheFirstSnapshotWritesTheRunSettingsFile) {
  // Without the run setting nothing is written and the log stays closed.
  AI_AfterSnapshot(1);
  EXPECT_FALSE(CDesyncLog::Get()->IsOpen());
  EXPECT_FALSE(AI_WriteDesyncText("../outside.txt", nullptr)) << "a name with a folder is refused";
  EXPECT_FALSE(CDesyncLog::Get()->IsOpen());
}

}  // namespace
