/*
 * Reads translatable word lists and turns them into packed archive members. The English source of
 * a name is read first and fixes the number and position of each word; another language then
 * replaces texts by key, so the positions agree between languages. buildWordMembers drives this
 * for the matching members, using readWordSource for checking and the word table functions for the
 * final bytes. Members are replaced in place, so those before a failing one are already converted.
 */
#include "word_source.h"

#include <cctype>
#include <map>
#include <set>
#include <sstream>

#include "checked_file.h"

namespace tools {

namespace {

constexpr const char* kExtension = ".words";
constexpr const char* kEnglish = "eng";

bool endsWith(const std::string& text, const std::string& end) {
  // The strict comparison asks for something before the ending, so a bare ".words" does not match.
  return text.size() > end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// UTF-8 to Latin-1; false for a malformed sequence or a character above 255.
bool toLatin1(const std::string& utf8, std::string& out) {
  out.clear();
  for (size_t i = 0; i < utf8.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(utf8[i]);
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
      continue;
    }
    if ((c & 0xE0) != 0xC0 || i + 1 >= utf8.size()) return false;
    unsigned char next = static_cast<unsigned char>(utf8[++i]);
    if ((next & 0xC0) != 0x80) return false;
    // Joins five bits of the first byte with six of the second: C3 A9 gives 3 << 6 | 0x29, which
    // is E9.
    unsigned code = (c & 0x1Fu) << 6 | (next & 0x3Fu);
    // Codes below 0x80 would be overlong forms, such as C1 81 for 0x41; C4 80 gives 256, the first
    // code too large for one byte.
    if (code < 0x80 || code > 0xFF) return false;
    out.push_back(static_cast<char>(code));
  }
  return true;
}

bool validKey(const std::string& key) {
  if (key.empty()) return false;
  for (char c : key)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') return false;
  return true;
}

// A decimal word number up to kMaxWordNumber.
bool parseWordNumber(const std::string& text, size_t& number) {
  // Five digits reach at most 99999, so the sum below cannot overflow before the limit is tested.
  if (text.empty() || text.size() > 5) return false;
  number = 0;
  for (char c : text) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    number = number * 10 + static_cast<size_t>(c - '0');
  }
  return number <= kMaxWordNumber;
}

}  // namespace

bool isWordSource(const std::string& memberName) { return endsWith(memberName, kExtension); }

bool readWordSource(const std::filesystem::path& path, std::vector<Word>& words, std::string& error,
                    bool numbered) {
  std::string whole;
  if (!readFile(path, &whole, &error)) return false;
  std::istringstream in(whole);
  words.clear();
  std::set<std::string> seen;
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    // Lets a file with CRLF line ends pass; without it the carriage return would end up in the
    // text.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    const std::string where = path.string() + ":" + std::to_string(number) + ": ";
    if (line[0] == '@') {
      if (!numbered) {
        error = where + "only the English source numbers its words";
        return false;
      }
      size_t next = 0;
      // A number equal to the present count is accepted and adds nothing.
      if (!parseWordNumber(line.substr(1), next) || next < words.size()) {
        error = where + "\"" + line + "\" is not a word number from " + std::to_string(words.size()) + " to " +
                std::to_string(kMaxWordNumber);
        return false;
      }
      // With three words read, "@5" adds WORD_3 and WORD_4, so the next key becomes word 5. The
      // made-up keys share the seen set, so a source cannot use them again for a word of its own.
      while (words.size() < next) {
        Word gap{"WORD_" + std::to_string(words.size()), ""};
        if (!seen.insert(gap.name).second) {
          error = where + "key " + gap.name + " repeats";
          return false;
        }
        words.push_back(std::move(gap));
      }
      continue;
    }
    size_t tab = line.find('\t');
    if (tab == std::string::npos) {
      error = where + "no tab between the key and the text";
      return false;
    }
    Word word;
    word.name = line.substr(0, tab);
    if (!validKey(word.name)) {
      error = where + "key \"" + word.name + "\" is not letters, digits and '_'";
      return false;
    }
    if (!seen.insert(word.name).second) {
      error = where + "key " + word.name + " repeats";
      return false;
    }
    if (!toLatin1(line.substr(tab + 1), word.text)) {
      error = where + "text is not UTF-8 of Latin-1 characters";
      return false;
    }
    words.push_back(std::move(word));
  }
  return true;
}

bool buildWordMembers(const std::filesystem::path& folder, std::vector<BigfMember>& members, std::string& error) {
  for (BigfMember& member : members) {
    if (!isWordSource(member.name)) continue;
    // "menu.ger.words" becomes "menu.ger", whose last dot parts the name from the language.
    const std::string name = member.name.substr(0, member.name.size() - std::string(kExtension).size());
    const size_t dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0) {
      error = (folder / member.name).string() + ": name is not NAME.LANG.words";
      return false;
    }
    std::vector<Word> words;
    if (!readWordSource(folder / (name.substr(0, dot) + "." + kEnglish + kExtension), words, error, true))
      return false;
    if (name.substr(dot + 1) != kEnglish) {
      std::vector<Word> translated;
      if (!readWordSource(folder / member.name, translated, error, false)) return false;
      std::map<std::string, size_t> index;
      for (size_t i = 0; i < words.size(); ++i) index[words[i].name] = i;
      for (const Word& word : translated) {
        auto found = index.find(word.name);
        if (found == index.end()) {
          error = (folder / member.name).string() + ": key " + word.name + " is not an English word";
          return false;
        }
        words[found->second].text = word.text;
      }
    }
    // The rename waits until here because member.name was still needed to find the translated
    // source.
    member.name = name;
    member.data = packWords(buildKeyedWords(words));
    if (member.data.empty()) {
      error = (folder / member.name).string() + ": cannot be packed";
      return false;
    }
  }
  return true;
}

}  // namespace tools
