/*
 * Formats debug texts and hands them to output devices, keeping the switches of channels and
 * devices as flag words in one shared state. Calls that print, switch or look up go through
 * startOnce, so the set-up happens on first use and again after PRINT_reset. A text must pass its
 * channel's flag in PRINT_vprint, is formatted once, and then reaches the devices that are on, on
 * the caller's thread. Option lists, from the program or the environment, find names by their
 * longest common beginning. Errors go to a replaceable output, or else to PRINT_fatal, which ends
 * the program.
 */
#include "platform/runtime/print.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "host/system/debugger.h"
#include "host/system/system.h"
#include "platform/runtime/exit_handlers.h"
#include "platform/runtime/print_file.h"

namespace {

constexpr unsigned FLAG_ON = 1;
// Marks the named channels 0 to 13, which PRINT_PELM switches together.
constexpr unsigned FLAG_GROUP = 2;
constexpr int kNamedChannels = 14;
// Devices 0 to 3 keep their name and output through PRINT_init; 4 to 7 are emptied there.
constexpr int kBuiltInDevices = 4;

// Printing takes no lock: the flags and outputs are single words that any
// thread reads while another switches them. Changes of names and the set-up
// are serialised among themselves.
struct Channel {
  const char* name;
  std::atomic<unsigned> flags;
};

struct Device {
  const char* name;
  std::atomic<PrintOutput> output;
  std::atomic<unsigned> flags;
};

void consoleOutput(int, const char* text) {
  std::fputs(text, stdout);
  // Flushed after every text, so that it shows at once even when stdout is buffered.
  std::fflush(stdout);
}

void debuggerOutput(int, const char* text) { host::debuggerOutput(text); }

// The position is the channel number, so the order must follow PrintChannel; it also settles ties
// in bestMatch.
constexpr const char* kChannelNames[kNamedChannels] = {
    "all",      "pelm", "alert", "general", "memory", "connection", "graphics",
    "file",     "input", "system", "3d",     "font",   "codec",      "math",
};

struct PrintState {
  std::atomic<bool> started{false};
  std::recursive_mutex setup;
  Channel channels[PRINT_CHANNELS];
  Device devices[PRINT_DEVICES];
  std::atomic<PrintErrorOutput> errorOutput{nullptr};

  PrintState() {
    for (int i = 0; i < PRINT_CHANNELS; ++i) {
      channels[i].name = i < kNamedChannels ? kChannelNames[i] : nullptr;
      channels[i].flags = i < kNamedChannels ? FLAG_GROUP : 0;
    }
    for (Device& device : devices) {
      device.name = nullptr;
      device.output = nullptr;
      device.flags = 0;
    }
    devices[PRINT_DEVICE_CONSOLE].name = "console";
    devices[PRINT_DEVICE_CONSOLE].output = consoleOutput;
    devices[PRINT_DEVICE_DEBUGGER].name = "debugger";
    devices[PRINT_DEVICE_DEBUGGER].output = debuggerOutput;
    devices[PRINT_DEVICE_FILELOG].name = "file log";
    devices[PRINT_DEVICE_FILELOG].output = PRINTFILE_print;
  }
};

PrintState state;

char foldCase(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Characters from the start on which name and token agree, case folded.
int agreement(const char* name, const char* token) {
  int count = 0;
  while (name[count] && token[count] && foldCase(name[count]) == foldCase(token[count])) ++count;
  return count;
}

// The entry whose name agrees longest with the token (the lower number of
// equals), -1 when none agrees at all.
template <typename Entry>
int bestMatch(const Entry* entries, int count, const char* token) {
  int best = -1;
  int bestCount = 0;
  for (int i = 0; i < count; ++i) {
    if (!entries[i].name) continue;
    int agreed = agreement(entries[i].name, token);
    // Strictly greater keeps the first of equals and refuses an agreement of 0. Token "gr" agrees
    // 1 with general and 2 with graphics, giving 6; "g" ties at 1 and gives general, 3. One common
    // letter is enough, so "garbage" gives 3 too.
    if (agreed > bestCount) {
      best = i;
      bestCount = agreed;
    }
  }
  return best;
}

// The atomic operations touch only the on bit, so the group bit stays and concurrent changes to
// the same word are not lost.
void setFlag(std::atomic<unsigned>& flags, bool on) {
  if (on)
    flags |= FLAG_ON;
  else
    flags &= ~FLAG_ON;
}

// PRINT_ALL reaches all 64 channels, unnamed ones included. Numbers out of range are ignored.
void switchChannel(int number, bool on) {
  if (number == PRINT_ALL) {
    for (Channel& channel : state.channels) setFlag(channel.flags, on);
  } else if (number == PRINT_PELM) {
    for (Channel& channel : state.channels)
      if (channel.flags & FLAG_GROUP) setFlag(channel.flags, on);
  } else if (number > 0 && number < PRINT_CHANNELS) {
    setFlag(state.channels[number].flags, on);
  }
}

void switchDevice(int number, bool on) {
  // A device without an output cannot be switched, so PRINT_installdevice has to come first.
  if (number < 0 || number >= PRINT_DEVICES || !state.devices[number].output) return;
  setFlag(state.devices[number].flags, on);
}

// Applies an option list: tokens split at blanks and commas, "-" (and for
// channels "!") switching the best match off.
void applyList(const char* list, bool channels) {
  // Holds 255 characters of the list; whatever follows is ignored.
  char buffer[256];
  size_t length = 0;
  for (; list[length] && length < sizeof(buffer) - 1; ++length) buffer[length] = foldCase(list[length]);
  buffer[length] = 0;
  // Tokens act from left to right, so later ones win: "all,-memory" switches every channel on,
  // then channel 4 off.
  for (char* token = buffer; *token;) {
    size_t span = std::strcspn(token, " ,");
    char* next = token + span;
    if (*next) *next++ = 0;
    if (span == 0) {
      token = next;
      continue;
    }
    bool off = token[0] == '-' || (channels && token[0] == '!');
    // A lone "-" leaves an empty name, which agrees with nothing and so changes nothing.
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

void startOnce() {
  // The test without the lock keeps later calls cheap; PRINT_init tests again under the lock, so
  // that two first callers set up only once.
  if (!state.started) PRINT_init();
}

}  // namespace

void PRINT_init() {
  std::lock_guard<std::recursive_mutex> lock(state.setup);
  if (state.started) return;
  for (Device& device : state.devices) device.flags &= ~FLAG_ON;
  for (Channel& channel : state.channels) channel.flags &= ~FLAG_ON;
  for (int i = kBuiltInDevices; i < PRINT_DEVICES; ++i) {
    state.devices[i].name = nullptr;
    state.devices[i].output = nullptr;
  }
  for (int i = kNamedChannels; i < PRINT_CHANNELS; ++i) {
    state.channels[i].name = nullptr;
    state.channels[i].flags &= ~FLAG_GROUP;
  }
  // The defaults come before the environment, so that PRINT_CHANNEL can take them back, as
  // "-alert" does.
  switchChannel(PRINT_ALERT, true);
  applyChannelEnvironment();
  if (state.devices[PRINT_DEVICE_CONSOLE].output) {
    switchDevice(PRINT_DEVICE_CONSOLE, true);
    applyDeviceEnvironment();
  }
  // Set last, so that other threads wait at the lock in PRINT_init until the defaults and the
  // environment are in place.
  state.started = true;
}

void PRINT_vprint(int channel, const char* format, va_list arguments) {
  startOnce();
  // Tested before formatting, so a text for a channel that is off costs little.
  if (channel < 0 || channel >= PRINT_CHANNELS || !(state.channels[channel].flags & FLAG_ON)) return;
  char text[PRINT_TEXT_BYTES];
  std::vsnprintf(text, sizeof(text), format, arguments);
  for (Device& device : state.devices) {
    // Read once, so that the test and the call use the same pointer even if another thread
    // replaces the output in between.
    PrintOutput output = device.output;
    if ((device.flags & FLAG_ON) && output) output(channel, text);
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

void PRINT_setchannel(int number, bool on) {
  startOnce();
  std::lock_guard<std::recursive_mutex> lock(state.setup);
  switchChannel(number, on);
  // Applied after the change, so the environment has the last word: with PRINT_CHANNEL set to
  // "-memory", switching channel 4 on here leaves it off.
  applyChannelEnvironment();
}

void PRINT_setdevice(int number, bool on) {
  startOnce();
  std::lock_guard<std::recursive_mutex> lock(state.setup);
  switchDevice(number, on);
  applyDeviceEnvironment();
}

// Does not apply the environment afterwards, so the list overrides it until PRINT_setchannel or
// PRINT_namechannel applies it again.
void PRINT_setchannels(const char* list) {
  startOnce();
  std::lock_guard<std::recursive_mutex> lock(state.setup);
  applyList(list, true);
}

void PRINT_setdevices(const char* list) {
  startOnce();
  std::lock_guard<std::recursive_mutex> lock(state.setup);
  applyList(list, false);
}

bool PRINT_ischannel(int number) {
  startOnce();
  return number >= 0 && number < PRINT_CHANNELS && (state.channels[number].flags & FLAG_ON);
}

bool PRINT_isdevice(int number) {
  startOnce();
  return number >= 0 && number < PRINT_DEVICES && (state.devices[number].flags & FLAG_ON);
}

void PRINT_namechannel(int number, const char* name) {
  startOnce();
  if (number < 0 || number >= PRINT_CHANNELS) return;
  std::lock_guard<std::recursive_mutex> lock(state.setup);
  // Only the pointer is kept, so the text must outlive its use here. The new name can win a token
  // of the environment: "sound" picks system, 9, by one letter until a channel is named "sound".
  state.channels[number].name = name;
  applyChannelEnvironment();
}

// Installing does not switch the device on; that takes PRINT_setdevice, PRINT_setdevices or the
// environment. The name is kept as a pointer, and a null output makes printing skip the device.
void PRINT_installdevice(int number, const char* name, PrintOutput output) {
  startOnce();
  if (number < 0 || number >= PRINT_DEVICES) return;
  std::lock_guard<std::recursive_mutex> lock(state.setup);
  state.devices[number].name = name;
  state.devices[number].output = output;
  applyDeviceEnvironment();
}

// Delivers the text unformatted, whether or not the device or the channel is on; 0 means there was
// no output to call.
int PRINT_todevice(int number, int channel, const char* text) {
  startOnce();
  if (number < 0 || number >= PRINT_DEVICES) return 0;
  PrintOutput output = state.devices[number].output;
  if (!output) return 0;
  output(channel, text);
  return 1;
}

// Clears only the started mark; flags and names stay until the next call runs PRINT_init. Returns
// whether the set-up had been done.
bool PRINT_reset() {
  std::lock_guard<std::recursive_mutex> lock(state.setup);
  return state.started.exchange(false);
}

int PRINT_findchannel(const char* token) {
  startOnce();
  std::lock_guard<std::recursive_mutex> lock(state.setup);
  return bestMatch(state.channels, PRINT_CHANNELS, token);
}

int PRINT_finddevice(const char* token) {
  startOnce();
  std::lock_guard<std::recursive_mutex> lock(state.setup);
  return bestMatch(state.devices, PRINT_DEVICES, token);
}

void PRINT_seterroroutput(PrintErrorOutput output) { state.errorOutput = output; }

void PRINT_error(const char* format, ...) {
  // Starts empty, so a null format still yields a valid text.
  char text[PRINT_ERROR_BYTES] = "";
  if (format) {
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(text, sizeof(text), format, arguments);
    va_end(arguments);
  }
  // The finished text travels as an argument of "%s", so percent signs in it are not interpreted a
  // second time. If an installed output returns, so does this call.
  if (PrintErrorOutput output = state.errorOutput)
    output("%s", text);
  else
    PRINT_fatal("%s", text);
}

void PRINT_fatal(const char* format, ...) {
  char text[PRINT_ERROR_BYTES] = "";
  va_list arguments;
  va_start(arguments, format);
  std::vsnprintf(text, sizeof(text), format, arguments);
  va_end(arguments);
  // Goes through the alert channel, so it shows only where that channel and a device are on.
  PRINT_alert("ERROR: %s", text);
  // A fatal failure must not look like success to whoever started the program.
  exitprogram(1);
}
