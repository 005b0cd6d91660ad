// The executors' own behaviour: the set-up reset, team-name preparation,
// duplicate names, the type-2 events and the manager's lifecycle.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "cmn/ai/game_setup.h"
#include "cmn/gameinterface/executor_manager.h"
#include "cmn/gameinterface/executor_proxy.h"
#include "cmn/gameinterface/game_executor.h"
#include "cmn/gameinterface/team_names.h"
#include "platform/events/event_manager.h"
#include "platform/memory/heap.h"
#include "platform/memory/memory.h"
#include "platform/text/wordapi.h"

namespace {

// The block is filled with 0xAB and compared whole afterwards, so a byte that the reset neither
// clears nor sets shows up as a difference. SetReady comes first so that the false IsReady shows
// the reset dropping the flag.
TEST(ResetSetup, ZeroesTheBlockAndSetsTheResetValues) {
  CGameExecutor executor;
  std::memset(&g_GameSetup, 0xAB, sizeof(g_GameSetup));
  // Set after the fill, because the reset keeps part of this word's old value and the test needs
  // to know that value.
  g_GameSetup.data.slotState = 0x12345678;
  executor.SetReady();
  executor.ResetSetup();
  EXPECT_FALSE(executor.IsReady());

  // The expected image is written by byte offset, not through field names, so a field that moves
  // inside the block fails the comparison too.
  GameSetupBlock expected;
  std::memset(&expected, 0, sizeof(expected));
  uint8_t* bytes = reinterpret_cast<uint8_t*>(&expected);
  bytes[3432] = 1;  // saved-data flag
  bytes[3482] = 1;  // local player id
  const uint32_t colours[12] = {0xFFCC3333, 0xFF33FF33, 0xFF33FFFF, 0xFFCC33FF, 0xFFFFCC99, 0xFF666666,
                                0xFF0066FF, 0xFFFFFF00, 0xFFFF6600, 0xFFFF66CC, 0xFF669900, 0xFF666666};
  // Twelve 32-bit colours take 48 bytes, 3508 to 3555, and end right before the two flags at 3556.
  std::memcpy(bytes + 3508, colours, sizeof(colours));
  bytes[3556] = bytes[3557] = 1;                                // both sides can be selected
  // 0x12345678 becomes 0x02340000: the top four bits and the low sixteen are dropped.
  const uint32_t slotState = 0x12345678 & 0x0FFF0000;           // bits 16-27 kept
  std::memcpy(bytes + 3692, &slotState, sizeof(slotState));
  std::memset(bytes + 3696, 6, 12);                             // no controllers
  EXPECT_EQ(0, std::memcmp(&g_GameSetup, &expected, sizeof(expected)));
}

// The abbreviation is RIV whatever the name. snprintf cuts a name that is too long for its field
// and still terminates it.
void setName(int team, const char* name) {
  GameSetupTeam& record = g_GameSetup.data.teams[team];
  std::snprintf(record.name, sizeof(record.name), "%s", name);
  std::snprintf(record.fullName, sizeof(record.fullName), "%s", name);
  std::snprintf(record.abbreviation, sizeof(record.abbreviation), "RIV");
}

// The lengths are compared first because subtracting the larger size_t from the smaller would wrap
// and point outside the text.
bool endsWith(const char* text, const char* tail) {
  const size_t length = std::strlen(text);
  const size_t tailLength = std::strlen(tail);
  return length >= tailLength && std::strcmp(text + length - tailLength, tail) == 0;
}

TEST(Execute, EqualTeamNamesGetTheLanguagesHomeAndAwayMarkers) {
  // Indexed by language, then by team: team 0 takes the home marker and team 1 the away marker, so
  // language 3 expects (K) and (V).
  const char* markers[5][2] = {{"(H)", "(A)"}, {"(H)", "(B)"}, {"(H)", "(A)"}, {"(K)", "(V)"}, {"(D)", "(E)"}};
  CGameExecutor executor;
  for (int language = 0; language < 5; ++language) {
    SCOPED_TRACE(language);
    WORDAPI_selectlanguage(language);
    ASSERT_EQ(WORDAPI_language(), language);
    // Execute writes the markers into the names themselves, so each language starts from a cleared
    // block and fresh names.
    std::memset(&g_GameSetup, 0, sizeof(g_GameSetup));
    setName(0, "RIVERTON");
    setName(1, "RIVERTON");
    executor.Execute();
    for (int team = 0; team < 2; ++team) {
      const GameSetupTeam& record = g_GameSetup.data.teams[team];
      EXPECT_TRUE(endsWith(record.fullName, markers[language][team])) << record.fullName;
      EXPECT_TRUE(endsWith(record.name, markers[language][team])) << record.name;
      EXPECT_TRUE(endsWith(record.abbreviation, markers[language][team])) << record.abbreviation;
    }
  }
  // The selected language outlives the test, so it is put back to 0 for whatever runs next.
  WORDAPI_selectlanguage(0);
}

TEST(Execute, DifferentNamesGetNoMarkerAndFullFieldsKeepTheirMarkerWhole) {
  CGameExecutor executor;
  WORDAPI_selectlanguage(0);
  std::memset(&g_GameSetup, 0, sizeof(g_GameSetup));
  setName(0, "RIVERTON");
  setName(1, "LAKEVIEW");
  executor.Execute();
  EXPECT_STREQ(g_GameSetup.data.teams[0].name, "RIVERTON");
  // setName gave both teams the abbreviation RIV, so this also shows that equal abbreviations
  // bring no marker while the names differ.
  EXPECT_STREQ(g_GameSetup.data.teams[1].abbreviation, "RIV");

  // A name that fills its field is cut so that the marker shows whole.
  std::memset(&g_GameSetup, 0, sizeof(g_GameSetup));
  // These are 21 letters. The marker takes the place of the last three, which leaves A to R, 18
  // letters, and (H): 21 characters again.
  setName(0, "ABCDEFGHIJKLMNOPQRSTU");
  setName(1, "ABCDEFGHIJKLMNOPQRSTU");
  std::memcpy(g_GameSetup.data.teams[0].abbreviation, "ABCDEFGH", 8);  // not terminated
  // With no terminator among the eight letters, the end of the text has to be found by the field's
  // size. The result ABCD(A) is seven characters and its terminator, eight bytes again.
  std::memcpy(g_GameSetup.data.teams[1].abbreviation, "ABCDEFGH", 8);
  executor.Execute();
  EXPECT_STREQ(g_GameSetup.data.teams[0].name, "ABCDEFGHIJKLMNOPQR(H)");
  EXPECT_STREQ(g_GameSetup.data.teams[1].abbreviation, "ABCD(A)");
}

// Every player starts with the flag set and a distinct name, so the call must clear flags as well
// as set them. The first holder of a repeated name is flagged like the later ones, and player 4,
// who differs only in case, loses his stale flag.
TEST(MarkDuplicateNames, FlagsEveryPlayerWhoseLastNameRecurs) {
  CGameExecutor executor;
  std::memset(&g_GameSetup, 0, sizeof(g_GameSetup));
  GameSetupTeam& team = g_GameSetup.data.teams[1];
  for (int p = 0; p < GAMESETUP_TEAM_PLAYERS; ++p) {
    std::snprintf(team.players[p].lastName, 16, "Name%02d", p);
    team.players[p].word = GAMESETUP_DUPLICATE_NAME_BIT | 1;  // a stale flag, and option 8
  }
  for (int p : {2, 9, 19}) std::snprintf(team.players[p].lastName, 16, "Lindqvist");
  std::snprintf(team.players[4].lastName, 16, "lindqvist");  // case counts
  executor.MarkDuplicateNames(1);
  for (int p = 0; p < GAMESETUP_TEAM_PLAYERS; ++p) {
    const bool flagged = p == 2 || p == 9 || p == 19;
    EXPECT_EQ((team.players[p].word & GAMESETUP_DUPLICATE_NAME_BIT) != 0, flagged) << p;
    EXPECT_EQ(team.players[p].word & 1, 1u) << "other bits stay";
  }
  EXPECT_EQ(g_GameSetup.data.teams[0].players[0].word, 0u) << "the other team is untouched";
}

// At file scope because the event handler is a plain function and cannot reach the fixture. SetUp
// empties it so that no test sees another's events.
std::vector<std::pair<int, int32_t>> posted;

// Keeps the type and the first four bytes of the event's data. They are copied with memcpy, so the
// data needs no particular alignment.
void recordEvent(EventNode* event) {
  int32_t argument = 0;
  std::memcpy(&argument, event->Data(), sizeof(argument));
  posted.emplace_back(event->type, argument);
}

// The order of set-up matters: memory first, then the event manager, then the recorder, which must
// be registered before a test posts anything.
class Type2Events : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(CNSMem::Init());
    CNSMem::Get(0);
    EVMGR_create();
    EVMGR_get()->AddHandler(recordEvent, 0);
    posted.clear();
    std::memset(&g_GameSetup, 0, sizeof(g_GameSetup));
  }
  void TearDown() override { EVMGR_destroy(); }
};

// The expected list follows the order of the calls: ready, cleared, the two team choices, then the
// two duplicate passes, each with argument 1.
TEST_F(Type2Events, ChangesThePagesShowPostTwentySixToThirtyOne) {
  CGameExecutorType2 executor;
  executor.SetReady();
  executor.ClearReady();
  executor.SetTeamOption(0, 0, 12);
  executor.SetTeamOption(1, 0, 13);
  executor.SetTeamOption(1, 2, 99);  // not the team choice: no event
  executor.MarkDuplicateNames(0);
  executor.MarkDuplicateNames(1);
  // Processing comes before the comparison so that events still waiting in the manager reach
  // recordEvent.
  EVMGR_processall();
  const std::vector<std::pair<int, int32_t>> expected = {{26, 1}, {27, 1}, {28, 1}, {29, 1}, {30, 1}, {31, 1}};
  EXPECT_EQ(posted, expected);
  // The option is stored as well as announced, and the 99 given to option 2 has not overwritten
  // it.
  EXPECT_EQ(g_GameSetup.data.awayTeamChoice, 13);
}

TEST_F(Type2Events, TheBaseExecutorPostsNothing) {
  CGameExecutor executor;
  executor.SetReady();
  executor.SetTeamOption(0, 0, 12);
  executor.MarkDuplicateNames(0);
  // Without this call an empty list would prove little, as a posted event could still be waiting.
  EVMGR_processall();
  EXPECT_TRUE(posted.empty());
}

TEST(QuickSimulation, ExecuteMarksTheMatchPlayedOut) {
  CGameExecutorType1 executor;
  EXPECT_EQ(executor.GetStats()->GetStatus(), 1);
  executor.Execute();
  EXPECT_EQ(executor.GetStats()->GetStatus(), 0);
}

TEST(IGameSession, SlotsAreNoOpsAndConstants) {
  CGameExecutor executor;
  EXPECT_EQ(executor.GetSession()->SessionValue(), 9);
  EXPECT_EQ(executor.GetSession()->SessionState(), -1);
}

// Each test gets a new manager and has to leave none behind, since the singleton would otherwise
// make the next CreateInstance fail.
class Manager : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(CNSMem::Init());
    CNSMem::Get(0);  // the start-up categories, the executors' among them
    ASSERT_TRUE(CGameExecutorManager::CreateInstance());
    EXPECT_FALSE(CGameExecutorManager::CreateInstance()) << "the singleton exists";
    manager = CGameExecutorManager::Get();
    ASSERT_NE(manager, nullptr);
  }
  void TearDown() override {
    CGameExecutorManager::DestroyInstance();
    EXPECT_EQ(CGameExecutorManager::Get(), nullptr);
  }
  // Borrowed: DestroyInstance in TearDown ends the object's life, so tests must not delete it.
  CGameExecutorManager* manager = nullptr;
};

TEST_F(Manager, CreatesEachTypeAndHandsOutTheProxyForTypeThree) {
  manager->CreateExecutor(1);
  EXPECT_NE(dynamic_cast<CGameExecutorType1*>(manager->GetExecutor()), nullptr);
  manager->CreateExecutor(2);
  EXPECT_NE(dynamic_cast<CGameExecutorType2*>(manager->GetExecutor()), nullptr);
  manager->CreateExecutor(3);
  // dynamic_cast answers null for another class, so the proxy is asserted before Wrapped is called
  // on it.
  auto* proxy = dynamic_cast<CGameExecutorProxy*>(manager->GetExecutor());
  ASSERT_NE(proxy, nullptr);
  EXPECT_NE(dynamic_cast<CGameExecutorType2*>(proxy->Wrapped()), nullptr);
  EXPECT_EQ(manager->Type(), 3);
  manager->DestroyExecutor();
  EXPECT_EQ(manager->GetExecutor(), nullptr);
  EXPECT_EQ(manager->Type(), 0);
}

// The type number and the executor are separate state: 4 is remembered although nothing is built,
// and DestroyExecutor still resets it with no executor held.
TEST_F(Manager, AnUnknownTypeIsStoredButGivesNoExecutor) {
  manager->CreateExecutor(4);
  EXPECT_EQ(manager->Type(), 4);
  EXPECT_EQ(manager->GetExecutor(), nullptr);
  manager->DestroyExecutor();
  EXPECT_EQ(manager->Type(), 0);
}

// Type 3 comes first because it holds two objects, the proxy and the executor it wraps. If
// replacing it released only the proxy, the free total would end lower than it began.
TEST_F(Manager, ReplacingAnExecutorFreesTheOneHeld) {
  // Read after SetUp, so the manager's own memory is already counted.
  const int32_t freeBefore = MEM_totalfree(MEMCAT_GAME_EXECUTOR);
  manager->CreateExecutor(3);
  manager->CreateExecutor(2);
  manager->CreateExecutor(1);
  manager->DestroyExecutor();
  EXPECT_EQ(MEM_totalfree(MEMCAT_GAME_EXECUTOR), freeBefore);
}

}  // namespace
