/*
 * Exercises the bounded league news list, its filtered view, its saving and loading through the
 * database, and the fixed-width award line. The builders give each item a first value that the
 * tests use to recognise it, so the order of a list can be read from those values alone. Items are
 * added to the store, while the listed view changes through a filter, a load or a removal.
 */
#include "cmn/league/league_news.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cmn/league/records/records_fixture.h"

namespace {

LeagueNewsItem result(int16_t home, int16_t away, uint16_t date) {
  LeagueNewsItem item{};
  item.type = LEAGUE_NEWS_GAME_RESULT;
  item.values[0] = home;
  item.values[1] = away;
  item.values[3] = 3;
  item.values[4] = 1;
  item.date = date;
  return item;
}

LeagueNewsItem condition(int16_t team, uint16_t date) {
  LeagueNewsItem item{};
  item.type = LEAGUE_NEWS_PLAYER_CONDITION;
  item.values[0] = team;
  item.values[2] = 44;
  item.date = date;
  return item;
}

std::vector<int16_t> listedFirstValues(const LeagueNews& news) {
  std::vector<int16_t> values;
  for (int i = 0; i < news.ListedCount(); ++i) values.push_back(news.GetListed(i)->values[0]);
  return values;
}

using News = RecordsTest;

TEST_F(News, TheSixtyFifthItemDropsTheOldest) {
  LeagueNews news;
  // Values 0 to 64 go in and the store holds 64 items, so value 0 drops out and the others move
  // down: slot 0 holds 1 and slot 63 holds 64.
  for (int16_t i = 0; i < 65; ++i) news.Add(result(i, 0, 100));
  EXPECT_EQ(news.Count(), 64);
  EXPECT_EQ(news.GetItem(0)->values[0], 1);
  EXPECT_EQ(news.GetItem(63)->values[0], 64);
  EXPECT_EQ(news.GetItem(64), nullptr);
}

TEST_F(News, FiltersListMatchingItemsInOrder) {
  LeagueNews news;
  news.Add(result(5, 2, 100));
  news.Add(result(3, 5, 100));
  news.Add(condition(5, 101));
  news.Add(result(7, 8, 101));
  struct Case {
    int mode;
    uint16_t date;
    uint8_t type;
    int16_t first, second;
    std::vector<int16_t> listed;
  };
  const Case cases[] = {
      {LEAGUE_NEWS_ALL, 0, 0, 0, 0, {5, 3, 5, 7}},
      {LEAGUE_NEWS_BY_TYPE, 0, LEAGUE_NEWS_GAME_RESULT, 0, 0, {5, 3, 7}},
      {LEAGUE_NEWS_BY_DATE, 101, 0, 0, 0, {5, 7}},
      {LEAGUE_NEWS_BY_TEAMS, 0, 0, 5, -1, {5, 5}},    // home games (and the condition's PA01)
      {LEAGUE_NEWS_BY_TEAMS, 0, 0, -1, 5, {3}},       // away games
      {LEAGUE_NEWS_BY_DATE, 300, 0, 0, 0, {}},
      {9, 0, 0, 0, 0, {}},  // an unknown mode keeps the previous list
  };
  // The cases share one list and their order matters: mode 9 expects nothing only because the date
  // 300 case before it matched nothing. After any other case the expected list would differ.
  for (const Case& c : cases) {
    news.Filter(c.mode, c.date, c.type, c.first, c.second);
    EXPECT_EQ(listedFirstValues(news), c.listed) << c.mode;
  }
  // The list is still empty here, so even index 0 is out of range and gives null.
  EXPECT_EQ(news.GetListed(0), nullptr);
  EXPECT_EQ(news.GetListed(-1), nullptr);
}

TEST_F(News, RemoveKeepsOrderAndTheList) {
  LeagueNews news;
  for (int16_t i = 0; i < 4; ++i) news.Add(result(i, 9, 100));
  news.Filter(LEAGUE_NEWS_ALL, 0, 0, 0, 0);
  news.Remove(4);  // not below the count
  EXPECT_EQ(news.Count(), 4);
  news.Remove(1);
  EXPECT_EQ(listedFirstValues(news), (std::vector<int16_t>{0, 2, 3}));
  // Only value 2 is listed after this filter. Removing value 0 from the store then leaves 2 and 3,
  // and both are listed again.
  news.Filter(LEAGUE_NEWS_BY_TEAMS, 0, 0, 2, -1);
  news.Remove(0);  // a filtered list is reset to every item
  EXPECT_EQ(listedFirstValues(news), (std::vector<int16_t>{2, 3}));
}

TEST_F(News, SavingTenItemsOverTwentyRowsLeavesTenAndTheyLoadBack) {
  Empty("'SWNL'");
  {
    LeagueNews older;
    // Twenty rows are stored first, so a save that only appended, or only overwrote the first ten,
    // would leave more than ten rows behind.
    for (int16_t i = 0; i < 20; ++i) older.Add(condition(i, 50));
    ASSERT_TRUE(older.Save());
  }
  LeagueNews news;
  for (int16_t i = 0; i < 10; ++i) {
    // The dates lie above 32767 and the second values go below zero, so the round trip covers both
    // unsigned and negative 16-bit numbers. The later values differ by column and by item, so
    // swapped columns or rows would show.
    LeagueNewsItem item = result(i, int16_t(-i), uint16_t(40000 + i));
    for (int v = 2; v < LEAGUE_NEWS_VALUES; ++v) item.values[v] = int16_t(100 * v + i);
    news.Add(item);
  }
  ASSERT_TRUE(news.Save());
  TdbResult rows{};
  TdbCursorHandle cursor{};
  TDB_Execute(&rows, "declare %c cursor for select * from 'SWNL'\n", &cursor);
  EXPECT_EQ(rows.rows, 10u);
  TDB_CloseCursor(&cursor);
  LeagueNews loaded;
  ASSERT_TRUE(loaded.Load());
  ASSERT_EQ(loaded.Count(), 10);
  EXPECT_EQ(loaded.ListedCount(), 10);
  for (int i = 0; i < 10; ++i) {
    const LeagueNewsItem& a = *news.GetItem(i);
    const LeagueNewsItem& b = *loaded.GetItem(i);
    EXPECT_EQ(b.type, a.type);
    EXPECT_EQ(b.date, a.date);
    for (int v = 0; v < LEAGUE_NEWS_VALUES; ++v) EXPECT_EQ(b.values[v], a.values[v]) << i << " " << v;
  }
}

TEST(AwardEntry, TheLineStartsEmptyAndTakesANumberColumnThenAName) {
  struct Case {
    int32_t number;
    const char* name;
    std::string line;
  };
  const std::string longName(60, 'x');
  // The number takes a column of four characters: 7 is padded and 12345 loses its last digit. A
  // name fills the line up to 50 characters, which is 4 for the number and 46 of the 60 letters.
  const Case cases[] = {
      {7, nullptr, "7   "},
      {12345, nullptr, "1234"},
      {-3, nullptr, "-3  "},
      {7, "Name", "7   Name"},
      {42, longName.c_str(), "42  " + std::string(46, 'x')},
  };
  for (const Case& c : cases) {
    LeagueAwardEntry entry;
    EXPECT_STREQ(entry.Line(), "");
    entry.SetNumber(c.number);
    if (c.name) entry.SetName(c.name);
    EXPECT_EQ(entry.Line(), c.line) << c.number;
  }
  // A number before a full line keeps the line within its 51 characters.
  LeagueAwardEntry entry;
  entry.SetNumber(1);
  entry.SetName(longName.c_str());
  // This number goes in front of the text already there. Its 4 characters and the 50 of the line
  // make 54, cut to 51, so 43 of the 46 letters remain.
  entry.SetNumber(2);
  EXPECT_EQ(std::string(entry.Line()), "2   1   " + std::string(43, 'x'));
}

}  // namespace
