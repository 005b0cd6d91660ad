#include "text_source.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace tools {

bool readSource(const std::filesystem::path& path, std::vector<SourceLine>& lines, std::string& error) {
  std::ifstream in(path);
  if (!in) {
    error = path.string() + ": cannot be read";
    return false;
  }
  std::string text;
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
  if (word.empty()) return false;
  char* end = nullptr;
  value = std::strtol(word.c_str(), &end, 0);
  return *end == '\0';
}

std::string where(const std::filesystem::path& path, const SourceLine& line, const std::string& message) {
  return path.string() + ":" + std::to_string(line.number) + ": " + message;
}

}  // namespace tools
