/*
 * Turns a fault list into checked percentages and delays, then draws each datagram's fate and
 * delay from them. Parsing fills a local copy and hands it over after the last check, so a
 * rejected list leaves the caller's rates as they were. Next and Delay take from the same
 * generator, so the order in which they are called shapes the whole run.
 */
#include "loss_model.h"

#include <cstdlib>
#include <sstream>

namespace {

bool parseNumber(const std::string& text, int* out) {
  // At most six digits, so atoi cannot overflow an int; signs and blanks are refused.
  if (text.empty() || text.size() > 6 || text.find_first_not_of("0123456789") != std::string::npos) return false;
  *out = std::atoi(text.c_str());
  return true;
}

}  // namespace

bool LossRates_Parse(const std::string& text, LossRates* rates, std::string* error) {
  LossRates parsed;
  std::stringstream items(text);
  std::string item;
  while (std::getline(items, item, ',')) {
    const size_t equals = item.find('=');
    const std::string key = item.substr(0, equals);
    const std::string value = equals == std::string::npos ? "" : item.substr(equals + 1);
    int* rate = key == "drop" ? &parsed.drop : key == "dup" ? &parsed.duplicate : key == "reorder" ? &parsed.reorder : nullptr;
    if (rate) {
      if (!parseNumber(value, rate) || *rate > 100) {
        *error = "rate '" + item + "' is not a percentage";
        return false;
      }
    } else if (key == "delay") {
      const size_t dash = value.find('-');
      const bool ok = dash == std::string::npos
                          ? parseNumber(value, &parsed.delayMin) && parseNumber(value, &parsed.delayMax)
                          : parseNumber(value.substr(0, dash), &parsed.delayMin) &&
                                parseNumber(value.substr(dash + 1), &parsed.delayMax);
      if (!ok || parsed.delayMin > parsed.delayMax || parsed.delayMax > 10000) {
        *error = "delay '" + value + "' is not a range of 0-10000 milliseconds";
        return false;
      }
    } else {
      *error = "unknown fault '" + key + "'";
      return false;
    }
  }
  if (parsed.drop + parsed.duplicate + parsed.reorder > 100) {
    *error = "the rates add up past 100";
    return false;
  }
  *rates = parsed;
  return true;
}

LossModel::Action LossModel::Next(bool holding) {
  // One roll of 0-99 is split into neighbouring bands: with drop=5,dup=1,reorder=2 a roll of 0-4
  // drops, 5 duplicates, 6-7 holds and 8-99 delivers. While a datagram is held, 6-7 delivers too.
  const int roll = static_cast<int>(random() % 100);
  if (roll < rates.drop) return DROP;
  if (roll < rates.drop + rates.duplicate) return DUPLICATE;
  if (roll < rates.drop + rates.duplicate + rates.reorder && !holding) return HOLD;
  return DELIVER;
}

int LossModel::Delay() {
  if (rates.delayMax <= rates.delayMin) return rates.delayMin;
  // The + 1 makes the upper end reachable: 0-40 draws modulo 41.
  return rates.delayMin + static_cast<int>(random() % static_cast<unsigned>(rates.delayMax - rates.delayMin + 1));
}
