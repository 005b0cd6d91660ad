#pragma once
// The line reader of modgen's texts: one statement a line, '#' starting a
// comment, blank lines skipped; faults name the source and line.

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <string_view>

namespace modgen {

// A whole number as the texts write it (decimal, 0x hex, leading-0 octal)
// within [low, high]; false for anything else.
inline bool ParseInteger(const std::string& text, int64_t low, int64_t high, int64_t* value) {
  if (text.empty()) return false;
  errno = 0;
  char* end = nullptr;
  const long long parsed = std::strtoll(text.c_str(), &end, 0);
  if (errno || *end || parsed < low || parsed > high) return false;
  *value = parsed;
  return true;
}

class StatementText {
 public:
  StatementText(std::string_view text, const std::string& source, std::string* error)
      : lines(std::string(text)), source(source), error(error) {}

  // The next statement's keyword, its other words left in words; false at the end.
  bool Next(std::string* keyword, std::istringstream* words) {
    std::string line;
    while (std::getline(lines, line)) {
      ++number;
      words->clear();
      words->str(line.substr(0, line.find('#')));
      if (*words >> *keyword) return true;
    }
    return false;
  }
  // False, with "source:line: message" as the error.
  bool Fail(const std::string& message) {
    return FailAt(number, message);
  }
  // The same for an earlier line.
  bool FailAt(int line, const std::string& message) {
    *error = source + ":" + std::to_string(line) + ": " + message;
    return false;
  }
  int Line() const { return number; }
  // True when the statement has no words left; otherwise a fault.
  bool End(std::istringstream& words) {
    std::string extra;
    return !(words >> extra) || Fail("unexpected " + extra);
  }

 private:
  std::istringstream lines;
  const std::string& source;
  std::string* error;
  int number = 0;
};

}  // namespace modgen
