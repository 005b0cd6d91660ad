/*
 * Parses a comma-separated list of timed commands and posts each one to the in-game menus when its
 * step of play has come. Starting stops the previous run, parses into commands, clears the posted
 * flags and registers postTask, which passes the director's step count to GMPostScriptedCommands.
 * The commands and posted arrays share one index, and commandCount bounds both.
 */
#include "cmn/feng_support/scripted_commands.h"

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "cmn/ai/director/director.h"
#include "cmn/feng_support/ingame_menus.h"
#include "host/system/system.h"
#include "platform/runtime/print.h"
#include "platform/runtime/synctask.h"

namespace {

constexpr int kEveryRun = -1;

ScriptedCommand commands[GM_SCRIPTED_COMMANDS];
bool posted[GM_SCRIPTED_COMMANDS];
int commandCount = 0;

// One number of an entry; false when the text there is not one ending in end or ':'.
bool readNumber(const char** cursor, const char* end, long minimum, long maximum, long* value) {
  char* stop = nullptr;
  errno = 0;
  // Base 0 also takes hexadecimal and octal, so 0x10 is 16 and 010 is 8. The text is not cut at
  // the entry's end; strtol stops by itself at the comma.
  long number = std::strtol(*cursor, &stop, 0);
  if (stop == *cursor || errno || number < minimum || number > maximum) return false;
  if (stop != end && *stop != ':') return false;
  *value = number;
  *cursor = stop == end ? end : stop + 1;
  return true;
}

// "120:7:1:5" reads as frame 120, kind 7, team 1, value 5. Frame and kind are required; the kind's
// payload size then decides whether a value must be there.
bool parseEntry(const char* text, const char* end, ScriptedCommand* command) {
  long frame, kind, team = 0, value = 0;
  const char* cursor = text;
  if (!readNumber(&cursor, end, 0, INT_MAX, &frame) || cursor == end) return false;
  if (!readNumber(&cursor, end, 0, 255, &kind)) return false;
  if (cursor != end && !readNumber(&cursor, end, 0, 1, &team)) return false;
  bool hasValue = cursor != end;
  if (hasValue && !readNumber(&cursor, end, INT32_MIN, UINT32_MAX, &value)) return false;
  if (cursor != end || CHUNK_payloadsize(static_cast<int>(kind)) > 4) return false;
  if (CHUNK_payloadsize(static_cast<int>(kind)) > 0 && !hasValue) return false;
  *command = {static_cast<int>(frame), static_cast<int>(kind), static_cast<int>(team), hasValue,
              static_cast<int32_t>(static_cast<uint32_t>(value))};
  return true;
}

int postTask(int, int) {
  GMPostScriptedCommands(DIR_PlayStepCount());
  return 0;
}

}  // namespace

// The text must not be null. An empty text gives 0 and one trailing comma is accepted, but an
// empty entry between commas is refused. On failure, entries already parsed remain in out.
int GMParseScriptedCommands(const char* text, ScriptedCommand* out, int capacity) {
  int count = 0;
  const char* entry = text;
  while (*entry) {
    const char* end = entry;
    while (*end && *end != ',') ++end;
    if (count == capacity || !parseEntry(entry, end, &out[count])) {
      PRINT_print(PRINT_ALERT, "GMParseScriptedCommands - entry %d of \"%s\" refused\n", count + 1, text);
      return -1;
    }
    ++count;
    entry = *end ? end + 1 : end;
  }
  return count;
}

bool GMStartScriptedCommands(const char* text) {
  GMStopScriptedCommands();
  int count = GMParseScriptedCommands(text, commands, GM_SCRIPTED_COMMANDS);
  // An empty list counts as success but registers no task.
  if (count <= 0) return count == 0;
  commandCount = count;
  for (bool& done : posted) done = false;
  SYNCTASK_add(postTask, kEveryRun, 0);
  return true;
}

void GMStartScriptedCommands() {
  static const char* const setting = host::environment("GELVARO_MATCH_COMMANDS");
  if (setting) GMStartScriptedCommands(setting);
}

void GMStopScriptedCommands() {
  SYNCTASK_remove(postTask);
  commandCount = 0;
}

int GMPostScriptedCommands(int frame) {
  int count = 0;
  for (int i = 0; i < commandCount; ++i) {
    const ScriptedCommand& command = commands[i];
    if (posted[i] || command.frame > frame) continue;
    // Marked before posting, so a command that GMPostMenuAction turns down is not tried again; it
    // is only left out of the count.
    posted[i] = true;
    const uint32_t value = static_cast<uint32_t>(command.value);
    // Lowest byte first: a value of 258 becomes 2, 1, 0, 0.
    const uint8_t payload[4] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                                static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
    PRINT_print(PRINT_INPUT, "GMPostScriptedCommands - frame %d: command %d of team %d, value %d\n", frame,
                command.kind, command.team, command.value);
    if (GMPostMenuAction(command.team, command.kind, payload, command.hasValue ? 4 : 0)) ++count;
  }
  return count;
}
