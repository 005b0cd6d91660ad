/*
 * Sends formatted text from numbered channels to the output devices that are switched on. The
 * public calls, apart from PRINT_reset and PRINT_seterroroutput, lead to PRINT_init, which sets
 * the starting switches once. A message passes its channel's switch, is formatted once, and goes
 * to each enabled device in turn. Option lists, from the program or from the PRINT_CHANNEL and
 * PRINT_DEVICE environment variables, flip the same switches by name. Errors go to an installed
 * handler, or else to the alert channel followed by the end of the program.
 */
#include "platform/print.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "host/system.h"
#include "platform/exit_handlers.h"

namespace {

constexpr unsigned FLAG_ON = 1;
// Marks the channels that PRINT_PELM switches together. Built-in channels carry it; slots from 14
// up are cleared without it.
constexpr unsigned FLAG_GROUP = 2;

struct Channel {
  const char* name;
  unsigned flags;
};

struct Device {
  const char* name;
  PrintOutput output;
  unsigned flags;
};

void consoleOutput(int, const char* text) {
  std::fputs(text, stdout);
  std::fflush(stdout);
}

// No debugger output exists yet: the debugger device writes nothing.
void debuggerOutput(int, const char*) {}

// No operation of the system opens a log file, so this device has nothing to write to.
void fileLogOutput(int, const char*) {}

// The position is the channel number. PRINT_init clears the slots from 14 up, so its loop start
// must grow with this table.
constexpr Channel kDefaultChannels[] = {
    {"all", FLAG_GROUP},      {"pelm", FLAG_GROUP},     {"alert", FLAG_GROUP},
    {"general", FLAG_GROUP},  {"memory", FLAG_GROUP},   {"connection", FLAG_GROUP},
    {"graphics", FLAG_GROUP}, {"file", FLAG_GROUP},     {"input", FLAG_GROUP},
    {"system", FLAG_GROUP},   {"3d", FLAG_GROUP},       {"font", FLAG_GROUP},
    {"codec", FLAG_GROUP},    {"math", FLAG_GROUP},
};

struct PrintState {
  bool started = false;
  Channel channels[PRINT_CHANNELS];
  Device devices[PRINT_DEVICES];
  PrintErrorOutput errorOutput = nullptr;

  PrintState() {
    for (int i = 0; i < PRINT_CHANNELS; ++i) channels[i] = {nullptr, 0};
    int named = sizeof(kDefaultChannels) / sizeof(kDefaultChannels[0]);
    for (int i = 0; i < named; ++i) channels[i] = kDefaultChannels[i];
    for (auto& device : devices) device = {nullptr, nullptr, 0};
    devices[PRINT_DEVICE_CONSOLE] = {"console", consoleOutput, 0};
    devices[PRINT_DEVICE_DEBUGGER] = {"debugger", debuggerOutput, 0};
    devices[PRINT_DEVICE_FILELOG] = {"file log", fileLogOutput, 0};
  }
};

PrintState state;

char foldCase(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Characters from the start on which name and token agree, case folded.
int agreement(const char* name, const char* token) {
  // Neither string has to match in full: "filter" agrees with "file" for 3 characters.
  int count = 0;
  while (name[count] && token[count] && foldCase(name[count]) == foldCase(token[count])) ++count;
  return count;
}

// The longest agreement wins and a tie goes to the earlier entry: "al" picks "all" over "alert",
// while "ale" picks "alert". One shared first letter is enough for a match; an empty token or no
// agreement gives -1.
template <typename Entry>
int bestMatch(const Entry* entries, int count, const char* token) {
  int best = -1;
  int bestCount = 0;
  for (int i = 0; i < count; ++i) {
    if (!entries[i].name) continue;
    int agreed = agreement(entries[i].name, token);
    if (agreed > bestCount) {
      best = i;
      bestCount = agreed;
    }
  }
  return best;
}

void switchChannel(int number, bool on) {
  auto apply = [](Channel& channel, bool value) {
    channel.flags = value ? (channel.flags | FLAG_ON) : (channel.flags & ~FLAG_ON);
  };
  if (number == PRINT_ALL) {
    for (auto& channel : state.channels) apply(channel, on);
  } else if (number == PRINT_PELM) {
    for (auto& channel : state.channels)
      if (channel.flags & FLAG_GROUP) apply(channel, on);
  } else if (number > 0 && number < PRINT_CHANNELS) {
    apply(state.channels[number], on);
  }
}

void switchDevice(int number, bool on) {
  if (number < 0 || number >= PRINT_DEVICES || !state.devices[number].output) return;
  unsigned& flags = state.devices[number].flags;
  flags = on ? (flags | FLAG_ON) : (flags & ~FLAG_ON);
}

// Applies an option list: tokens split at blanks and commas, "-" (and for
// channels "!") switching the best match off.
void applyList(const char* list, bool channels) {
  // The list is copied because the loop cuts it into tokens in place. Characters past the first
  // 255 are dropped.
  char buffer[256];
  size_t length = 0;
  for (; list[length] && length < sizeof(buffer) - 1; ++length) buffer[length] = foldCase(list[length]);
  buffer[length] = 0;
  // Tokens apply from left to right, so later ones win: "-all, alert" switches everything off and
  // then alert on. The empty token between the comma and the blank is skipped.
  for (char* token = buffer; *token;) {
    size_t span = std::strcspn(token, " ,");
    char* next = token + span;
    if (*next) *next++ = 0;
    if (span == 0) {
      token = next;
      continue;
    }
    // For devices "!" stays part of the name, so it does not switch anything off.
    bool off = token[0] == '-' || (channels && token[0] == '!');
    const char* name = off ? token + 1 : token;
    if (channels) {
      int number = bestMatch(state.channels, PRINT_CHANNELS, name);
      if (number >= 0) switchChannel(number, !off);
    } else {
      int number = bestMatch(state.devices, PRINT_DEVICES, name);
      if (number >= 0) switchDevice(number, !off);
    }
    token = next;
  }
}

void applyChannelEnvironment() {
  if (const char* list = host::environment("PRINT_CHANNEL")) applyList(list, true);
}

void applyDeviceEnvironment() {
  if (const char* list = host::environment("PRINT_DEVICE")) applyList(list, false);
}

}  // namespace

// Slots below 4 for devices and below 14 for channels keep their names and outputs, so changes
// made there survive a PRINT_reset; only their switches start again. The environment comes after
// the defaults and can therefore undo them, alert included.
void PRINT_init() {
  if (state.started) return;
  for (auto& device : state.devices) device.flags &= ~FLAG_ON;
  state.started = true;
  for (auto& channel : state.channels) channel.flags &= ~FLAG_ON;
  for (int i = 4; i < PRINT_DEVICES; ++i) state.devices[i] = {nullptr, nullptr, 0};
  for (int i = 14; i < PRINT_CHANNELS; ++i) state.channels[i] = {nullptr, 0};
  switchChannel(PRINT_ALERT, true);
  applyChannelEnvironment();
  if (state.devices[PRINT_DEVICE_CONSOLE].output) {
    switchDevice(PRINT_DEVICE_CONSOLE, true);
    applyDeviceEnvironment();
  }
}

void PRINT_vprint(int channel, const char* format, va_list arguments) {
  PRINT_init();
  // Checked before formatting, so a message on a channel that is off costs little.
  if (channel < 0 || channel >= PRINT_CHANNELS || !(state.channels[channel].flags & FLAG_ON)) return;
  char text[8192];
  // Formatted once for all devices, since a va_list cannot be walked twice without a copy. Text
  // beyond 8191 characters is cut.
  std::vsnprintf(text, sizeof(text), format, arguments);
  for (int i = 0; i < PRINT_DEVICES; ++i) {
    const Device& device = state.devices[i];
    if ((device.flags & FLAG_ON) && device.output) device.output(channel, text);
  }
}

void PRINT_print(int channel, const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  PRINT_vprint(channel, format, arguments);
  va_end(arguments);
}

void PRINT_alert(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  PRINT_vprint(PRINT_ALERT, format, arguments);
  va_end(arguments);
}

// The environment is applied again after the change and so has the last word: with PRINT_CHANNEL
// set to "memory", switching that channel off here has no effect.
void PRINT_setchannel(int number, bool on) {
  PRINT_init();
  switchChannel(number, on);
  applyChannelEnvironment();
}

void PRINT_setdevice(int number, bool on) {
  PRINT_init();
  switchDevice(number, on);
  applyDeviceEnvironment();
}

// Unlike PRINT_setchannel, this does not reapply the environment, so the list holds until a later
// call does.
void PRINT_setchannels(const char* list) {
  PRINT_init();
  applyList(list, true);
}

void PRINT_setdevices(const char* list) {
  PRINT_init();
  applyList(list, false);
}

bool PRINT_ischannel(int number) {
  PRINT_init();
  return number >= 0 && number < PRINT_CHANNELS && (state.channels[number].flags & FLAG_ON);
}

bool PRINT_isdevice(int number) {
  PRINT_init();
  return number >= 0 && number < PRINT_DEVICES && (state.devices[number].flags & FLAG_ON);
}

// Only the pointer is kept, so the string must stay valid. The environment is read again because
// its tokens may now match the new name.
void PRINT_namechannel(int number, const char* name) {
  PRINT_init();
  if (number < 0 || number >= PRINT_CHANNELS) return;
  state.channels[number].name = name;
  applyChannelEnvironment();
}

// Leaves the device's switch as it was: a new device stays silent until PRINT_setdevice, a device
// list or the environment switches it on.
void PRINT_installdevice(int number, const char* name, PrintOutput output) {
  PRINT_init();
  if (number < 0 || number >= PRINT_DEVICES) return;
  state.devices[number].name = name;
  state.devices[number].output = output;
  applyDeviceEnvironment();
}

// Writes straight to the device, whether or not it or the channel is switched on. The result is 0
// when there is no such device or it has no output.
int PRINT_todevice(int number, int channel, const char* text) {
  PRINT_init();
  if (number < 0 || number >= PRINT_DEVICES || !state.devices[number].output) return 0;
  state.devices[number].output(channel, text);
  return 1;
}

// Only marks the state as not started; the next call that reaches PRINT_init does the actual
// resetting.
bool PRINT_reset() {
  bool wasStarted = state.started;
  state.started = false;
  return wasStarted;
}

int PRINT_findchannel(const char* token) {
  PRINT_init();
  return bestMatch(state.channels, PRINT_CHANNELS, token);
}

int PRINT_finddevice(const char* token) {
  PRINT_init();
  return bestMatch(state.devices, PRINT_DEVICES, token);
}

void PRINT_seterroroutput(PrintErrorOutput output) { state.errorOutput = output; }

// With a handler installed this returns, so callers must still clean up and leave by their failure
// path. The finished text is passed through "%s" so that a percent sign in it is not read as a
// format.
void PRINT_error(const char* format, ...) {
  char text[512] = "";
  if (format) {
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(text, sizeof(text), format, arguments);
    va_end(arguments);
  }
  if (state.errorOutput)
    state.errorOutput("%s", text);
  else
    PRINT_fatal("%s", text);
}

void PRINT_fatal(const char* format, ...) {
  char text[512] = "";
  va_list arguments;
  va_start(arguments, format);
  std::vsnprintf(text, sizeof(text), format, arguments);
  va_end(arguments);
  PRINT_alert("ERROR: %s", text);
  // A fatal failure must not look like success to whoever started the program.
  exitprogram(1);
}
