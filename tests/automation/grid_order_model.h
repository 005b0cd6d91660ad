#pragma once
// A model of the grid columns' orders, written from the comparators' rules:
// each gives the sign of a before b; columns without a comparator sort as
// numbers when both texts are numbers (a percent sign may follow), else as text without regard to case.
// Position words are the test word tables' ("w143" ...).

#include <cctype>
#include <cstdlib>
#include <string>
#include <vector>

namespace automation_test {

inline double heightInches(const std::string& text) {
  const size_t mark = text.find('\'');
  if (mark == std::string::npos) return -1;
  return std::atoi(text.c_str()) * 12 + std::atoi(text.c_str() + mark + 1);
}
inline int positionRank(const std::string& text) {
  const std::vector<std::string> ranks = {"w148", "w144", "w145", "w143"};  // defence, left, right, centre
  for (size_t n = 0; n < ranks.size(); ++n)
    if (text == ranks[n]) return static_cast<int>(n) + 1;
  return 0;
}
inline std::string lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}
inline bool isNumber(std::string text, double* value) {
  if (!text.empty() && text.back() == '%') text.pop_back();  // percentages count as numbers
  char* end = nullptr;
  *value = std::strtod(text.c_str(), &end);
  return !text.empty() && end && *end == '\0';
}
// Negative, zero or positive as a comes before, with or after b.
enum class Rule { kText, kLastWord, kPosition, kHeight, kLeadingNumber, kNumber };
inline int modelOrder(Rule rule, const std::string& a, const std::string& b) {
  auto sign = [](double d) { return d < 0 ? -1 : d > 0 ? 1 : 0; };
  switch (rule) {
    case Rule::kLastWord: {
      const std::string x = lower(a.substr(a.rfind(' ') == std::string::npos ? 0 : a.rfind(' ')));
      const std::string y = lower(b.substr(b.rfind(' ') == std::string::npos ? 0 : b.rfind(' ')));
      return x.compare(y) < 0 ? -1 : x.compare(y) > 0 ? 1 : 0;
    }
    case Rule::kPosition: return sign(positionRank(a) - positionRank(b));
    case Rule::kHeight: return sign(heightInches(a) - heightInches(b));
    case Rule::kLeadingNumber:
    case Rule::kNumber: return sign(std::atoi(a.c_str()) - std::atoi(b.c_str()));
    case Rule::kText: {
      double x = 0, y = 0;
      if (isNumber(a, &x) && isNumber(b, &y)) return sign(x - y);
      const int order = lower(a).compare(lower(b));
      return order < 0 ? -1 : order > 0 ? 1 : 0;
    }
  }
  return 0;
}

}  // namespace automation_test

using automation_test::modelOrder;
using automation_test::Rule;
