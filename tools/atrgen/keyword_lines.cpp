/*
 * Splits a description into keyword records and provides the error and word-writing helpers that
 * go with them. A bad field ends the reading at once, and the records before it stay in lines.
 */
#include "atrgen/keyword_lines.h"

#include <cerrno>
#include <cstdlib>
#include <sstream>

namespace aidata {

bool LineError(const KeywordLine& line, const std::string& what, std::string* error) {
  *error = "line " + std::to_string(line.number) + ": " + what;
  return false;
}

bool ReadKeywordLines(const std::string& text, std::vector<KeywordLine>* lines, std::string* error) {
  lines->clear();
  std::istringstream input(text);
  std::string raw;
  int number = 0;
  while (std::getline(input, raw)) {
    ++number;
    std::istringstream words(raw.substr(0, raw.find('#')));
    KeywordLine line;
    line.number = number;
    // Blank and comment-only lines give no record but still count in the line number.
    if (!(words >> line.keyword)) continue;
    std::string token;
    while (words >> token) {
      if (token == "*") {
        line.fields.push_back(kAnyField);
        continue;
      }
      char* stop = nullptr;
      // strtoll sets errno only on failure, so an old value must be cleared.
      errno = 0;
      // Base 0 also takes prefixes: 0x10 is 16 and 010 is 8.
      const long long value = std::strtoll(token.c_str(), &stop, 0);
      if (errno != 0 || *stop != '\0' || value < INT32_MIN || value > INT32_MAX)
        return LineError(line, "\"" + token + "\" is not a 32-bit integer", error);
      line.fields.push_back(value);
    }
    lines->push_back(std::move(line));
  }
  return true;
}

void PutWord(std::vector<uint8_t>* bytes, int32_t word) {
  const uint32_t bits = static_cast<uint32_t>(word);
  for (int shift = 0; shift < 32; shift += 8) bytes->push_back(static_cast<uint8_t>(bits >> shift));
}

}  // namespace aidata
