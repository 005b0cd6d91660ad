#pragma once
// Debug print: numbered channels switched on and off as a whole, and up to eight
// output devices that receive every line of every channel that is on. The
// environment variables PRINT_CHANNEL and PRINT_DEVICE switch them on first use.

#include <cstdarg>

enum PrintChannel {
  PRINT_ALL = 0,
  PRINT_PELM = 1,
  PRINT_ALERT = 2,
  PRINT_GENERAL = 3,
  PRINT_MEMORY = 4,
  PRINT_CONNECTION = 5,
  PRINT_GRAPHICS = 6,
  PRINT_FILE = 7,
  PRINT_INPUT = 8,
  PRINT_SYSTEM = 9,
  PRINT_3D = 10,
  PRINT_FONT = 11,
  PRINT_CODEC = 12,
  PRINT_MATH = 13,
};

enum PrintDevice { PRINT_DEVICE_CONSOLE = 1, PRINT_DEVICE_DEBUGGER = 2, PRINT_DEVICE_FILELOG = 3 };

constexpr int PRINT_CHANNELS = 64;
constexpr int PRINT_DEVICES = 8;
// Printed texts are cut to these sizes, terminator included.
constexpr int PRINT_TEXT_BYTES = 8192;
constexpr int PRINT_ERROR_BYTES = 512;

using PrintOutput = void (*)(int channel, const char* text);
using PrintErrorOutput = void (*)(const char* format, ...);

void PRINT_init();
void PRINT_print(int channel, const char* format, ...) __attribute__((format(printf, 2, 3)));
void PRINT_vprint(int channel, const char* format, va_list arguments);
void PRINT_alert(const char* format, ...) __attribute__((format(printf, 1, 2)));

void PRINT_setchannel(int number, bool on);
void PRINT_setdevice(int number, bool on);
void PRINT_setchannels(const char* list);
void PRINT_setdevices(const char* list);
bool PRINT_ischannel(int number);
bool PRINT_isdevice(int number);
void PRINT_namechannel(int number, const char* name);
void PRINT_installdevice(int number, const char* name, PrintOutput output);
int PRINT_todevice(int number, int channel, const char* text);
bool PRINT_reset();
int PRINT_findchannel(const char* token);
int PRINT_finddevice(const char* token);

// Platform failures: formatted and handed to the installed error output.
void PRINT_error(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Prints "ERROR: text" on the alert channel, then ends the program through the
// exit handlers with code 1.
[[noreturn]] void PRINT_fatal(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Replaces the error output (initially PRINT_fatal); null puts PRINT_fatal back.
void PRINT_seterroroutput(PrintErrorOutput output);
