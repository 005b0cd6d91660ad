/*
 * Reads line-based text sources into numbered word lists, and gives their parsers a strict number
 * reader and a message format that points back to the line.
 */
#include "text_source.h"

#include <cstdlib>
#include <sstream>

#include "checked_file.h"

namespace tools {

bool readSource(const std::filesystem::path& path, std::vector<SourceLine>& lines, std::string& error) {
  std::string whole;
  if (!readFile(path, &whole, &error)) return false;
  std::istringstream in(whole);
  std::string text;
  // Skipped lines are counted too, so numbers match the file. Results are appended to lines, and
  // each has at least one word.
  for (int number = 1; std::getline(in, text); ++number) {
    if (!text.empty() && text.back() == '\r') text.pop_back();
    std::istringstream split(text);
    std::vector<std::string> words;
    for (std::string word; split >> word;) words.push_back(word);
    if (words.empty() || words[0][0] == '#') continue;
    lines.push_back({number, words, text});
  }
  return true;
}

bool parseNumber(const std::string& word, long& value) {
  // An empty word would otherwise pass the end test below as 0.
  if (word.empty()) return false;
  // Base 10 unless "0x" follows the sign: a leading zero does not mean octal.
  size_t sign = (word[0] == '-' || word[0] == '+') ? 1 : 0;
  bool hex = word.size() > sign + 1 && word[sign] == '0' && (word[sign + 1] == 'x' || word[sign + 1] == 'X');
  char* end = nullptr;
  value = std::strtol(word.c_str(), &end, hex ? 16 : 10);
  // The whole word must be used: "12a" fails, though value is already 12.
  return *end == '\0';
}

std::string where(const std::filesystem::path& path, const SourceLine& line, const std::string& message) {
  return path.string() + ":" + std::to_string(line.number) + ": " + message;
}

}  // namespace tools
