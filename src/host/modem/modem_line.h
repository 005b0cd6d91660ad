#pragma once
// Line devices over modems on serial lines, in the shape of the telephony
// calls the modem module makes. Each modem of the settings (a name and the
// serial path it answers AT commands on) is one line device. A line is opened
// with a short handshake ("ATE0", answered "OK"); a dial sends "ATD" and the
// number, an answer "ATA". A monitor thread per open line reads the modem's
// responses and posts the call's state changes to the queue of the thread
// that initialised the application: "RING" offers a call, "CONNECT" connects
// it, "NO CARRIER", "BUSY" and "NO ANSWER" disconnect it, and an "ERROR"
// after a dial or an answer fails that request. Closing a line hangs up
// (escape with guard time, then "ATH").

#include <cstdint>

#include "host/modem/modem_data.h"
#include "host/modem/thread_queue.h"

namespace host {

constexpr int kModemMaximum = 8;
constexpr int kModemNameBytes = 64;
constexpr int kModemPathBytes = 256;
constexpr int kModemNumberBytes = 64;

struct ModemSettings {
  int count = 0;
  char names[kModemMaximum][kModemNameBytes] = {};
  char paths[kModemMaximum][kModemPathBytes] = {};
  // Silence before and after the escape "+++".
  int guardMs = 1000;
  // How long the modem may take to answer the opening handshake.
  int handshakeMs = 2000;
};

// The settings in force: those configured, else from the environment
// (GELVARO_MODEMS="name=path;name=path", GELVARO_MODEM_GUARD_MS).
ModemSettings ModemCurrentSettings();
// Replaces the settings (null: back to the environment).
void ModemConfigure(const ModemSettings* settings);

// Messages, call states and privileges.
constexpr uint32_t LINE_CALLSTATE = 2;
constexpr uint32_t LINE_REPLY = 12;
constexpr uint32_t LINECALLSTATE_OFFERING = 0x00000002;
constexpr uint32_t LINECALLSTATE_CONNECTED = 0x00000100;
constexpr uint32_t LINECALLSTATE_DISCONNECTED = 0x00004000;
constexpr uint32_t LINECALLPRIVILEGE_NONE = 0x00000001;
constexpr uint32_t LINECALLPRIVILEGE_OWNER = 0x00000004;
constexpr uint32_t LINEMEDIAMODE_DATAMODEM = 0x00000010;
constexpr uint32_t kLineVersionLowest = 0x00010004;
constexpr uint32_t kLineVersionHighest = 0x00020002;

// Results: 0 or a request id (above 0) on success, below 0 on failure.
constexpr int32_t LINEERR_BADDEVICEID = -2;
constexpr int32_t LINEERR_INCOMPATIBLEAPIVERSION = -3;
constexpr int32_t LINEERR_INVALAPPHANDLE = -4;
constexpr int32_t LINEERR_INVALLINEHANDLE = -5;
constexpr int32_t LINEERR_INVALCALLHANDLE = -6;
constexpr int32_t LINEERR_INVALADDRESS = -7;
constexpr int32_t LINEERR_NODEVICE = -8;
constexpr int32_t LINEERR_OPERATIONFAILED = -9;
constexpr int32_t LINEERR_INVALPOINTER = -10;

// The line event callback: device is the call handle for LINE_CALLSTATE (its
// call state in param1) and the line for LINE_REPLY (request id in param1,
// result in param2).
using LineCallback = void (*)(uint32_t device, uint32_t message, uintptr_t instance, uintptr_t param1,
                              uintptr_t param2, uintptr_t param3);

// Registers an application for the calling thread, whose queue then receives
// its line events; the number of line devices (the modems set).
int32_t lineInitialize(int32_t* application, LineCallback callback, uint32_t* deviceCount);
// Closes the application's lines and forgets it.
int32_t lineShutdown(int32_t application);
int32_t lineNegotiateAPIVersion(int32_t application, uint32_t device, uint32_t lowest, uint32_t highest,
                                uint32_t* version);
// The device's line name into name (size bytes, terminated).
int32_t lineGetDevCaps(int32_t application, uint32_t device, uint32_t version, char* name, int size);
int32_t lineOpen(int32_t application, uint32_t device, int32_t* line, uint32_t version, uintptr_t instance,
                 uint32_t privileges, uint32_t mediaModes);
// Dials the number (digits and the dial modifiers ",WPT*#+" only); a request id.
int32_t lineMakeCall(int32_t line, int32_t* call, const char* number);
// Answers the offered call; a request id.
int32_t lineAnswer(int32_t call);
int32_t lineClose(int32_t line);
// The "comm/datamodem" handle of the line: its serial descriptor.
int32_t lineGetID(int32_t line, const char* deviceClass, int32_t* handle);

// Reads the modem's response lines (each ends with a line feed; carriage
// returns are passed over) from a serial descriptor until one of them is
// awaited, at most timeoutMs: the index in awaited (a response that starts
// with it), or -1.
int ModemAwaitResponse(int descriptor, const char* const* awaited, int count, int timeoutMs);

}  // namespace host
