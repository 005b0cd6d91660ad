/*
 * Checks a store of typed values under keys, and the text form it is written to and read from. One
 * test sends each type through format and parse and back; the others feed broken lines, misplaced
 * lines and names over the limits, and look at what is reported or refused. Parsing goes on after
 * a bad line and adds a problem to the caller's list.
 */
#include "host/files/registry.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using host::RegistryStore;
using host::RegistryValue;

RegistryValue binary(std::vector<uint8_t> bytes) {
  RegistryValue value;
  value.type = RegistryValue::Type::Binary;
  value.bytes = std::move(bytes);
  return value;
}

TEST(RegistryStore, EveryTypeRoundTrips) {
  RegistryStore store;
  RegistryValue number;
  number.type = RegistryValue::Type::Dword;
  // The top bit is set, so a reader that went through a signed 32-bit number would not bring it
  // back.
  number.number = 0xFFFFFFFB;
  RegistryValue text;
  text.text = std::string("a \"quoted\" \\path\\ with\nline\tand \x01", 32);
  ASSERT_TRUE(store.set("SOFTWARE\\Key", "Number", number));
  ASSERT_TRUE(store.set("SOFTWARE\\Key", "Text", text));
  ASSERT_TRUE(store.set("SOFTWARE\\Key\\Sub", "Blob", binary({0, 1, 0xAB, 0xFF})));
  ASSERT_TRUE(store.set("SOFTWARE\\Key\\Sub", "Empty", binary({})));
  std::vector<std::string> problems;
  RegistryStore again;
  again.parse(store.format(), &problems);
  EXPECT_TRUE(problems.empty());
  // Both the key and the name are asked for in another case than they were stored in, and must
  // still be found.
  EXPECT_EQ(again.find("software\\KEY", "number")->number, 0xFFFFFFFBu);
  EXPECT_EQ(again.find("SOFTWARE\\Key", "Text")->text, text.text);
  EXPECT_EQ(again.find("SOFTWARE\\Key\\Sub", "Blob")->bytes, (std::vector<uint8_t>{0, 1, 0xAB, 0xFF}));
  EXPECT_TRUE(again.find("SOFTWARE\\Key\\Sub", "Empty")->bytes.empty());
  // Writing the parsed store again gives the same text, so loading and saving does not alter the
  // file.
  EXPECT_EQ(again.format(), store.format());
}

TEST(RegistryStore, UnreadableLinesArePassedOver) {
  struct Row {
    const char* line;
    bool kept;
  };
  // A dword needs exactly eight hex digits, and hex bytes are two-digit pairs with a comma between
  // them and none at the end. The last row is well formed but lacks its newline, and is taken as a
  // line cut short.
  const Row rows[] = {
      {"\"Good\"=dword:0000002a\n", true},
      {"\"Short\"=dword:2a\n", false},
      {"\"Long\"=dword:0000002a0\n", false},
      {"\"Word\"=dword:0000002g\n", false},
      {"\"Text\"=\"open\n", false},
      {"\"Text\"=\"bad \\q escape\"\n", false},
      {"\"Text\"=\"tail\" extra\n", false},
      {"\"Hex\"=hex:01,0\n", false},
      {"\"Hex\"=hex:01,\n", false},
      {"\"Hex\"=hex:0102\n", false},
      {"NoQuotes=dword:00000001\n", false},
      {"\"Cut\"=dword:00000001", false},
  };
  // A new store and list for each row, so that one row's problem cannot count for the next. The
  // [K] line gives the value a key to belong to.
  for (const Row& row : rows) {
    RegistryStore store;
    std::vector<std::string> problems;
    store.parse(std::string("[K]\n") + row.line, &problems);
    EXPECT_EQ(problems.empty(), row.kept) << row.line;
  }
  RegistryStore store;
  std::vector<std::string> problems;
  store.parse("\"Orphan\"=dword:00000001\n[Unclosed\n\"V\"=dword:00000001\n", &problems);
  // One problem for each line: a value before any key, a header with no closing bracket, and a
  // value after that header, which opened no key.
  EXPECT_EQ(problems.size(), 3u);
  EXPECT_FALSE(store.hasKey("Unclosed"));
}

TEST(RegistryStore, NamesPastTheLimitsAreRefused) {
  RegistryStore store;
  RegistryValue value;
  // One character over the limit is refused for the key and for the value name alike. So are a key
  // with a line break, which would split its header line in the text form, and an empty key.
  EXPECT_FALSE(store.set(std::string(host::REGISTRY_NAME_MAX + 1, 'k'), "v", value));
  EXPECT_FALSE(store.set("k", std::string(host::REGISTRY_NAME_MAX + 1, 'v'), value));
  EXPECT_FALSE(store.set("bad\nkey", "v", value));
  EXPECT_FALSE(store.set("", "v", value));
  std::vector<std::string> problems;
  // The same limit holds for a key that is read from text.
  store.parse("[" + std::string(host::REGISTRY_NAME_MAX + 1, 'k') + "]\n", &problems);
  EXPECT_EQ(problems.size(), 1u);
}

}  // namespace
