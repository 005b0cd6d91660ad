#pragma once
// The token reader of sndgen's texts: blank-separated words, '#' comments to
// the end of the line, numbers decimal or 0x-hexadecimal, errors naming the line.

#include <cstdint>
#include <string>

namespace sndgen {

class Tokens {
 public:
  explicit Tokens(const std::string& text) : text_(text) {}
  bool Next(std::string* word);
  bool Peek(std::string* word);
  // A number within [low, high]; false with a message otherwise.
  bool Number(int64_t* out, int64_t low, int64_t high, std::string* error);
  bool Real(double* out, std::string* error);
  // Sets the message "line N: what" and returns false.
  bool Fail(const std::string& what, std::string* error) const;
  int Line() const { return line_; }

 private:
  void skipBlanks();

  const std::string& text_;
  size_t at_ = 0;
  int line_ = 1;
};

}  // namespace sndgen
