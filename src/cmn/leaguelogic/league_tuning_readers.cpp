#include "cmn/leaguelogic/league_tuning_readers.h"

#include <algorithm>
#include <cstring>

#include "cmn/db_/db_defaults.h"
#include "cmn/leaguelogic/league_tuning_tables.h"
#include "platform/text/parser.h"

namespace {

constexpr const char* TRADING_FILE = "tuneTrading.txt";
constexpr int32_t CHANCE_LOWEST = 1, CHANCE_HIGHEST = 100;

bool sameKey(const char* a, const char* b) {
  for (; *a && *b; ++a, ++b)
    if ((*a | 0x20) != (*b | 0x20)) return false;
  return *a == *b;
}

// One integer into value; a key without a value keeps it.
void readOne(Parser& parser, int32_t* value) {
  if (parser.ArgCount() < 1) {
    parser.Error("LeagueTuning - a value is missing %s", parser.Where());
    return;
  }
  *value = parser.NextInt();
}

// The key's values from the first slot on; values past the table are dropped.
void readArray(Parser& parser, int32_t* values, int size) {
  const int count = parser.ArgCount();
  for (int i = 0; i < std::min(count, size); ++i) values[i] = parser.NextInt();
  if (count > size) parser.Error("LeagueTuning - %d values past the table's %d dropped %s", count - size, size, parser.Where());
}

void readTrading(Parser& parser) {
  LeagueTradingTuning& t = LeagueTuning_Trading();
  char roundKey[] = "Round1:";
  while (const char* key = parser.NextCommand()) {
    if (sameKey(key, "DraftPickChances:")) {
      readOne(parser, &t.draftPickChances);
      // The chance divides 100 and the result is a modulus: it must stay in 1..100.
      const int32_t kept = std::clamp(t.draftPickChances, CHANCE_LOWEST, CHANCE_HIGHEST);
      if (kept != t.draftPickChances)
        parser.Error("LeagueTuning_LoadTrading - DraftPickChances %d kept to %d %s", int(t.draftPickChances),
                     int(kept), parser.Where());
      t.draftPickChances = kept;
    } else if (sameKey(key, "OfferInfluence:")) {
      readOne(parser, &t.offerInfluence);
    } else if (sameKey(key, "minimumGames:")) {
      readOne(parser, &t.minimumGames);
    } else if (sameKey(key, "BestValue:")) {
      readOne(parser, &t.bestValue);
    } else {
      for (int round = 0; round < LEAGUE_PICK_ROUNDS; ++round) {
        roundKey[5] = char('1' + round);
        if (sameKey(key, roundKey)) readArray(parser, t.roundTable[round], LEAGUE_PICK_POSITIONS);
      }
    }
  }
}

}  // namespace

void LeagueTuning_LoadTrading() {
  Parser parser(DB_TUNING_ARCHIVE, TRADING_FILE, 1, 1);
  readTrading(parser);
}

void LeagueTuning_LoadTradingText(std::string_view text) {
  Parser parser(TRADING_FILE, text);
  readTrading(parser);
}
