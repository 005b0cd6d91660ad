#pragma once
// The line reader of the match AI's data descriptions: one record a line, a
// keyword and whole numbers ('#' starts a comment to the line's end). A field
// may be "*" where the caller allows it (each record kind says which).

#include <cstdint>
#include <string>
#include <vector>

namespace aidata {

constexpr int64_t kAnyField = INT64_MIN;  // a "*" field

struct KeywordLine {
  int number = 0;  // 1-based line number, for messages
  std::string keyword;
  std::vector<int64_t> fields;
};

// The records of text; false with "line N: ..." in error on a field that is
// not a 32-bit integer (or "*").
bool ReadKeywordLines(const std::string& text, std::vector<KeywordLine>* lines, std::string* error);

// "line N: what" in error; always false.
bool LineError(const KeywordLine& line, const std::string& what, std::string* error);

// Appends a little-endian 32-bit word.
void PutWord(std::vector<uint8_t>* bytes, int32_t word);

}  // namespace aidata
