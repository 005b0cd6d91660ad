// Team records: the visitor's placements, the finish's name marks, the fill
// into a team block, and the round trip league -> record -> block -> executor
// against the league loading the executor directly.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "automation/level_sets.h"
#include "cmn/ai/game_setup.h"
#include "cmn/gameinterface/executor_manager.h"
#include "cmn/gameinterface/setup_layout.h"
#include "cmn/league/records/league_rules.h"
#include "cmn/leaguelogic/roster_fixture.h"
#include "net/play/con_client.h"
#include "net/play/setup_record.h"
#include "net/play/team_record.h"
#include "platform/memory/memory.h"

namespace {

const uint8_t* bytesOf(const NetTeamRecord& record) { return reinterpret_cast<const uint8_t*>(&record); }

// Copies four bytes out instead of dereferencing a cast pointer, so any offset works whatever its
// alignment. The value comes back in the host's byte order; the byte lists and raw byte strings in
// these tests take the low byte to be first.
uint32_t wordAt(const NetTeamRecord& record, int offset) {
  uint32_t value;
  std::memcpy(&value, bytesOf(record) + offset, 4);
  return value;
}

// Bit of a player's word at +68 that carries the shared-name mark.
constexpr int kDuplicateBit = 19;

// The record's players start at 184 and take 76 bytes each, so player 9's word is at 184 + 684 +
// 68 = 936.
bool marked(const NetTeamRecord& record, int player) { return (wordAt(record, 184 + 76 * player + 68) >> kDuplicateBit) & 1; }

TEST(TeamRecord, TextsLongerThanTheirFieldsAreCutAndTerminated) {
  NetTeamRecord record;
  // A non-zero fill means a terminator found later must have been written by the setter, not left
  // over from a cleared record.
  std::memset(&record, 0x55, sizeof(record));
  TeamRecordSetter setter(&record);
  const std::string long40(40, 'x');
  // The four fields lie back to back: 36 + 28 = 64, 64 + 8 = 72, 72 + 22 = 94. A text that lost
  // its terminator would run on into the next field and fail the comparison.
  const struct {
    int kind, offset, size;
  } texts[] = {{0, 36, 28}, {3, 64, 8}, {1, 72, 22}, {2, 94, 20}};
  for (const auto& t : texts) {
    setter.SetTeamText(-1, t.kind, long40.c_str());
    const char* at = reinterpret_cast<const char*>(bytesOf(record) + t.offset);
    EXPECT_EQ(std::string(at), std::string(size_t(t.size - 1), 'x')) << t.kind;
  }
  // Player 19 is the last one, so his name at 184 + 1444 + 32 = 1660 tests the far end of the
  // player array. The field holds 15 characters and the terminator.
  setter.SetPlayerText(-1, 1, 19, long40.c_str());
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytesOf(record) + 184 + 76 * 19 + 32)), std::string(15, 'x'));
  EXPECT_EQ(bytesOf(record)[1712], 0x55) << "the unsent tail is never written";
}

// Most values are deliberately wider than their bit field, so a setter that failed to mask would
// spill into the neighbouring bits. The zero start lets the closing scan catch a write to a wrong
// place.
TEST(TeamRecord, FieldsLandWhereTheRecordPlacesThemCutToTheirWidths) {
  NetTeamRecord record{};
  TeamRecordSetter setter(&record);
  setter.SetTeamOption(-1, 0, 0x1234);   // team id
  // 0x1F, 0x2A and 0x3B each lose their upper digit, leaving F, A and B; placed at bits 0, 4 and 8
  // they make the 0xBAF expected below.
  setter.SetTeamOption(-1, 4, 0x1F);     // bits 0-3 of 16
  setter.SetTeamOption(-1, 7, 0x2A);     // bits 4-7
  setter.SetTeamOption(-1, 6, 0x3B);     // bits 8-11
  setter.SetTeamOption(-1, 2, 77);       // 20
  setter.SetTeamOption(-1, 1, 66);       // 24
  setter.SetTeamOption(-1, 8, 88);       // 28
  setter.SetTeamOption(-1, 9, 99);       // 32
  setter.SetTeamOption(-1, 3, 5);        // not placed
  setter.SetTeamOption(-1, 5, 5);        // not placed
  // 9 is binary 1001, and three bits keep only 001, hence the 1 expected at 1708.
  setter.SetLineOption(-1, 0, 9);        // word A at 1708, bits 0-2
  setter.SetLineOption(-1, 19, 7);       // word B at 1704, bits 27-29
  setter.SetLineSlot(LINESLOT_FORWARDS, -1, 3, 2, 11);  // 116 + 3*3 + 2
  setter.SetLineSlot(LINESLOT_LIST_OF_9, -1, 0, 8, 12); // 175 + 8
  setter.SetPlayerOption(-1, 1, 2, 0xF);  // word P bits 0-2 of player 2
  setter.SetPlayerOption(-1, 0, 2, 4321); // player field 0 at 4
  setter.SetPlayerRating(-1, 0, 2, 0x7FF);  // 48 bits 0-9
  setter.SetPlayerTrait(-1, 23, 2, 0x3F);   // 60 bits 26-31
  EXPECT_EQ(record.teamId, 0x1234);
  EXPECT_EQ(wordAt(record, 16), 0xBAFu);
  EXPECT_EQ(wordAt(record, 20), 77u);
  EXPECT_EQ(wordAt(record, 24), 66u);
  EXPECT_EQ(wordAt(record, 28), 88u);
  EXPECT_EQ(wordAt(record, 32), 99u);
  EXPECT_EQ(wordAt(record, 1708), 1u);
  EXPECT_EQ(wordAt(record, 1704), 7u << 27);
  EXPECT_EQ(bytesOf(record)[116 + 11], 11);
  EXPECT_EQ(bytesOf(record)[183], 12);
  const int player = 184 + 76 * 2;
  EXPECT_EQ(wordAt(record, player), 7u);
  EXPECT_EQ(wordAt(record, player + 4), 4321u);
  EXPECT_EQ(wordAt(record, player + 48), 0x3FFu);
  EXPECT_EQ(wordAt(record, player + 60), 0x3Fu << 26);
  // Every byte not named above is still 0.
  std::vector<int> named = {0, 1, 16, 17, 20, 24, 28, 32, 1708, 1704 + 3, 127, 183, player, player + 4, player + 5,
                            player + 48, player + 49, player + 63};
  // This scan is also what proves that options 3 and 5 are dropped, since a stray write of theirs
  // would show up as a byte outside the list. Multi-byte values list only their non-zero bytes:
  // 0x3F << 26 is 0xFC000000, so just the top byte, player + 63, appears.
  for (int i = 0; i < NETTEAM_RECORD_BYTES; ++i) {
    bool isNamed = false;
    for (int n : named) isNamed |= n == i;
    if (!isNamed) {
      EXPECT_EQ(bytesOf(record)[i], 0) << i;
    }
  }
}

TEST(TeamRecord, EqualLastNamesAreMarkedOnBothButNamesDifferingInCaseAreNot) {
  NetTeamRecord record{};
  TeamRecordSetter setter(&record);
  // Entries 7 to 19 are null and become "P7" to "P19", which are unique and so must stay unmarked.
  // "Berg" occurs three times, which checks that a mark is not limited to a pair.
  const char* names[20] = {"Berg", "Lund", "berg", "Berg", "Kask", "Lund", "Berg"};
  // The temporary string behind c_str() lives until the end of the full expression, so the pointer
  // stays valid for the whole call.
  for (int p = 0; p < 20; ++p) setter.SetPlayerText(-1, 1, p, names[p] ? names[p] : ("P" + std::to_string(p)).c_str());
  setter.SetPlayerOption(-1, 17, 4, 1);  // bit 20 of word F: kept
  // The team part begins at record offset 16, so 168 here is the same place as 184 from the
  // record's start. The four bytes are bit 19, low byte first. Player 9's name is unique, so
  // marking has to clear old marks as well as set new ones.
  std::memcpy(record.team + 168 + 76 * 9 + 68, "\x00\x00\x08\x00", 4);  // a stale mark on player 9
  setter.MarkDuplicateNames(-1);
  const bool want[20] = {true, true, false, true, false, true, true};
  for (int p = 0; p < 20; ++p) EXPECT_EQ(marked(record, p), want[p]) << p;
  // Comparing the whole word shows that marking touches its own bit and leaves the rest of the
  // word alone.
  EXPECT_EQ(wordAt(record, 184 + 76 * 4 + 68), 1u << 20);
}

// The set-up is a global shared by the tests, so it is reset on both sides of a test to keep one
// test's blocks and game type out of the next.
class TeamRecordFill : public ::testing::Test {
 protected:
  void SetUp() override { GAMESETUP_Reset(&g_GameSetup); }
  void TearDown() override { GAMESETUP_Reset(&g_GameSetup); }
};

TEST_F(TeamRecordFill, TheRecordIsCopiedIntoTheSidesBlockWithItsJersey) {
  NetTeamRecord record;
  // A running pattern makes a copy from a shifted offset visible, which a constant fill would not.
  for (size_t i = 0; i < sizeof(record); ++i) reinterpret_cast<uint8_t*>(&record)[i] = uint8_t(i * 7 + 3);
  record.teamId = 0x105;
  GameData& data = g_GameSetup.data;
  // 0xEE marks the bytes the fill must skip; the block has gaps at 165-167 and 1702-1703 that have
  // no source in the record.
  std::memset(&data.teams[1], 0xEE, sizeof(data.teams[1]));
  data.teamSettings[1] = 0xFFFFFFFFu;
  EXPECT_TRUE(NetSetup_FillTeamBlock(&data, 1, &record));
  const uint8_t* block = reinterpret_cast<const uint8_t*>(&data.teams[1]);
  const uint8_t* from = bytesOf(record);
  // The choice keeps only the low byte of the team id: 0x105 becomes 5.
  EXPECT_EQ(data.awayTeamChoice, 5);
  EXPECT_EQ(std::memcmp(block, from + 16, 165), 0);
  EXPECT_EQ(block[165], 0xEE);
  EXPECT_EQ(block[167], 0xEE);
  // 1528 is 20 players of 76 bytes plus 8 bytes for the two words, ending at record byte 1712 and
  // block byte 1696.
  EXPECT_EQ(std::memcmp(block + 168, from + 184, 1528), 0) << "players and the two packed words";
  EXPECT_EQ(std::memcmp(block + 1696, from + 8, 6), 0);
  EXPECT_EQ(block[1702], 0xEE);
  EXPECT_EQ(block[1703], 0xEE);
  // Starting from all ones shows the jersey's exact extent: bits 12-15 become 1, the away side's
  // number, and all other bits survive.
  EXPECT_EQ(data.teamSettings[1], 0xFFFF1FFFu) << "jersey := side";
  EXPECT_EQ(data.teams[0].fullName[0], 0) << "the home block is untouched";
  // Sides are 0 and 1 only; the next number up is refused with a false return.
  EXPECT_FALSE(NetSetup_FillTeamBlock(&data, 2, &record));
}

TEST_F(TeamRecordFill, ARefusalValueRefusesOnlyInGameTypesOneToEight) {
  NetTeamRecord record{};
  // Types 0 and 9 are the neighbours just outside the range, so both of its edges are tested.
  for (int type = 0; type <= 9; ++type) {
    SCOPED_TRACE(type);
    g_GameSetup.data.gameMode = uint8_t(type);  // the session's game type byte (3484)
    record.refusal = 1;
    EXPECT_EQ(NetSetup_FillTeamBlock(&g_GameSetup.data, 0, &record), type < 1 || type > 8);
    // The refusal value travels in the six bytes copied from record offset 8 to block offset 1696,
    // so byte 4 there shows that the copy happened. A false return therefore does not mean that
    // the block kept its old contents.
    EXPECT_EQ(g_GameSetup.data.teams[0].reserved1696[4], 1) << "the block is filled either way";
    record.refusal = 0;
    EXPECT_TRUE(NetSetup_FillTeamBlock(&g_GameSetup.data, 0, &record));
  }
}

// Uses no fixture, so no league has been set up when the build is attempted.
TEST(TeamRecordBuild, WithoutALeagueTheBufferKeepsWhatItHeld) {
  NetTeamRecord record;
  std::memset(&record, 0x33, sizeof(record));
  EXPECT_FALSE(NetSetup_BuildTeamRecord(3, 1, &record));
  EXPECT_EQ(bytesOf(record)[0], 0x33);
  // With the skip flag set, the call reports success even though no league could have supplied the
  // team.
  EXPECT_TRUE(NetSetup_BuildTeamRecordUnlessSkipped(3, 1, &record, true));
}

// A league with two teams and the match executor.
class TeamRecordLeague : public RosterFixtureTest {
 protected:
  void SetUp() override {
    RosterFixtureTest::SetUp();
    WriteTeam(ValidTeam(), 0);
    std::vector<FixtureRow> other = ValidTeam();
    // Team 1 differs from team 0 in one rating and one undressed player, so loading the wrong team
    // would not go unnoticed.
    other[4].rating = 45;
    other[7].dressed = false;
    WriteTeam(other, 1);
    GAMESETUP_Reset(&g_GameSetup);
    // The executor is made after the reset, and the tests then reach the same team blocks both
    // through it and through g_GameSetup.
    ASSERT_TRUE(CGameExecutorManager::CreateInstance());
    CGameExecutorManager::Get()->CreateExecutor(GAMEEXEC_QUICK_SIMULATION);
    executor = CGameExecutorManager::Get()->GetExecutor();
    ASSERT_NE(executor, nullptr);
  }
  void TearDown() override {
    // The session goes first because closing it hands the set-up to the league, which must still
    // exist along with the set-up. The base fixture is torn down last for the same reason.
    ConClient::Destroy();
    CGameExecutorManager::DestroyInstance();
    GAMESETUP_Reset(&g_GameSetup);
    RosterFixtureTest::TearDown();
  }
  // Borrowed from the manager, which owns it. A test that destroys the executor must fetch the new
  // one from the manager instead of using this pointer.
  IGameExecutor* executor = nullptr;
};

TEST_F(TeamRecordLeague, ARecordFilledIntoABlockEqualsTheLeagueLoadingTheExecutor) {
  for (int32_t team = 0; team < 2; ++team) {
    SCOPED_TRACE(team);
    GAMESETUP_Reset(&g_GameSetup);
    // The league loads the team directly into side 0, while the record path below fills side 1
    // with the same team; the two blocks are then compared byte by byte.
    league->LoadTeamIntoGame(executor->GetTeams(), 0, team);
    NetTeamRecord record;
    ASSERT_TRUE(NetSetup_BuildTeamRecord(team, 2, &record));
    EXPECT_EQ(record.peer, 2);
    EXPECT_EQ(record.teamId, team);
    EXPECT_TRUE(NetSetup_FillTeamBlock(&g_GameSetup.data, 1, &record));
    const uint8_t* home = reinterpret_cast<const uint8_t*>(&g_GameSetup.data.teams[0]);
    const uint8_t* away = reinterpret_cast<const uint8_t*>(&g_GameSetup.data.teams[1]);
    // Bytes 165-167 are left out because the fill never writes them. The comparison stops at 1696,
    // where the bytes taken from the record's header begin.
    for (int i = 0; i < 1696; ++i)
      if (i < 165 || i >= 168) {
        ASSERT_EQ(home[i], away[i]) << "block byte " << i;
      }
    EXPECT_EQ(g_GameSetup.data.homeTeamChoice, g_GameSetup.data.awayTeamChoice);
    IGameTeams* teams = executor->GetTeams();
    // Reading side 1 through the executor shows that it sees the block that was filled behind its
    // back, right up to the last player.
    EXPECT_STREQ(teams->GetPlayerText(1, 1, 19), "Last19");
    EXPECT_EQ(teams->GetPlayerRating(1, 2, 0), teams->GetPlayerRating(0, 2, 0));
  }
}

TEST_F(TeamRecordLeague, TheExecutorsFlagReversesTheJerseysAndExchangesTheTwoWords) {
  NetTeamRecord record{};
  record.teamId = 4;
  std::memcpy(record.team + 12, "\x11\x11\x11\x11\x22\x22\x22\x22", 8);  // record words 28 and 32
  // The option is set on team 0 only, yet the loop expects it to affect the fill of both sides:
  // the home side gets jersey 1 and the away side jersey 0.
  executor->GetTeams()->SetTeamOption(0, 10, 1);
  for (int side = 0; side < 2; ++side) {
    g_GameSetup.data.teamSettings[side] = 0;
    NetSetup_FillTeamBlock(&g_GameSetup.data, side, &record);
    EXPECT_EQ(g_GameSetup.data.teamSettings[side], side == 0 ? 0x1000u : 0u) << side;
    const GameSetupTeam& block = g_GameSetup.data.teams[side];
    EXPECT_EQ(uint32_t(block.option8), 0x22222222u) << side;
    EXPECT_EQ(uint32_t(block.option9), 0x11111111u) << side;
  }
  executor->GetTeams()->SetTeamOption(0, 10, 0);
  NetSetup_FillTeamBlock(&g_GameSetup.data, 0, &record);
  // The loop left 0x1000 here, so a zero now proves that the jersey field is overwritten and not
  // merely combined with the old bits.
  EXPECT_EQ(g_GameSetup.data.teamSettings[0], 0u);
  EXPECT_EQ(uint32_t(g_GameSetup.data.teams[0].option8), 0x11111111u);
}

using ConClientLocal = TeamRecordLeague;

// Outlives the single test, so a test clears it right before the action whose events it wants to
// count.
std::vector<std::string> leagueEvents;
void recordLeagueEvent(const char* name) { leagueEvents.emplace_back(name); }

TEST_F(ConClientLocal, TeamChangesFillTheBlocksAndASwapTwiceRestoresThem) {
  const uint8_t creator[CONCLIENT_CREATOR_BYTES] = {};
  ASSERT_TRUE(ConClient::Create(CONCLIENT_LOCAL, &g_GameSetup, creator, recordLeagueEvent));
  ConClient* session = ConClient::Instance();
  // Drops whatever creating the session may have reported.
  leagueEvents.clear();
  EXPECT_TRUE(session->ChangeSetting(SETUPCHANGE_HOME_TEAM, {0, 0, 0}));
  EXPECT_TRUE(session->ChangeSetting(SETUPCHANGE_AWAY_TEAM, {1, 0, 0}));
  EXPECT_EQ(leagueEvents, (std::vector<std::string>{"HomeTeamChanged", "AwayTeamChanged"}));
  EXPECT_EQ(g_GameSetup.data.homeTeamChoice, 0);
  EXPECT_EQ(g_GameSetup.data.awayTeamChoice, 1);
  GameData before;
  // Copying raw bytes, gaps included, is what makes the whole-structure memcmp at the end
  // meaningful.
  std::memcpy(&before, &g_GameSetup.data, sizeof(before));
  leagueEvents.clear();
  session->ChangeSetting(SETUPCHANGE_SWAP_TEAMS, {0, 0, 0});
  EXPECT_EQ(leagueEvents, (std::vector<std::string>{"HomeTeamChanged", "AwayTeamChanged"}));
  EXPECT_EQ(g_GameSetup.data.homeTeamChoice, 1);
  // After one swap the home players must be the former away players; without this check, a swap
  // that did nothing would pass the restore check too.
  EXPECT_EQ(std::memcmp(&g_GameSetup.data.teams[0].players, &before.teams[1].players, sizeof(before.teams[1].players)), 0);
  session->ChangeSetting(SETUPCHANGE_SWAP_TEAMS, {0, 0, 0});
  EXPECT_EQ(std::memcmp(&g_GameSetup.data, &before, sizeof(before)), 0);
}

TEST_F(ConClientLocal, ATeamIdTheLeagueDoesNotHoldStillAnswersAndFiresItsEvent) {
  const uint8_t creator[CONCLIENT_CREATOR_BYTES] = {};
  ASSERT_TRUE(ConClient::Create(CONCLIENT_LOCAL, &g_GameSetup, creator, recordLeagueEvent));
  // Covers a negative id, one past the league's teams and the largest int32. The exact comparison
  // below also demands that the event fires once and not twice.
  for (int32_t team : {-3, 99999, 0x7FFFFFFF}) {
    leagueEvents.clear();
    EXPECT_TRUE(ConClient::Instance()->ChangeSetting(SETUPCHANGE_HOME_TEAM, {team, 0, 0})) << team;
    EXPECT_EQ(leagueEvents, std::vector<std::string>{"HomeTeamChanged"}) << team;
  }
}

TEST_F(ConClientLocal, ClosingTheSessionHandsTheSetUpToTheLeagueAndNormalisesTheNames) {
  const uint8_t creator[CONCLIENT_CREATOR_BYTES] = {};
  ASSERT_TRUE(ConClient::Create(CONCLIENT_LOCAL, &g_GameSetup, creator, recordLeagueEvent));
  ConClient::Instance()->ChangeSetting(SETUPCHANGE_HOME_TEAM, {0, 0, 0});
  ConClient::Instance()->ChangeSetting(SETUPCHANGE_AWAY_TEAM, {1, 0, 0});
  constexpr float kSentinel = -1234.5f;
  // Planted after the team changes, so only the close can account for its disappearance.
  g_GameSetup.data.floatOption = kSentinel;
  std::snprintf(g_GameSetup.data.teams[0].players[0].firstName, 16, "first");
  // TearDown calls Destroy again, so it has to tolerate there being no session.
  ConClient::Destroy();
  EXPECT_NE(g_GameSetup.data.floatOption, kSentinel) << "the league's PostGameResult set the strength";
  EXPECT_STREQ(g_GameSetup.data.teams[0].players[0].firstName, "FIRST");
}

TEST_F(ConClientLocal, AttachExecutorLetsTheLeagueSetTheMatchUp) {
  ScheduleGame(DATE_fromymd(nullptr, 2003, 9, 8), 0, 1);
  // Removes the fixture's quick simulation so that AttachExecutor has to create one itself; the
  // type check below then tells the two apart. The fixture's executor pointer is stale from here
  // on.
  CGameExecutorManager::Get()->DestroyExecutor();
  ConClient::AttachExecutor(&g_GameSetup, 0);
  ASSERT_NE(CGameExecutorManager::Get()->GetExecutor(), nullptr);
  EXPECT_EQ(CGameExecutorManager::Get()->Type(), GAMEEXEC_MATCH);
  EXPECT_STREQ(g_GameSetup.data.teams[0].players[0].firstName, "First0") << "the league's schedule row 0";
}

}  // namespace

namespace {

TEST_F(ConClientLocal, DefaultRulesAndAIOptionsComeFromTheLeaguesDefaultLevels) {
  const uint8_t creator[CONCLIENT_CREATOR_BYTES] = {};
  ASSERT_TRUE(ConClient::Create(CONCLIENT_LOCAL, &g_GameSetup, creator, recordLeagueEvent));
  ConClient* session = ConClient::Instance();
  RuleLevelSet rules;
  LeagueRulesReader().ReadDefaultLevels(&rules);
  // Rule k's field width in the rules word, typed from the rules table (0 is the level, 12 the hero).
  const int widths[13] = {2, 4, 3, 2, 1, 1, 1, 1, 2, 2, 3, 1, 2};
  // With all bits set beforehand, a rule that was not written reads as its field's maximum, and
  // the bits above the rules can be seen to survive.
  g_GameSetup.data.rulesWord = 0xFFFFFFFFu;
  leagueEvents.clear();
  session->ChangeSetting(SETUPCHANGE_DEFAULT_RULES, {0, 0, 0});
  EXPECT_EQ(leagueEvents, std::vector<std::string>{"GameRulesChanged"});
  for (int k = 0; k < 13; ++k)
    EXPECT_EQ(executor->GetSettings()->GetRuleOption(k), rules.Get(k) & ((1 << widths[k]) - 1)) << k;
  EXPECT_EQ(g_GameSetup.data.rulesWord >> 27, 0x1Fu) << "bits 27-31 are kept";
  for (int32_t level = 0; level < 4; ++level) {
    SCOPED_TRACE(level);
    session->ChangeSetting(SETUPCHANGE_LEVEL, {level, 0, 0});
    // Sliders take four bits each, so 31 of them fill 124 of the 128 bits in four words. The last
    // word's top four bits belong to no slider and must come through unchanged. Setting the level
    // comes before the clear, so its own events are not counted.
    g_GameSetup.data.sliders[3] = 0xF0000000u;
    leagueEvents.clear();
    session->ChangeSetting(SETUPCHANGE_DEFAULT_AI_OPTIONS, {0, 0, 0});
    EXPECT_EQ(leagueEvents, std::vector<std::string>{"AIOptionsChanged"});
    TweakLevelSet tweaks;
    LeagueTweaksReader().ReadDefaultLevels(level, &tweaks);
    for (int i = 0; i < 31; ++i) EXPECT_EQ(executor->GetSettings()->GetSlider(i), tweaks.Get(i) & 0xF) << i;
    EXPECT_EQ(g_GameSetup.data.sliders[3] >> 28, 0xFu);
  }
}

}  // namespace
