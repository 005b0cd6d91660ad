#include "cmn/db_/db_defaults.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "cmn/db_/db_file_ops.h"
#include "cmn/db_/db_manager.h"
#include "db_fixture.h"
#include "platform/events/event_manager.h"
#include "platform/runtime/print.h"
#include "tdb/execute.h"
#include "tdb/status.h"

namespace {

class DbDefaults : public DatabaseTest {
 protected:
  void Open(const std::map<std::string, std::string>& tuning = defaultTuning()) {
    WriteData(SMALL_SOURCE, tuning);
    ASSERT_TRUE(StartManager()->Open());
  }
};

std::string ruleText(int table, int level) {
  char text[260] = {};
  dbManager::Acquire();
  TdbResult result{};
  if (table == 0)
    TDB_Execute(&result, "select 'ELUR'.'ELUR' into %s from 'ELUR' where 'ELUR'.'EVEL' = %d4", text, level);
  else
    TDB_Execute(&result, "select 'SKWT'.'ELUR' into %s from 'SKWT' where 'SKWT'.'EVEL' = %d4", text, level);
  dbManager::Release();
  return text;
}

TEST_F(DbDefaults, ASkillLineGivesTheRuleTextOfLevelZero) {
  // The defaults live for the run: every rule is named so that an earlier
  // open cannot leave one of them set.
  std::map<std::string, std::string> tuning = defaultTuning();
  tuning["rulesDefaults.txt"] =
      "skill: 3\nperiodlength: 0\npenaltylevel: 0\nfightinglevel: 0\noffside: 0\nicing: 0\n"
      "twolinesoffside: 0\ninjury: 0\nrefereetype: 0\nrinktype: 0\ntiebreaker: 0\nminorpenalty: 0\nhero: 0\n";
  Open(tuning);
  // Byte 4 (skill 3 + 1), then twelve rules at 0, each stored as 1.
  EXPECT_EQ(ruleText(0, 0), std::string("\x04") + std::string(12, '\x01'));
  int32_t rules[DB_RULE_COUNT];
  dbDefaults_GetRuleDefaults(rules);
  EXPECT_EQ(rules[0], 3);
  // Tweaks: one row per level, each level's own column.
  for (int level = 0; level < 4; ++level) {
    const std::string text = ruleText(1, level);
    ASSERT_EQ(text.size(), size_t(DB_TWEAK_COUNT)) << level;
    EXPECT_EQ(text[0], char(1 + level + 1));   // gamespeedlevel: 1 2 3 4
    EXPECT_EQ(text[30], char(5 + level + 1));  // hookeffectlevel: 5 6 7 8
  }
}

// A shipped default outside its rule's range shows as a blank choice on the
// settings page; flags are 0 or 1.
TEST_F(DbDefaults, TheShippedRuleDefaultsLieInTheirRulesRanges) {
  std::map<std::string, std::string> tuning = defaultTuning();
  std::ifstream in(std::string(GELVARO_DATA_DIR) + "/db/tuning.viv/rulesDefaults.txt");
  std::stringstream text;
  text << in.rdbuf();
  ASSERT_FALSE(text.str().empty());
  tuning["rulesDefaults.txt"] = text.str();
  Open(tuning);
  int32_t rules[DB_RULE_COUNT];
  dbDefaults_GetRuleDefaults(rules);
  // level, clock speed - 5, penalties, fighting, offsides, icing, two-line
  // pass, injuries, referee type, rink type, tie break, minor penalty, hero
  constexpr int32_t kHighest[DB_RULE_COUNT] = {3, 15, 5, 3, 1, 1, 1, 1, 3, 3, 7, 1, 3};
  for (int rule = 0; rule < DB_RULE_COUNT; ++rule) {
    EXPECT_GE(rules[rule], 0) << "rule " << rule;
    EXPECT_LE(rules[rule], kHighest[rule]) << "rule " << rule;
  }
}

TEST_F(DbDefaults, ValueTextsRoundTrip) {
  int32_t values[DB_TWEAK_COUNT], back[DB_TWEAK_COUNT];
  for (int i = 0; i < DB_TWEAK_COUNT; ++i) values[i] = (i * 37) % 250;
  char text[DB_TWEAK_COUNT + 1];
  dbDefaults_EncodeValues(2, values, text);
  EXPECT_EQ(std::strlen(text), size_t(DB_TWEAK_COUNT));
  dbDefaults_DecodeValues(2, text, back);
  EXPECT_EQ(std::memcmp(values, back, sizeof values), 0);
  char untouched[4] = "abc";
  dbDefaults_EncodeValues(1, values, untouched);
  EXPECT_STREQ(untouched, "abc");
}

TEST_F(DbDefaults, DraftPicksAndGeneralManagers) {
  Open();
  dbDefaults::Get()->ResetDraftPicks();
  dbManager::Acquire();
  TdbResult result{};
  int32_t team = -1, owner = -1, round = -1, player = -1;
  ASSERT_EQ(TDB_Execute(&result,
                        "select '_PDL'.'MAET' into %d4 and '_PDL'.'_NWO' into %d4 and '_PDL'.'NUOR' into %d4 and "
                        "'_PDL'.'YALP' into %d4 from '_PDL' where '_PDL'.'XDNI' = %d4",
                        &team, &owner, &round, &player, 37),
            TDB_OK);
  EXPECT_EQ(team, 7);
  EXPECT_EQ(owner, 7);
  EXPECT_EQ(round, 2);
  EXPECT_EQ(player, 255);
  // Team 0 has a line, team 1 none: its row is zeros.
  int32_t epts = -1, prun = -1, conr = -1;
  for (int32_t index : {0, 1}) {
    ASSERT_EQ(TDB_Execute(&result,
                          "select 'ADMG'.'STPE' into %d4 and 'ADMG'.'NURP' into %d4 and 'ADMG'.'RNOC' into %d4 from "
                          "'ADMG' where 'ADMG'.'XDNI' = %d4",
                          &epts, &prun, &conr, index),
              TDB_OK);
    EXPECT_EQ(epts, index == 0 ? 1 : 0);
    EXPECT_EQ(prun, index == 0 ? 22 : 0);
    EXPECT_EQ(conr, 0);
  }
  dbManager::Release();
  EXPECT_EQ(dbManager::GetTableRecordCount(TDB_StoredCode("LDP_")), 150);
  EXPECT_EQ(dbManager::GetTableRecordCount(TDB_StoredCode("GMDA")), 30);
  EXPECT_EQ(dbManager::GetTableRecordCount(TDB_StoredCode("GMHF")), 10);
}

TEST_F(DbDefaults, HostileTuningTextsAreCutAndReported) {
  std::map<std::string, std::string> tuning = defaultTuning();
  tuning["rulesDefaults.txt"] = "skill:\nperiodlength: 7 " + std::string(3000, '9') + "\n";
  tuning["gmHallOfFame.txt"] = "one: \"" + std::string(400, 'L') + "\" \"F\"\n";
  tuning["gmDefaults.txt"] = "ana: 1 2 3\n";
  PRINT_setchannel(PRINT_GENERAL, true);
  // The defaults live for the run: an earlier open may have set them.
  int32_t before[DB_RULE_COUNT];
  dbDefaults_GetRuleDefaults(before);
  Open(tuning);
  int32_t rules[DB_RULE_COUNT];
  dbDefaults_GetRuleDefaults(rules);
  EXPECT_EQ(rules[0], before[0]);  // the missing value keeps the default
  EXPECT_EQ(rules[1], 7);
  char name[64] = {};
  dbManager::Acquire();
  TdbResult result{};
  ASSERT_EQ(TDB_Execute(&result, "select 'FHMG'.'MANL' into %s from 'FHMG' where 'FHMG'.'XDNI' = %d4", name, 0),
            TDB_OK);
  dbManager::Release();
  // Cut to the hall of fame's 29 characters, then to what the field holds.
  EXPECT_EQ(std::string(name), std::string(std::strlen(name), 'L'));
  EXPECT_GT(std::strlen(name), 0u);
  EXPECT_LE(std::strlen(name), 29u);
}

// The runtime's rand in the plan: always 5 (r mod 5 = 0, m = 2).
int alwaysFive() { return 5; }

// One game of team 0 on each date given (month from 0, day), in order.
void schedule(std::initializer_list<std::pair<int, int>> dates) {
  dbManager::Acquire();
  TdbResult result{};
  TDB_Execute(&result, "delete from 'HCSL'");
  int index = 0;
  for (auto [month, day] : dates)
    TDB_Execute(&result,
                "insert into 'HCSL' set 'HCSL'.'XDNI' = %d4 and 'HCSL'.'_NOM' = %d4 and 'HCSL'.'_YAD' = %d4 and "
                "'HCSL'.'EMOH' = %d4 and 'HCSL'.'YAWA' = %d4",
                index++, month, day, 0, 1);
  dbManager::Release();
}

TEST_F(DbDefaults, ThePracticePlanFollowsTheDrawsAndTheSpareDays) {
  std::map<std::string, std::string> tuning = defaultTuning();
  tuning["tunePracticeDefaults.txt"] = "small: 1\nmedium: 1\nlong: 1\n";
  Open(tuning);
  dbDefaults_SetRandom(alwaysFive);
  // Games on 1 and 11 October: days 274 and 284, nine free days between,
  // three practices, six spare days.
  schedule({{9, 1}, {9, 11}});
  dbDefaults::Get()->LoadPracticeDefaults(0, false, false);
  const uint8_t* plan = dbDefaults_LastPlan();
  // Typed from the walk: spare days first while r mod 5 = 0, then m = 5 mod 3
  // = 2 (long), then the next counts still left: small, medium. The end
  // day is not walked and keeps its mark.
  const uint8_t expected[] = {0, 0, 0, 0, 0, 0, 0, 3, 1, 2, 255};
  for (int d = 0; d < 11; ++d) EXPECT_EQ(plan[274 + d], expected[d]) << "day " << 274 + d;
  EXPECT_EQ(plan[357], 255);  // blocked days outside the season stay marked
  dbDefaults_SetRandom(nullptr);
}

// The stored plan as the league reads it: every day byte, the 0s included.
std::vector<uint8_t> storedPlan() {
  uint8_t text[DB_PLAN_DAYS + 2] = {};
  dbManager::Acquire();
  TdbResult result{};
  EXPECT_EQ(TDB_Execute(&result, "select 'ARPL'.'CARP' into %s from 'ARPL'\n", TdbBuffer{text, sizeof text}), TDB_OK);
  dbManager::Release();
  return std::vector<uint8_t>(text, text + DB_PLAN_DAYS);
}

TEST_F(DbDefaults, TheBuiltPlanIsStoredWholeAndSurvivesPackingAndReopening) {
  Open();
  // The plan's first byte (1 January) is 0, as is every game and rest day.
  schedule({{9, 1}, {9, 30}, {10, 20}});
  dbDefaults::Get()->LoadPracticeDefaults(0, false, false);
  const std::vector<uint8_t> built(dbDefaults_LastPlan(), dbDefaults_LastPlan() + DB_PLAN_DAYS);
  int practices = 0;
  for (uint8_t day : built) practices += day != 0;
  EXPECT_GT(practices, 0);
  EXPECT_EQ(storedPlan(), built);
  dbManager* manager = dbManager::Get();
  ASSERT_TRUE(manager->PackAndClose());
  ASSERT_TRUE(manager->Open());
  EXPECT_EQ(storedPlan(), built);
}

TEST_F(DbDefaults, FewFreeDaysGiveNoRestAndAbsentCountsAreForty) {
  std::map<std::string, std::string> tuning = defaultTuning();
  tuning["tunePracticeDefaults.txt"] = "medium: 0\nlong: 0\n";
  Open(tuning);
  dbDefaults_SetRandom(alwaysFive);
  // Games on 1 October and 30 November (days 274 and 334): 59 free days, 40
  // small practices (no "small:" line), 19 spare days taken first.
  schedule({{9, 1}, {10, 30}});
  dbDefaults::Get()->LoadPracticeDefaults(0, false, false);
  const uint8_t* plan = dbDefaults_LastPlan();
  int small = 0, rest = 0;
  for (int d = 275; d < 334; ++d) (plan[d] == 1 ? small : rest) += 1;
  EXPECT_EQ(small, 40);
  EXPECT_EQ(rest, 19);
  EXPECT_EQ(plan[293], 0);
  EXPECT_EQ(plan[294], 1);
  // With fewer free days than practices there is no spare day: every one practises.
  schedule({{9, 1}, {9, 11}});
  dbDefaults::Get()->LoadPracticeDefaults(0, false, false);
  for (int d = 275; d < 284; ++d) EXPECT_NE(plan[d], 0) << d;
  dbDefaults_SetRandom(nullptr);
}

TEST_F(DbDefaults, AWalkEndingOnTheLeapDayStops) {
  Open();
  dbDefaults_SetRandom(alwaysFive);
  // With a leap first year, 30 December is day 365: stepping modulo 365 never
  // reaches it.
  schedule({{11, 20}, {11, 30}});
  dbDefaults::Get()->LoadPracticeDefaults(0, true, false);
  EXPECT_EQ(dbDefaults_LastPlan()[365], 255);
  EXPECT_EQ(dbDefaults_LastPlan()[355], 0);
  dbDefaults_SetRandom(nullptr);
}

TEST_F(DbDefaults, PracticeEventPicksTheLeapYears) {
  Open();
  dbDefaults_SetRandom(alwaysFive);
  schedule({{1, 28}, {2, 1}});  // 29 February exists only in a leap second year
  struct Case {
    int32_t year;
    int endIndex;
  };
  // 2003: the second year (2004) is a leap year, 1 March is day 61; 2008: the first one is, day 60.
  for (const Case c : {Case{2003, 61}, Case{2008, 60}}) {
    const int32_t payload[2] = {0, c.year};
    EventNode event{};
    event.Init(DB_EVENT_PRACTICE);
    event.SetData(payload, sizeof payload);
    dbManager::OnEvent(&event);
    EXPECT_EQ(dbDefaults_LastPlan()[c.endIndex], 255) << c.year;
  }
  dbDefaults_SetRandom(nullptr);
}

}  // namespace
