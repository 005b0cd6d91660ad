#pragma once
// The text sources of the data tools: lines of words, '#' starting a
// comment, with the rows of a pixel grid taken whole.

#include <filesystem>
#include <string>
#include <vector>

namespace tools {

struct SourceLine {
  int number;
  std::vector<std::string> words;
  std::string text;  // the line as written, without its end
};

// The lines of a file that hold anything but a comment; false (with a
// message) when it cannot be read.
bool readSource(const std::filesystem::path& path, std::vector<SourceLine>& lines, std::string& error);
// A number in decimal, or in hexadecimal with 0x; false when the word is not one.
bool parseNumber(const std::string& word, long& value);
// "file:line: message" for the messages of the tools.
std::string where(const std::filesystem::path& path, const SourceLine& line, const std::string& message);

}  // namespace tools
