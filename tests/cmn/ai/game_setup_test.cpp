// The uniform and logo numbers the match set-up gives each team.
#include "cmn/ai/game_setup.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>

namespace {

class GameSetupUniforms : public testing::Test {
 protected:
  void SetUp() override { std::memset(&g_GameSetup.data, 0, sizeof g_GameSetup.data); }
  void TearDown() override { std::memset(&g_GameSetup.data, 0, sizeof g_GameSetup.data); }
};

// Uniform: bits 12-15 of the team's settings word + 10 x its uniform number;
// logo: the team block's first word from uniform number 100 on, else -1.
TEST_F(GameSetupUniforms, UniformAndLogoFollowTheNumberTheVariantAndTheFirstWord) {
  const struct {
    int32_t number;
    uint32_t settings, firstWord;
    int32_t uniform, logo;
  } cases[] = {
      {7, 0, 5, 70, -1},
      {7, 1u << 12, 5, 71, -1},
      {99, 0xFFFF5FFFu, 5, 995, -1},  // only bits 12-15 count
      {100, 2u << 12, 42, 1002, 42},
      {100, 0, 0xFFFFFFF9u, 1000, -7},
      {0, 0, 9, 0, -1},
      {998, 0xF000, 9, 9995, 9},  // the largest number: every variant keeps four digits
      {999, 0, 9, -1, -1},        // a file's number outside 0-998 gives no uniform
      {-1, 0, 9, -1, -1},
      {0x12000000, 0, 9, -1, -1},  // a strategy word read as a number must not overflow
      {INT32_MIN, 0, 9, -1, -1},
  };
  for (const auto& c : cases) {
    for (int team : {0, 1}) {
      std::memset(&g_GameSetup.data, 0, sizeof g_GameSetup.data);
      g_GameSetup.data.teams[team].option8 = c.number;
      g_GameSetup.data.teams[team].flags = c.firstWord;
      g_GameSetup.data.teamSettings[team] = c.settings;
      g_GameSetup.data.teams[1 - team].option8 = 55;  // the other team's block is not read
      int32_t uniform = 0, logo = 0;
      GAMESETUP_GetUniformIds(team, &uniform, &logo);
      EXPECT_EQ(uniform, c.uniform) << c.number << " team " << team;
      EXPECT_EQ(logo, c.logo) << c.number << " team " << team;
    }
  }
  // Any other team number reads team 0.
  std::memset(&g_GameSetup.data, 0, sizeof g_GameSetup.data);
  g_GameSetup.data.teams[0].option8 = 3;
  int32_t uniform = 0, logo = 0;
  GAMESETUP_GetUniformIds(5, &uniform, &logo);
  EXPECT_EQ(uniform, 30);
}

}  // namespace
