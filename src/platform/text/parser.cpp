/*
 * Splits a whole text into a linked list of commands with their arguments when the parser is
 * constructed, then lets a reader walk that list forward. Split copies each word into its own node
 * and finally appends a marker command that ends the walk. NextCommand selects a command and sets
 * the cursor that the argument readers advance, so it has to be called before them. If splitting
 * fails, no marker is appended and the walk yields nothing.
 */
#include "platform/text/parser.h"

#include <cctype>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/files/fileloc.h"
#include "platform/memory/heap.h"
#include "platform/runtime/print.h"
#include "platform/text/str.h"

namespace {

constexpr const char* END_MARKER = "NOT_USED";
constexpr uint32_t TEXT_FLAGS = 0x500;

bool sameName(const char* a, const char* b) {
  for (; *a && *b; ++a, ++b)
    if (std::toupper(static_cast<unsigned char>(*a)) != std::toupper(static_cast<unsigned char>(*b))) return false;
  // Equal only when both names end together, so a prefix does not match.
  return *a == *b;
}

bool isSeparator(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '=' || c == ','; }

}  // namespace

Parser::Parser(const char* archive, const char* name, int, int) {
  // Copied before the load because the failure report prints fileName.
  STR_copy(fileName, sizeof fileName, name);
  char* text = FILELOC_loadtext(name, archive, TEXT_FLAGS);
  if (!text) {
    Error("Parser - unable to load %s\n", fileName);
    return;
  }
  Split(text);
  // The nodes hold copies of the words, so the loaded text is no longer needed.
  MEM_free(text);
}

Parser::Parser(const char* name, std::string_view text) {
  STR_copy(fileName, sizeof fileName, name);
  Split(text);
}

Parser::~Parser() {
  while (oldest) {
    Command* command = oldest;
    oldest = command->newer;
    while (command->first) {
      Argument* argument = command->first;
      command->first = argument->next;
      delete argument;
    }
    delete command;
  }
}

Parser::Command* Parser::AppendCommand(const char* name, int32_t line) {
  Command* command = new Command{};
  // The name keeps its closing colon, so a name given to NextCommand needs one too.
  STR_copy(command->name, sizeof command->name, name);
  command->line = line;
  command->older = newest;
  if (newest)
    newest->newer = command;
  else
    oldest = command;
  newest = command;
  // Arguments that follow are attached to this command.
  current = command;
  return command;
}

void Parser::Reject(const char* what) {
  // The pass stops here: no end marker, so the walk finds no command at all.
  Error("Parser - %s %s", what, Where());
}

void Parser::Split(std::string_view text) {
  char token[kTokenChars + 1];
  int length = 0;
  bool inToken = false, inQuotes = false, inComment = false, endsColon = false;
  char previous = 0;
  int32_t line = 1;

  // Ends the open token; false when the text is rejected.
  auto endToken = [&]() -> bool {
    // add stops at kTokenChars characters, which leaves room for this terminator.
    token[length] = 0;
    inToken = false;
    const bool isCommand = endsColon;
    endsColon = false;
    length = 0;
    if (isCommand) {
      for (char* c = token; *c; ++c) *c = char(std::toupper(static_cast<unsigned char>(*c)));
      AppendCommand(token, line);
      ++commandCount;
      return true;
    }
    if (!current) {
      Reject("No command");
      return false;
    }
    Argument* argument = new Argument{};
    STR_copy(argument->text, sizeof argument->text, token);
    argument->previous = current->last;
    if (current->last)
      current->last->next = argument;
    else
      current->first = argument;
    current->last = argument;
    ++current->argCount;
    return true;
  };
  auto add = [&](char c) {
    if (!inToken) {
      inToken = true;
      length = 0;
      endsColon = false;
    }
    if (length >= kTokenChars) return;  // longer words are cut
    token[length++] = c;
    // Only a colon outside quotes can end a command word, so a quoted colon stays part of an
    // argument.
    endsColon = c == ':' && !inQuotes;
  };

  size_t at = 0;
  for (;;) {
    char c = at < text.size() ? text[at] : 0;
    // A carriage return is skipped, so a CR LF pair counts as one line end.
    if (c == '\r') c = ++at < text.size() ? text[at] : 0;
    const bool last = c == 0;
    // The end of the text acts as a line end, which closes a last word that has no separator after
    // it. A zero byte inside the text ends it too.
    if (last) c = '\n';
    const char next = at + 1 < text.size() ? text[at + 1] : 0;

    if (c == '\n') {
      if (inQuotes) {
        Reject("Unterminated quotes");
        return;
      }
      ++line;
      inComment = false;
    }
    if (c != '\n' && inComment) {
      // ignored to the end of the line
    } else if (c == '"') {
      if (inQuotes && next == '"') {
        add('"');
        ++at;
      } else {
        inQuotes = !inQuotes;
        // Two quotes in a row: an empty argument.
        if (previous == '"' && current && !inToken) {
          inToken = true;
          length = 0;
          endsColon = false;
          if (!endToken()) return;
        }
      }
    } else if (c == '/' && !inQuotes && previous == '/') {
      // The first slash was already collected as part of the word and is taken back. For "a//b"
      // the word "a" stays open until the line ends.
      if (inToken && length > 0) --length;
      if (inToken && length == 0) inToken = false;
      if (inToken) endsColon = length > 0 && token[length - 1] == ':';
      inComment = true;
    } else if (!inToken) {
      if (!isSeparator(c)) add(c);
    } else if (inQuotes) {
      add(c);
    } else if (isSeparator(c)) {
      if (!endToken()) return;
    } else if (endsColon) {
      // A word directly after the colon starts a new token: "Speed:5" gives the command "SPEED:"
      // and the argument "5".
      if (!endToken()) return;
      add(c);
    } else {
      add(c);
    }
    previous = c;
    if (last) break;
    ++at;
  }
  AppendCommand(END_MARKER, 0);
  // Appending the marker made it current; clearing that lets the first NextCommand start at the
  // oldest command.
  current = nullptr;
  complete = true;
}

const char* Parser::NextCommand(const char* name) {
  selected = false;
  // A search that finds nothing stops on the marker, so later calls return null as well. The walk
  // cannot be restarted.
  if (!complete || (current && current == newest)) return nullptr;
  Command* command = current ? current->newer : oldest;
  while (command != newest && name && !sameName(command->name, name)) command = command->newer;
  current = command;
  if (command == newest) return nullptr;
  selected = true;
  cursor = command->first;
  return command->name;
}

// The command's total, not reduced as arguments are read.
int Parser::ArgCount() const { return selected && current ? current->argCount : 0; }

const char* Parser::TryNextString() {
  if (!selected || !cursor) return nullptr;
  // Points into the argument's node, so it is valid as long as the parser lives.
  const char* text = cursor->text;
  cursor = cursor->next;
  return text;
}

const char* Parser::NextString() {
  const char* text = TryNextString();
  if (text) return text;
  Error("Not enough arguments %s", Where());
  return "";
}

int Parser::NextInt() {
  const char* text = NextString();
  if (text[0] == '0' && text[1] == 'x') {
    unsigned value = 0;
    // Bits are kept as they are: "0xFFFFFFFF" gives -1.
    if (std::sscanf(text + 2, "%X", &value) != 1) value = 0;
    return int(value);
  }
  if (std::isdigit(static_cast<unsigned char>(text[0])) || text[0] == '-') {
    const long value = std::strtol(text, nullptr, 10);
    if (value > INT32_MAX) return INT32_MAX;
    if (value < INT32_MIN) return INT32_MIN;
    return int(value);
  }
  Error("Expected a number but found %s %s\n", text, Where());
  return 0;
}

int16_t Parser::NextShort() {
  const int value = NextInt();
  if (value < -32768 || value > 65535) Error("Parameter %d wouldn't fit into short %s\n", value, Where());
  // Values up to 65535 are accepted as unsigned bit patterns: 65535 returns -1. A reported value
  // is still cut, so 70000 returns 4464.
  return int16_t(uint16_t(uint32_t(value) & 0xFFFF));
}

float Parser::NextFloat() {
  float value = 0;
  if (std::sscanf(NextString(), "%f", &value) != 1) value = 0;
  return value;
}

const char* Parser::Where() const {
  static char where[kTextChars + 64];
  if (selected && current)
    std::snprintf(where, sizeof(where), "at line %d in %s\n", current->line, fileName);
  else
    std::snprintf(where, sizeof(where), "in %s\n", fileName);
  return where;
}

void Parser::Error(const char* format, ...) const {
  char text[1024];
  va_list arguments;
  va_start(arguments, format);
  std::vsnprintf(text, sizeof(text), format, arguments);
  va_end(arguments);
  // Printed through "%s" so that a percent sign in the finished text is not read as a format.
  PRINT_print(PRINT_GENERAL, "%s", text);
}
