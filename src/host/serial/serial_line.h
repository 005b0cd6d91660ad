#pragma once
// Serial lines on termios: the port names "COM1" to "COM4" map to device paths
// taken from the settings; a line is opened non-blocking and exclusive, set to
// raw 8-bit characters with one stop bit, and read and written without waiting.

#include <cstdint>

namespace host {

constexpr int kSerialPorts = 4;
constexpr int kSerialPathBytes = 256;

// The device path each port name maps to; an empty path leaves the port unmapped.
struct SerialSettings {
  char paths[kSerialPorts][kSerialPathBytes];
};

// The settings in force: those configured, else from the environment
// (GELVARO_COM1 .. GELVARO_COM4 hold the paths).
SerialSettings SerialCurrentSettings();
// Replaces the settings (null: back to the environment).
void SerialConfigure(const SerialSettings* settings);
// The device path of a port name ("COM1" .. "COM4", case-insensitive), or null.
const char* SerialPortPath(const SerialSettings& settings, const char* portName);

// The options after ":" in a port name, comma-separated.
struct SerialOptions {
  bool rtsHandshake = false;  // "+RTS"
  bool rtsAsserted = false;   // "-RTS": no handshake, RTS held on
  bool ctsOutputFlow = false; // "+CTS" on, "-CTS" off
  int baud = 0;               // 0 keeps the line's speed
};
// False (reported) for an option it does not know or a speed termios lacks.
bool SerialParseOptions(const char* text, SerialOptions* options);

// Opens the device read-write, non-blocking, without becoming its controlling
// terminal, and claims it exclusively; -1 (reported) on failure.
int SerialOpen(const char* path);
// Releases the claim and closes.
void SerialClose(int descriptor);
// Non-blocking raw mode, 8 data bits, 1 stop bit, receiver on, modem lines
// ignored; a port's options are applied on top (null: none). False
// (reported) on failure.
bool SerialSetRaw(int descriptor, const SerialOptions* options);
// Drops what is queued to be read and, with output, what waits to be sent.
void SerialPurge(int descriptor, bool output = true);
// Bytes read without waiting: the count, 0 when none are waiting, -1 when the line failed or hung up.
int SerialRead(int descriptor, void* data, int size);
// Bytes written without waiting: the count (0 when the line is full), -1 on failure.
int SerialWrite(int descriptor, const void* data, int size);
// A wake-up that another thread can raise to end a wait early: its descriptor, or -1.
int SerialWakeCreate();
void SerialWakeRaise(int wake);
void SerialWakeClose(int wake);
// Waits up to timeoutMs for bytes to read (and, with writable, for room to
// write) or for the wake-up (-1: none), which the wait clears: bit 1
// readable, bit 2 writable, bit 4 hung up, bit 8 woken; 0 on time-out. A
// negative descriptor waits for the wake-up alone.
int SerialWait(int descriptor, int wake, bool writable, int timeoutMs);

}  // namespace host
