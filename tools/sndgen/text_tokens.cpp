/*
 * Splits a text into words and numbers while counting lines for the error messages. The reading
 * methods go through Next, which first skips blanks and comments. The text is held by reference
 * and must outlive the reader.
 */
#include "sndgen/text_tokens.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>

namespace sndgen {

void Tokens::skipBlanks() {
  while (at_ < text_.size()) {
    const char c = text_[at_];
    // The newline itself is left for the branch below, which counts it.
    if (c == '#') {
      while (at_ < text_.size() && text_[at_] != '\n') ++at_;
    } else if (std::isspace(static_cast<unsigned char>(c))) {
      if (c == '\n') ++line_;
      ++at_;
    } else {
      return;
    }
  }
}

bool Tokens::Next(std::string* word) {
  skipBlanks();
  if (at_ >= text_.size()) return false;
  const size_t start = at_;
  while (at_ < text_.size() && !std::isspace(static_cast<unsigned char>(text_[at_])) && text_[at_] != '#') ++at_;
  *word = text_.substr(start, at_ - start);
  return true;
}

bool Tokens::Peek(std::string* word) {
  // The line is restored with the position, so an error raised after a peek does not name a later
  // line.
  const size_t at = at_;
  const int line = line_;
  const bool found = Next(word);
  at_ = at;
  line_ = line;
  return found;
}

bool Tokens::Number(int64_t* out, int64_t low, int64_t high, std::string* error) {
  std::string word;
  if (!Next(&word)) return Fail("a number is missing", error);
  // strtoll reports overflow only through errno, which it never clears. Base 0 accepts 0x, and
  // also takes a leading 0 as octal: 010 is 8.
  errno = 0;
  char* end = nullptr;
  const long long value = std::strtoll(word.c_str(), &end, 0);
  if (errno || end == word.c_str() || *end || value < low || value > high)
    return Fail("\"" + word + "\" is not a number in " + std::to_string(low) + ".." + std::to_string(high), error);
  *out = value;
  return true;
}

bool Tokens::Real(double* out, std::string* error) {
  std::string word;
  if (!Next(&word)) return Fail("a number is missing", error);
  char* end = nullptr;
  const double value = std::strtod(word.c_str(), &end);
  if (end == word.c_str() || *end || value != value) return Fail("\"" + word + "\" is not a number", error);
  *out = value;
  return true;
}

bool Tokens::Fail(const std::string& what, std::string* error) const {
  // The first message stays, so a caller may add a general one after Number has failed without
  // losing the exact cause.
  if (error && error->empty()) *error = "line " + std::to_string(line_) + ": " + what;
  return false;
}

}  // namespace sndgen
