/*
 * Fills a list with named values and reads them back as integers: names match without regard to
 * case, the first entry of a name wins, and a failed read leaves the caller's value alone.
 */
#include "platform/text/named_value_list.h"

#include <gtest/gtest.h>

namespace {

TEST(NamedValueList, TheFirstValueOfANameStays) {
  NamedValueList list;
  list.SetInt("MODE", 2);
  list.SetInt("mode", 5);
  list.SetInt("SCHEDULE LENGTH", 82);
  int value = 0;
  EXPECT_TRUE(list.GetInt("Mode", &value));
  EXPECT_EQ(value, 2);
  EXPECT_TRUE(list.GetInt("SCHEDULE LENGTH", &value));
  EXPECT_EQ(value, 82);
  EXPECT_EQ(list.Count(), 2);
  list.Free();
  EXPECT_EQ(list.Count(), 0);
  EXPECT_FALSE(list.GetInt("MODE", &value));
}

TEST(NamedValueList, MissingNamesAndEmptyTextsGiveNoValue) {
  NamedValueList list;
  int value = 7;
  EXPECT_FALSE(list.GetInt("USER TEAM", &value));
  list.SetString("USER TEAM", "");
  // A null name adds no entry, so the count stays at 1.
  list.SetString(nullptr, "3");
  EXPECT_EQ(list.Count(), 1);
  EXPECT_FALSE(list.GetInt("USER TEAM", &value)) << "found, but without text";
  EXPECT_EQ(value, 7);
  list.SetString("LEAD", "-12abc");
  EXPECT_TRUE(list.GetInt("lead", &value));
  EXPECT_EQ(value, -12);
  EXPECT_FALSE(list.GetInt("LEAD", nullptr));
  list.Free();
}

TEST(NamedValueList, ClearForgetsWithoutFreeing) {
  NamedValueList list;
  list.SetInt("MODE", 2);
  // The copy shares the entries with the list. After Clear only the copy still reaches them, so it
  // is the one that must call Free.
  NamedValueList copy = list;
  list.Clear();
  int value = 0;
  EXPECT_FALSE(list.GetInt("MODE", &value));
  EXPECT_EQ(list.Count(), 0);
  EXPECT_TRUE(copy.GetInt("MODE", &value)) << "the entries are still there for their owner";
  copy.Free();
}

}  // namespace
