#pragma once
// The story file "stories.st2" from a list of stories, its text form and the
// reverse dump. The text form, one item a line ('#' starts a comment):
//   story <id> <name>
//   state <name> [spare <n>]
//   on <key> -> <state name | end> [threshold <n>] [a <4 words>] [b <4 words>] [act <n>]
// Keys are numbers or the names of STORYGEN_KeyName; a story's states are
// numbered in file order over all stories, so a state name stands for its
// position in the whole state table.

#include <cstdint>
#include <string>
#include <vector>

struct StorySourceTrigger {
  int32_t key = 0;
  int32_t next = -1;
  int32_t threshold = 0;
  int32_t a[4] = {0, 0, 0, -1};
  int32_t b[4] = {0, 0, 0, -1};
  int32_t action = 0;
};

struct StorySourceState {
  int32_t id = 0;
  std::string name;
  int32_t spare = 0;
  std::vector<StorySourceTrigger> triggers;
};

struct StorySource {
  int32_t id = 0;
  std::string name;
  std::vector<StorySourceState> states;
};

// The file image, every field as given (names cut to 63 bytes).
std::vector<uint8_t> STORYGEN_Write(const std::vector<StorySource>& stories);
// Parses the text form; false with a message naming the line on a fault.
bool STORYGEN_Parse(const std::string& text, std::vector<StorySource>* stories, std::string* error);
// The text form of an image (bounded reads; false for a short image).
bool STORYGEN_Dump(const std::vector<uint8_t>& image, std::string* text);
// The name of a key the engine sends ("" for a number without one), and the reverse (-1 when unknown).
const char* STORYGEN_KeyName(int32_t key);
int32_t STORYGEN_KeyNumber(const std::string& name);
// The text form to the file image (mkdata's and storygen's builder).
bool STORYGEN_Build(const std::string& text, std::vector<uint8_t>* bytes, std::string* error);
