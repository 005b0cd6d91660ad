#pragma once
// Word sources of the word file: inside an archive folder, "NAME.LANG.words"
// becomes the packed keyed member "NAME.LANG" (word_table.h). A source holds
// one word a line, "KEY<TAB>text", in word order, UTF-8 text limited to the
// game's 8-bit characters (Latin-1); blank lines and lines starting with '#'
// are skipped. The English source "NAME.eng.words" fixes the words and their
// order; a line "@N" there makes the next word number N, and the words it
// skips are empty, keyed "WORD_<number>". Another language's source lists the
// words it translates, by key, and every word it leaves out keeps its English
// text.

#include <filesystem>
#include <string>
#include <vector>

#include "platform/files/bigfile.h"
#include "word_table.h"

namespace tools {

bool isWordSource(const std::string& memberName);
// The words of a source; false (with a message) when it cannot be read, a
// line has no tab or no key, a key repeats, a text is not Latin-1, or a
// number line is found where numbered is false, is not a number above the
// words before it, or passes kMaxWordNumber.
constexpr size_t kMaxWordNumber = 65535;
bool readWordSource(const std::filesystem::path& path, std::vector<Word>& words, std::string& error,
                    bool numbered);
// Replaces every word source among the members of folder by its built member.
bool buildWordMembers(const std::filesystem::path& folder, std::vector<BigfMember>& members, std::string& error);

}  // namespace tools
