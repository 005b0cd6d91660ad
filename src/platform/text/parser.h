#pragma once
// The text command parser: reads a tuning or settings text as commands (words
// ending in a colon, upper-cased) each followed by its arguments (the words up
// to the next command), kept in file order. Readers walk the commands forward
// and take the arguments one at a time as text, integer, short or float.
//
// Words are split at blanks, tabs, line ends, "=" and ","; double quotes keep
// separators inside a word ("" inside quotes is one quote character); "//"
// starts a comment to the end of the line. A text whose first word is not a
// command, or with an unclosed quote, yields no commands.

#include <cstdint>
#include <string_view>

class Parser {
 public:
  // The longest name and argument text kept; longer words are cut.
  static constexpr int kTextChars = 255;
  // The longest word the splitter collects before it cuts.
  static constexpr int kTokenChars = 1023;

  // Loads the member fileName of the archive through the file locations and
  // splits it; a file that cannot be loaded gives a parser without commands.
  Parser(const char* archive, const char* fileName, int unused1, int unused2);
  // Splits text given in memory; fileName is kept for messages.
  Parser(const char* fileName, std::string_view text);
  ~Parser();
  Parser(const Parser&) = delete;
  Parser& operator=(const Parser&) = delete;

  // The next command in file order (only those named name, compared without
  // regard to case, when name is given); null past the last one.
  const char* NextCommand(const char* name = nullptr);
  int ArgCount() const;
  // The next argument's text; "" with a report when none is left.
  const char* NextString();
  // The next argument's text, or null without a report.
  const char* TryNextString();
  // "0x1F" as hexadecimal, "-12" and "12abc" as decimal; anything else 0 with a report.
  int NextInt();
  // NextInt's low 16 bits; a value outside -32768..65535 is reported.
  int16_t NextShort();
  // The next argument as a float; 0 for a text that is no number.
  float NextFloat();
  // "at line N in FILE\n" while a command is selected, else "in FILE\n"; one
  // static buffer that the next call overwrites.
  const char* Where() const;
  // Formats a report (cut to 1,024 bytes) and prints it on the general channel.
  void Error(const char* format, ...) const __attribute__((format(printf, 2, 3)));

  // The number of commands read, the end marker not counted.
  int32_t CommandCount() const { return commandCount; }

 private:
  struct Argument {
    Argument* next;
    Argument* previous;
    char text[kTextChars + 1];
  };
  struct Command {
    Command* newer;
    Command* older;
    char name[kTextChars + 1];
    int32_t line;
    Argument* first;
    Argument* last;
    int32_t argCount;
  };

  void Split(std::string_view text);
  void EndToken(const char* token, bool isCommand, int32_t line);
  Command* AppendCommand(const char* name, int32_t line);
  void Reject(const char* what);

  char fileName[kTextChars + 1] = "";
  int32_t commandCount = 0;
  Command* oldest = nullptr;
  Command* newest = nullptr;
  bool complete = false;  // the end marker was appended
  bool selected = false;
  Command* current = nullptr;
  Argument* cursor = nullptr;
};
