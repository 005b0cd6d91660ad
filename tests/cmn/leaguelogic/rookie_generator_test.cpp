/*
 * Checks rookie generation from the seeded random draws up to the stored records. RookiesTest
 * starts from emptied tables and drives one shared generator, filled with made-up names and the
 * built-in tuning; whole classes are read back through LeagueRookieInfoReader, single rookies come
 * straight from MakeRookie. Two tests seed a second random source alike to predict the draw the
 * generator is about to make. ProspectNamesTest loads name generators of its own from small texts
 * and from the data set's files. The tuning and the random state are shared, so a test must set
 * what it depends on before it draws.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <string>

#include "cmn/league/records/league_rookie_info_reader.h"
#include "cmn/leaguelogic/league_tuning_readers.h"
#include "cmn/leaguelogic/rookie_generator.h"
#include "franchise_fixture.h"
#include "tuning_data.h"

namespace {

// The order matters: the tests below address regions by number, with Finland as 1 and Sweden as 7.
const char* const REGION_KEYS[PROSPECT_REGIONS] = {"CzechRepublic", "Finland", "Germany", "NorthAmerica",
                                                   "Quebec",        "Russia",  "Slovakia", "Sweden"};

// Two first names and 60 numbered last names for every region.
std::string firstNames() {
  std::string text;
  for (const char* region : REGION_KEYS) text += std::string(region) + ": Anton\n" + region + ": Berit\n";
  return text;
}
std::string lastNames() {
  // Region 2 and name 5 give "Germany: L2x5 10205". With 60 names a region and steps of 100, no
  // two names or numbers meet, and the 480 names cover a class of 150 without a repeat.
  std::string text;
  for (int r = 0; r < PROSPECT_REGIONS; ++r)
    for (int i = 0; i < 60; ++i)
      text += std::string(REGION_KEYS[r]) + ": L" + std::to_string(r) + "x" + std::to_string(i) + " " +
              std::to_string(10000 + r * 100 + i) + "\n";
  return text;
}

class RookiesTest : public FranchiseTest {
 protected:
  void SetUp() override {
    FranchiseTest::SetUp();
    for (const char* table : {"'TBRL'", "'APRL'", "'AGRL'"}) Empty(table);
  }
  void TearDown() override {
    // The generator outlives a single test unless it is freed, so its names and counters would
    // carry over into the next one.
    Rookie_FreeTemplate();
    FranchiseTest::TearDown();
  }
  // The shared generator with the test's names and the built-in rookie tables.
  RookieGenerator& Generator() {
    RookieGenerator& g = *Rookie_GetTemplate();
    g.Names().LoadTexts(firstNames(), lastNames());
    // The tuning is reset on each call because other tests overwrite it. A test that wants its own
    // tuning must therefore set it after calling Generator().
    LeagueTuning_Rookies() = LeagueTuning_DefaultRookies();
    return g;
  }
};

class ProspectNamesTest : public ::testing::Test {
 protected:
  // A fixed seed on both sides keeps the draws here, and those of whatever test runs next,
  // independent of the order of the tests.
  void SetUp() override { RUNTIME_srand(1); }
  void TearDown() override { RUNTIME_srand(1); }
};

}  // namespace

TEST_F(RookiesTest, AClassOf150HasAtMost41GoaliesAndNoLastNameTwice) {
  RookieGenerator& g = Generator();
  ASSERT_EQ(g.GenerateClass(150), 150);
  LeagueRookieInfoReader reader;
  // Kind 0 reads the goalies and kind 1 the skaters. Each read replaces the reader's records, so
  // the goalies' names are collected before the second read.
  reader.ReadRookiesByPosition(0);
  const int32_t goalies = reader.Count();
  EXPECT_LE(goalies, 41);
  EXPECT_GT(goalies, 0);
  std::set<std::string> last, first;
  int32_t rookies = goalies;
  for (int32_t i = 0; i < goalies; ++i) last.insert(reader.Records()[i].lastName), first.insert(reader.Records()[i].firstName);
  reader.ReadRookiesByPosition(1);
  rookies += reader.Count();
  for (int32_t i = 0; i < reader.Count(); ++i) {
    const LeaguePlayerRecord& r = reader.Records()[i];
    last.insert(r.lastName);
    first.insert(r.firstName);
    EXPECT_EQ(r.art, ROOKIE_ART_ID);
    EXPECT_NE(r.position, LEAGUE_POSITION_GOALIE);
  }
  EXPECT_EQ(rookies, 150);
  EXPECT_EQ(last.size(), 150u) << "no last name twice";
  EXPECT_LE(first.size(), 2u) << "first names repeat";
  int32_t goalieCounters = 0;
  // The generator's own counters for the goalie archetypes must add up to the goalies that were
  // really stored.
  for (int32_t k = ROOKIE_FIRST_GOALIE_ARCHETYPE; k < LEAGUE_ARCHETYPES; ++k) goalieCounters += g.Counter(k);
  EXPECT_EQ(goalieCounters, goalies);
}

TEST_F(RookiesTest, PotentialsFallInTheTierTheirDrawNames) {
  LeagueRookieTuning& t = LeagueTuning_Rookies();
  t = LeagueTuning_DefaultRookies();
  t.potentialHighPercentage = 85;
  t.potentialMediumPercentage = 50;
  for (uint32_t seed = 1; seed <= 300; ++seed) {
    // The probe repeats the first draw DrawPotential makes from the same seed, which tells the
    // tier in advance. A p of 90 must give 85 to 94, a p of 60 gives 65 to 84, and a p of 10 gives
    // 50 to 64.
    RuntimeRandom probe;
    probe.Seed(seed);
    const int32_t p = probe.Next() % 100;
    RUNTIME_srand(seed);
    const int32_t potential = RookieGenerator::DrawPotential();
    if (p >= 85) {
      EXPECT_GE(potential, 85) << p;
      EXPECT_LT(potential, 95) << p;
    } else if (p >= 50) {
      EXPECT_GE(potential, 65) << p;
      EXPECT_LT(potential, 85) << p;
    } else {
      EXPECT_GE(potential, 50) << p;
      EXPECT_LT(potential, 65) << p;
    }
  }
  // A tier past 99 is held to 99; an empty range gives its minimum.
  t.potentialHighMin = 98;
  // 98 plus a draw of 0 to 9 could reach 107, so with the limit only 98 and 99 can come out of the
  // high tier.
  t.potentialHighRange = 10;
  t.potentialMediumRange = t.potentialLowRange = 0;
  for (uint32_t seed = 1; seed <= 50; ++seed) {
    RUNTIME_srand(seed);
    const int32_t potential = RookieGenerator::DrawPotential();
    EXPECT_TRUE(potential == 98 || potential == 99 || potential == t.potentialMediumMin || potential == t.potentialLowMin)
        << potential;
  }
}

TEST_F(RookiesTest, TheFirstRookieLowersTheQuality) {
  RookieGenerator& g = Generator();
  for (uint32_t seed : {3u, 11u, 12345u}) {
    RuntimeRandom probe;
    probe.Seed(seed);
    // The quality starts as a draw from 0 to 6 and the first rookie takes one off, so a draw of 0
    // ends at -1.
    const int32_t q = probe.Next() % 7;
    RUNTIME_srand(seed);
    // Each pass needs a table without the previous pass's rookie. The seed is already set here, so
    // the prediction holds only while emptying a table draws no random number.
    Empty("'TBRL'");
    g.GenerateClass(1);
    EXPECT_EQ(g.Quality(), q - 1) << seed;
    EXPECT_FLOAT_EQ(g.Threshold(), 96.0f);
  }
  // The curve through (0, 100), (50, 35) and (100, 0).
  EXPECT_NEAR(g.Curve(0), 100.0, 1e-9);
  EXPECT_NEAR(g.Curve(50), 35.0, 1e-9);
  EXPECT_NEAR(g.Curve(100), 0.0, 1e-9);
  // The three points fix the parabola 0.006x² - 1.6x + 100. At 25 that is 3.75 - 40 + 100 = 63.75,
  // a value a straight line through the points would miss.
  EXPECT_NEAR(g.Curve(25), 0.006 * 625 - 1.6 * 25 + 100, 1e-9);
}

TEST_F(RookiesTest, WithoutTheTuningFileEveryTunedRatingIsFifty) {
  RookieGenerator& g = Generator();
  // This must follow Generator(), which puts the built-in tuning in place. A stored rating counts
  // up from 50, so the fifty in the test's name is read back as 0.
  LeagueTuning_Rookies() = LeagueRookieTuning{};
  for (int32_t archetype = 0; archetype < LEAGUE_ARCHETYPES; ++archetype) {
    // The quality is set again for each rookie so that no result depends on what an earlier one
    // left behind.
    g.SetQuality(6);
    const LeaguePlayerRecord r = g.MakeRookie(archetype, 2003);
    const bool goalie = archetype >= ROOKIE_FIRST_GOALIE_ARCHETYPE;
    EXPECT_EQ(r.position == LEAGUE_POSITION_GOALIE, goalie);
    if (goalie) {
      for (int rating : {GoalieRating::SPEE, GoalieRating::AGIL, GoalieRating::SREC, GoalieRating::GSH_,
                         GoalieRating::GSL_, GoalieRating::SSH_, GoalieRating::SSL_, GoalieRating::HOL5,
                         GoalieRating::REBC, GoalieRating::PASS, GoalieRating::POKE, GoalieRating::ENDU,
                         GoalieRating::INTE, GoalieRating::BRKA})
        EXPECT_EQ(r.Rating(rating), 0) << archetype << " " << rating;
      // FLOP follows the archetype and not the tuning: 0 for archetype 9, 2 for 13 and 1 for the
      // other goalies.
      EXPECT_EQ(r.Rating(GoalieRating::FLOP), archetype == 9 ? 0 : archetype == 13 ? 2 : 1);
    } else {
      for (int rating : {SkaterRating::SPEE, SkaterRating::ACCE, SkaterRating::AGIL, SkaterRating::BALA,
                         SkaterRating::SHPW, SkaterRating::ACCU, SkaterRating::PASS, SkaterRating::DEKG,
                         SkaterRating::FACE, SkaterRating::PENA, SkaterRating::AGGR, SkaterRating::CHKG,
                         SkaterRating::ENDU, SkaterRating::TOUG, SkaterRating::PUCK})
        EXPECT_EQ(r.Rating(rating), 0) << archetype << " " << rating;
      EXPECT_EQ(r.position == 3, archetype == 7 || archetype == 8);
    }
  }
}

TEST_F(RookiesTest, EveryDrawnValueLiesInItsRange) {
  RookieGenerator& g = Generator();
  LeagueRookieTuning& t = LeagueTuning_Rookies();
  for (auto& row : t.archetypes)
    for (int16_t& v : row) v = 97;  // near the top: every byte must still stop at 49
  // February has 28 days here, so a birthday on the 29th counts as a failure even in a leap year.
  constexpr int MONTH_DAYS[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  for (int i = 0; i < 400; ++i) {
    g.SetQuality(6);
    const LeaguePlayerRecord r = g.MakeRookie(g.ChooseArchetype(), 2010);
    for (uint8_t rating : r.ratings) ASSERT_LE(rating, 49);
    ASSERT_GE(r.birthMonth, 1);
    ASSERT_LE(r.birthMonth, 12);
    ASSERT_GE(r.birthDay, 1);
    ASSERT_LE(r.birthDay, MONTH_DAYS[r.birthMonth - 1]);
    // The year passed in is 2010, so the birth years are 1991 to 1993.
    ASSERT_TRUE(r.birthYear >= 2010 - 19 && r.birthYear <= 2010 - 17) << r.birthYear;
    ASSERT_TRUE(r.height >= 69 && r.height <= 78);
    ASSERT_TRUE(r.weight >= 181 && r.weight <= 235);
    ASSERT_TRUE(r.birthPlace != 10 && r.birthPlace != 23 && r.birthPlace != 52 && r.birthPlace <= 84);
    ASSERT_EQ(r.audi / 100 * 100 + r.audi % 100, r.audi);
    ASSERT_GE(r.audi, 0) << "the last name's number less 10,000";
    if (r.position != LEAGUE_POSITION_GOALIE) {
      // These two skater values have ranges of their own, well inside the general limit of 49.
      ASSERT_TRUE(r.Rating(SkaterRating::SPBI) >= 2 && r.Rating(SkaterRating::SPBI) <= 12);
      ASSERT_TRUE(r.Rating(SkaterRating::PCBI) >= 2 && r.Rating(SkaterRating::PCBI) <= 15);
      ASSERT_EQ(r.Rating(SkaterRating::UNUSED7), 0);
    }
  }
}

TEST_F(ProspectNamesTest, NameFilesAreReadByRegionWithCutNamesAndNumbers) {
  NameGenerator names;
  const std::string longName(60, 'n');
  // Region names match in any letter case, and the names keep the order of the file, so Virta
  // comes second for Finland.
  names.LoadTexts("finland: Aho\nFINLAND: Virta\nAtlantis: Nemo\n",
                  "Sweden: Berg 10042\nSweden: Lund\nSweden: " + longName + " 10007\n");
  ASSERT_EQ(names.FirstNames(1).size(), 2u);
  EXPECT_STREQ(names.FirstNames(1)[1].text, "Virta");
  ASSERT_EQ(names.FirstNames(0).size(), 1u) << "an unknown region counts as region 0";
  const auto& swedes = names.LastNames(7);
  ASSERT_EQ(swedes.size(), 3u);
  // The stored number is the file's less 10,000: 10042 becomes 42, while a missing number is
  // stored as 0 and not as -10,000.
  EXPECT_EQ(swedes[0].number, 42);
  EXPECT_EQ(swedes[1].number, 0) << "no second value";
  // The cut leaves room for the terminating zero, and the number after an overlong name is still
  // read.
  EXPECT_EQ(std::string(swedes[2].text), longName.substr(0, PROSPECT_NAME_CHARS - 1));
  EXPECT_EQ(swedes[2].number, 7);
}

TEST_F(ProspectNamesTest, OnlyRegionsWithBothListsAreDrawnAndUsedNamesComeBackWhenAllAreGone) {
  NameGenerator names;
  char first[16], last[16];
  int32_t number = -1;
  names.LoadTexts("", "");
  EXPECT_FALSE(names.PickName(first, sizeof first, last, sizeof last, &number));
  // The buffers start uninitialized, so a failed pick must itself have written the empty string.
  EXPECT_STREQ(last, "");
  // The second load replaces the empty lists. Three regions have only first names and Quebec only
  // a last name, which leaves Russia as the one region that can give a full name.
  names.LoadTexts("CzechRepublic: A\nFinland: B\nGermany: C\nRussia: D\n", "Russia: Ivanov 10001\nRussia: Petrov 10002\nQuebec: Roy 10003\n");
  std::set<std::string> seen;
  for (int i = 0; i < 6; ++i) {
    ASSERT_TRUE(names.PickName(first, sizeof first, last, sizeof last, &number));
    EXPECT_STREQ(first, "D") << "only Russia has both lists";
    seen.insert(last);
    // After the second draw both names must have appeared; the later draws show that picking goes
    // on once the list is used up.
    if (i % 2 == 1) {
      EXPECT_EQ(seen.size(), 2u) << "both names before either comes back";
    }
  }
  EXPECT_EQ(seen, (std::set<std::string>{"Ivanov", "Petrov"}));
}

// The data set's name files: every region has both lists, enough last names
// for three classes without repeats, no last name in two places, and speech
// numbers from 10,000 on.
TEST_F(ProspectNamesTest, TheShippedNameFilesServeThreeClasses) {
  NameGenerator names;
  names.LoadTexts(TuningDataText("DraftPlayersFirstName.txt"), TuningDataText("DraftPlayersLastName.txt"));
  std::set<std::string> all;
  size_t total = 0;
  for (int32_t r = 0; r < PROSPECT_REGIONS; ++r) {
    EXPECT_GE(names.FirstNames(r).size(), 10u) << r;
    EXPECT_GE(names.LastNames(r).size(), 60u) << r;
    for (const ProspectName& name : names.LastNames(r)) {
      all.insert(name.text);
      EXPECT_GE(name.number, 0) << name.text;
      EXPECT_GT(std::strlen(name.text), 1u);
    }
    total += names.LastNames(r).size();
  }
  // The set drops duplicates, so equal sizes prove that no last name occurs twice, within a region
  // or across regions.
  EXPECT_EQ(all.size(), total);
  EXPECT_GE(total, 450u);
}

// A class rolled from the data set's rookie tuning has rookies worth signing
// (a rating above 10) and a spread of ratings.
TEST_F(RookiesTest, TheShippedTuningRollsAClassWorthDrafting) {
  RookieGenerator& g = Generator();
  // Loading comes after Generator(), which would otherwise put the built-in tuning back. The names
  // stay the made-up ones.
  LeagueTuning_LoadRookiesText(TuningDataText("tuneRookies.txt"));
  g.GenerateClass(150);
  LeagueRookieInfoReader reader;
  // The extremes start at the opposite ends of the stored range, 49 and 0, so the first rookie
  // replaces them or equals them.
  int32_t signable = 0, lowest = 49, highest = 0, count = 0;
  for (int kind : {0, 1}) {
    reader.ReadRookiesByPosition(kind);
    for (int32_t i = 0; i < reader.Count(); ++i, ++count) {
      const int32_t overall = reader.Records()[i].overall;
      signable += overall > 10;
      lowest = std::min(lowest, overall);
      highest = std::max(highest, overall);
    }
  }
  EXPECT_EQ(count, 150);
  EXPECT_GE(signable, 60) << "the early, stronger part of the class";
  EXPECT_GT(highest - lowest, 5);
}
