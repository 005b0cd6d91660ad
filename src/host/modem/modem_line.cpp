/*
 * Offers modem calls through a telephony-style line interface on top of serial ports and AT
 * commands. Opening a line checks that the modem answers and starts a monitor thread, which turns
 * its responses into events posted to the application's thread. On CONNECT the line enters data
 * mode: the monitor stops reading, and ModemDataRead delivers the bytes until it sees the carrier
 * drop and hands the line back. Applications and lines sit in registries under one lock, and each
 * line has its own. A line's lock may be held while taking the registry lock, so the reverse order
 * must not be used.
 */
#include "host/modem/modem_line.h"

#include <strings.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "host/modem/modem_responses.h"
#include "host/serial/serial_line.h"
#include "host/system/system.h"
#include "host/system/thread.h"
#include "platform/runtime/print.h"

namespace host {
namespace {

// The longest single wait of the monitor, and so roughly how long lineClose waits for it to notice
// the stop flag.
constexpr int kMonitorWaitMs = 50;
constexpr int kResponseBytes = 256;

// One initialised client. The settings are a copy made by lineInitialize, so a later
// ModemConfigure does not shift the device numbers it works with.
struct Application {
  uint32_t thread;
  LineCallback callback;
  ModemSettings settings;
};

// An open modem. Shared ownership keeps it alive for a call in progress after lineClose has taken
// it out of the registry. The fields above lock are set before the monitor starts and then stay
// fixed; those from dataMode to carrier are guarded by lock.
struct Line {
  int32_t id;
  int32_t application;
  uint32_t device;
  int descriptor;
  uintptr_t instance;
  uint32_t thread;
  LineCallback callback;
  int guardMs;
  std::mutex lock;
  // Decides who reads the descriptor: the monitor while false, ModemDataRead while true.
  bool dataMode = false;
  bool callUp = false;
  // The request number of the last dial or answer still without an outcome, or 0 for none.
  int32_t pendingRequest = 0;
  ModemResponseReader responses;
  // Call data the monitor read along with the CONNECT line; it has to be delivered before anything
  // newer from the descriptor.
  std::string pendingData;
  CarrierWatch carrier;
  std::atomic<bool> stop{false};
  std::thread monitor;
};

std::mutex settingsLock;
bool configured = false;
ModemSettings configuredSettings;

std::mutex registryLock;
std::map<int32_t, Application> applications;
std::map<int32_t, std::shared_ptr<Line>> lines;
int32_t lastApplication = 0;
int32_t lastLine = 0;
int32_t lastRequest = 0;

// The returned pointer keeps the line alive once the registry lock is released, even if another
// thread closes it.
std::shared_ptr<Line> findLine(int32_t id) {
  std::lock_guard<std::mutex> hold(registryLock);
  auto found = lines.find(id);
  return found == lines.end() ? nullptr : found->second;
}

std::shared_ptr<Line> findByDescriptor(int descriptor) {
  std::lock_guard<std::mutex> hold(registryLock);
  for (auto& [id, line] : lines)
    if (line->descriptor == descriptor) return line;
  return nullptr;
}

int32_t nextRequest() {
  std::lock_guard<std::mutex> hold(registryLock);
  if (++lastRequest <= 0) lastRequest = 1;
  return lastRequest;
}

// Unpacks what post packed. The callback travels in param3, so only two parameters are left for
// the event and the callback's last argument is 0.
void dispatchLineEvent(const ThreadMessage& message) {
  auto callback = reinterpret_cast<LineCallback>(message.param3);
  callback(static_cast<uint32_t>(message.device), message.message, message.instance, message.param1, message.param2,
           0);
}

// Queues the event for the application's thread, so the callback does not run under the line's
// lock. Without a queue the event is logged and dropped.
void post(Line& line, uint32_t message, uint32_t device, uintptr_t param1, uintptr_t param2) {
  ThreadMessage event{message, device, line.instance, param1, param2, reinterpret_cast<uintptr_t>(line.callback),
                      dispatchLineEvent};
  if (!ThreadQueuePost(line.thread, event))
    PRINT_print(PRINT_CONNECTION, "Modem line %d - the application's thread has no queue\n", line.id);
}

// A line carries one call at a time, so the line's id doubles as the call handle.
void postCallState(Line& line, uint32_t callState) {
  post(line, LINE_CALLSTATE, static_cast<uint32_t>(line.id), callState, 0);
}

// One response line of a modem in command mode; called with the line's lock held.
void respond(Line& line, const std::string& text) {
  switch (ClassifyModemResponse(text)) {
    case ModemResponse::kRing:
      postCallState(line, LINECALLSTATE_OFFERING);
      break;
    case ModemResponse::kConnect:
      // Setting dataMode makes takeResponses treat the remaining bytes as call data. The carrier
      // watch is reset so that a half-matched "NO CARRIER" from an earlier call cannot carry over.
      line.dataMode = true;
      line.callUp = true;
      line.pendingRequest = 0;
      line.carrier.Reset();
      postCallState(line, LINECALLSTATE_CONNECTED);
      break;
    case ModemResponse::kNoCarrier:
    case ModemResponse::kBusy:
    case ModemResponse::kNoAnswer:
    case ModemResponse::kNoDialtone:
      line.callUp = false;
      line.pendingRequest = 0;
      postCallState(line, LINECALLSTATE_DISCONNECTED);
      break;
    case ModemResponse::kError:
      // An ERROR with no request outstanding has nobody to answer and is ignored.
      if (!line.pendingRequest) break;
      post(line, LINE_REPLY, static_cast<uint32_t>(line.id), static_cast<uintptr_t>(line.pendingRequest),
           static_cast<uintptr_t>(static_cast<intptr_t>(LINEERR_OPERATIONFAILED)));
      line.pendingRequest = 0;
      break;
    default:
      break;
  }
}

// Splits bytes into response lines; after "CONNECT" the rest is call data.
void takeResponses(Line& line, const char* bytes, int count) {
  // Take has to use at least one byte each time for this loop to end. If one read brings the
  // CONNECT line and 20 bytes of call data, respond sets dataMode and the next round stores those
  // 20 in pendingData.
  while (count > 0) {
    if (line.dataMode) {
      line.pendingData.append(bytes, static_cast<size_t>(count));
      return;
    }
    bool ready = false;
    int used = line.responses.Take(bytes, count, &ready);
    if (ready) respond(line, line.responses.Line());
    bytes += used;
    count -= used;
  }
}

// The raw pointer stays valid because lineClose joins this thread while still holding its own
// reference.
void monitor(Line* line) {
  char bytes[kResponseBytes];
  while (!line->stop.load()) {
    bool reading;
    {
      std::lock_guard<std::mutex> hold(line->lock);
      reading = !line->dataMode;
    }
    // The wait runs without the lock, so dialling and answering are not held up by a quiet modem.
    // In data mode the thread sleeps instead, as waiting on a busy descriptor would return at once
    // and spin.
    if (!reading || !(SerialWait(line->descriptor, -1, false, kMonitorWaitMs) & 1)) {
      if (!reading) sleepMs(kMonitorWaitMs);
      continue;
    }
    // Held over both the read and the parsing, so ModemDataRead cannot see data mode before the
    // bytes that came with CONNECT are in pendingData.
    std::lock_guard<std::mutex> hold(line->lock);
    if (line->dataMode) continue;
    int got = SerialRead(line->descriptor, bytes, sizeof bytes);
    if (got > 0) takeResponses(*line, bytes, got);
  }
}

// Repeats partial writes, pausing 1 ms after each, for at most 100 tries. A false result can
// therefore mean that part of the text was sent.
bool writeText(int descriptor, const std::string& text) {
  size_t done = 0;
  for (int tries = 0; done < text.size() && tries < 100; ++tries) {
    int put = SerialWrite(descriptor, text.data() + done, static_cast<int>(text.size() - done));
    if (put < 0) return false;
    done += static_cast<size_t>(put);
    if (done < text.size()) sleepMs(1);
  }
  return done == text.size();
}

bool validNumber(const char* number) {
  if (!number || !*number) return true;  // an empty number is the modem's to refuse
  size_t length = std::strlen(number);
  // strspn must cover the whole string: "5551234" passes, "555-1234" fails at the hyphen. A
  // carriage return is refused too, so a number cannot end the dial command early and start
  // another.
  return length < kModemNumberBytes && std::strspn(number, "0123456789,WwPpTt*#+") == length;
}

// Reads entries of the form name=path separated by semicolons. For "a=/dev/ttyS0;b=/dev/ttyS1" the
// first entry ends at 12 and the next starts at 13. Entries past kModemMaximum are ignored.
void parseEnvironment(ModemSettings* settings) {
  const char* text = environment("GELVARO_MODEMS");
  if (const char* guard = environment("GELVARO_MODEM_GUARD_MS")) settings->guardMs = std::atoi(guard);
  if (!text) return;
  std::string all = text;
  size_t at = 0;
  while (at < all.size() && settings->count < kModemMaximum) {
    size_t end = all.find(';', at);
    if (end == std::string::npos) end = all.size();
    std::string entry = all.substr(at, end - at);
    size_t equals = entry.find('=');
    // The first '=' splits the entry, so a path may contain more of them. Both lengths must stay
    // below their array sizes to leave room for the terminator.
    if (equals != std::string::npos && equals > 0 && equals < kModemNameBytes &&
        entry.size() - equals - 1 < kModemPathBytes && equals + 1 < entry.size()) {
      // No terminator is copied, so the names in settings must be zeroed beforehand.
      std::memcpy(settings->names[settings->count], entry.data(), equals);
      std::strcpy(settings->paths[settings->count], entry.c_str() + equals + 1);
      ++settings->count;
    } else if (!entry.empty()) {
      PRINT_print(PRINT_CONNECTION, "ModemCurrentSettings - \"%.64s\" is not name=path\n", entry.c_str());
    }
    at = end + 1;
  }
}

}  // namespace

ModemSettings ModemCurrentSettings() {
  {
    std::lock_guard<std::mutex> hold(settingsLock);
    if (configured) return configuredSettings;
  }
  ModemSettings settings;
  parseEnvironment(&settings);
  return settings;
}

// Null drops the explicit settings, and ModemCurrentSettings reads the environment again on each
// call.
void ModemConfigure(const ModemSettings* settings) {
  std::lock_guard<std::mutex> hold(settingsLock);
  configured = settings != nullptr;
  if (settings) configuredSettings = *settings;
}

// Returns the index of the awaited text that a response line starts with, ignoring case, or -1 on
// timeout: "CONNECT 9600" matches "CONNECT". Other lines are skipped.
int ModemAwaitResponse(int descriptor, const char* const* awaited, int count, int timeoutMs) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  ModemResponseReader responses;
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return -1;
    // A wait that ends without data goes back to the deadline check, so an early return does not
    // cut the timeout short.
    if (!(SerialWait(descriptor, -1, false, static_cast<int>(left.count())) & 1)) continue;
    // One byte at a time: what follows the awaited line stays on the line.
    char c;
    bool ready = false;
    while (SerialRead(descriptor, &c, 1) == 1) {
      responses.Take(&c, 1, &ready);
      if (!ready) continue;
      for (int i = 0; i < count; ++i)
        if (strncasecmp(responses.Line().c_str(), awaited[i], std::strlen(awaited[i])) == 0) return i;
    }
  }
}

int32_t lineInitialize(int32_t* application, LineCallback callback, uint32_t* deviceCount) {
  if (!application || !callback || !deviceCount) return LINEERR_INVALPOINTER;
  // The queue is set up by the calling thread, and the events of lines opened for this application
  // go to it.
  Application entry{ThreadQueueCreate(), callback, ModemCurrentSettings()};
  std::lock_guard<std::mutex> hold(registryLock);
  if (++lastApplication <= 0) lastApplication = 1;
  applications[lastApplication] = entry;
  *application = lastApplication;
  *deviceCount = static_cast<uint32_t>(entry.settings.count);
  return 0;
}

int32_t lineShutdown(int32_t application) {
  std::vector<int32_t> open;
  {
    std::lock_guard<std::mutex> hold(registryLock);
    if (!applications.erase(application)) return LINEERR_INVALAPPHANDLE;
    for (auto& [id, line] : lines)
      if (line->application == application) open.push_back(id);
  }
  // Closed after the registry lock is released, since lineClose takes that lock itself and
  // std::mutex is not recursive.
  for (int32_t id : open) lineClose(id);
  return 0;
}

int32_t lineNegotiateAPIVersion(int32_t application, uint32_t device, uint32_t lowest, uint32_t highest,
                                uint32_t* version) {
  std::lock_guard<std::mutex> hold(registryLock);
  auto found = applications.find(application);
  if (found == applications.end()) return LINEERR_INVALAPPHANDLE;
  if (device >= static_cast<uint32_t>(found->second.settings.count)) return LINEERR_BADDEVICEID;
  // The two version ranges must overlap; the answer is the highest version in both, so a caller
  // whose highest is below ours gets its own.
  if (lowest > kLineVersionHighest || highest < kLineVersionLowest || !version) return LINEERR_INCOMPATIBLEAPIVERSION;
  *version = highest < kLineVersionHighest ? highest : kLineVersionHighest;
  return 0;
}

int32_t lineGetDevCaps(int32_t application, uint32_t device, uint32_t, char* name, int size) {
  std::lock_guard<std::mutex> hold(registryLock);
  auto found = applications.find(application);
  if (found == applications.end()) return LINEERR_INVALAPPHANDLE;
  if (device >= static_cast<uint32_t>(found->second.settings.count)) return LINEERR_BADDEVICEID;
  if (!name || size < 1) return LINEERR_INVALPOINTER;
  // strncpy writes no terminator when the name fills the space, so the last byte is set by hand; a
  // size of 8 keeps at most 7 characters.
  std::strncpy(name, found->second.settings.names[device], static_cast<size_t>(size - 1));
  name[size - 1] = '\0';
  return 0;
}

int32_t lineOpen(int32_t application, uint32_t device, int32_t* line, uint32_t version, uintptr_t instance,
                 uint32_t privileges, uint32_t mediaModes) {
  if (!line) return LINEERR_INVALPOINTER;
  Application entry;
  {
    std::lock_guard<std::mutex> hold(registryLock);
    auto found = applications.find(application);
    if (found == applications.end()) return LINEERR_INVALAPPHANDLE;
    // Copied out so that the slow handshake below runs without the registry lock.
    entry = found->second;
  }
  if (device >= static_cast<uint32_t>(entry.settings.count)) return LINEERR_BADDEVICEID;
  if (version < kLineVersionLowest || version > kLineVersionHighest) return LINEERR_INCOMPATIBLEAPIVERSION;
  if (!(mediaModes & LINEMEDIAMODE_DATAMODEM) ||
      !(privileges & (LINECALLPRIVILEGE_NONE | LINECALLPRIVILEGE_OWNER)))
    return LINEERR_OPERATIONFAILED;
  int descriptor = SerialOpen(entry.settings.paths[device]);
  if (descriptor < 0) return LINEERR_NODEVICE;
  static const char* const kOk[] = {"OK", "ERROR"};
  // Drops bytes left from before, which could otherwise pass for the answer to ATE0.
  SerialPurge(descriptor);
  // ATE0 turns off the echo, so later commands do not come back as response lines. Only index 0,
  // "OK", is a success; listing "ERROR" ends the wait at once instead of at the timeout.
  if (!SerialSetRaw(descriptor, nullptr) || !writeText(descriptor, "ATE0\r") ||
      ModemAwaitResponse(descriptor, kOk, 2, entry.settings.handshakeMs) != 0) {
    PRINT_print(PRINT_CONNECTION, "lineOpen - the modem \"%s\" on %s did not answer\n", entry.settings.names[device],
                entry.settings.paths[device]);
    SerialClose(descriptor);
    return LINEERR_NODEVICE;
  }
  auto opened = std::make_shared<Line>();
  opened->application = application;
  opened->device = device;
  opened->descriptor = descriptor;
  opened->instance = instance;
  opened->thread = entry.thread;
  opened->callback = entry.callback;
  opened->guardMs = entry.settings.guardMs;
  {
    std::lock_guard<std::mutex> hold(registryLock);
    if (++lastLine <= 0) lastLine = 1;
    opened->id = lastLine;
    lines[opened->id] = opened;
  }
  // Started only after the handshake, or the monitor would compete with ModemAwaitResponse for the
  // modem's answer.
  opened->monitor = std::thread(monitor, opened.get());
  *line = opened->id;
  return 0;
}

int32_t lineMakeCall(int32_t line, int32_t* call, const char* number) {
  std::shared_ptr<Line> open = findLine(line);
  if (!open) return LINEERR_INVALLINEHANDLE;
  if (!call) return LINEERR_INVALPOINTER;
  if (!validNumber(number)) {
    PRINT_print(PRINT_CONNECTION, "lineMakeCall - \"%.64s\" is not a phone number\n", number ? number : "");
    return LINEERR_INVALADDRESS;
  }
  // Held until pendingRequest is set, so the monitor cannot handle a quick ERROR before there is a
  // request to answer.
  std::lock_guard<std::mutex> hold(open->lock);
  if (!writeText(open->descriptor, std::string("ATD") + (number ? number : "") + "\r"))
    return LINEERR_OPERATIONFAILED;
  open->pendingRequest = nextRequest();
  *call = open->id;
  return open->pendingRequest;
}

// Works like lineMakeCall, with the line's id as the call handle; success shows later as a
// connected event.
int32_t lineAnswer(int32_t call) {
  std::shared_ptr<Line> open = findLine(call);
  if (!open) return LINEERR_INVALCALLHANDLE;
  std::lock_guard<std::mutex> hold(open->lock);
  if (!writeText(open->descriptor, "ATA\r")) return LINEERR_OPERATIONFAILED;
  open->pendingRequest = nextRequest();
  return open->pendingRequest;
}

int32_t lineClose(int32_t line) {
  std::shared_ptr<Line> open;
  {
    std::lock_guard<std::mutex> hold(registryLock);
    auto found = lines.find(line);
    if (found == lines.end()) return LINEERR_INVALLINEHANDLE;
    open = found->second;
    // Removed first, so a second close gets LINEERR_INVALLINEHANDLE and new lookups miss the line
    // while it shuts down.
    lines.erase(found);
  }
  open->stop.store(true);
  // The monitor must be gone before the descriptor is closed below, as it waits on it and reads
  // from it.
  if (open->monitor.joinable()) open->monitor.join();
  bool inCall;
  {
    std::lock_guard<std::mutex> hold(open->lock);
    inCall = open->dataMode;
    open->dataMode = false;
  }
  if (inCall) {
    // Back to command mode: silence, the escape, silence.
    sleepMs(open->guardMs);
    writeText(open->descriptor, "+++");
    sleepMs(open->guardMs + open->guardMs / 4);
  }
  // Sent even without a call in data mode, which also ends a dial still in progress. No
  // disconnected event is posted for a close.
  writeText(open->descriptor, "ATH\r");
  sleepMs(10);
  SerialClose(open->descriptor);
  return 0;
}

int32_t lineGetID(int32_t line, const char* deviceClass, int32_t* handle) {
  if (!deviceClass || std::strcmp(deviceClass, "comm/datamodem") != 0) return LINEERR_OPERATIONFAILED;
  if (!handle) return LINEERR_INVALPOINTER;
  std::shared_ptr<Line> open = findLine(line);
  if (!open) return LINEERR_INVALLINEHANDLE;
  *handle = open->descriptor;
  return 0;
}

int ModemDataRead(int descriptor, void* data, int size) {
  std::shared_ptr<Line> open = findByDescriptor(descriptor);
  if (!open) return SerialRead(descriptor, data, size);
  std::lock_guard<std::mutex> hold(open->lock);
  // Outside data mode the bytes are modem responses and belong to the monitor, so the caller gets
  // 0.
  if (!open->dataMode || size <= 0) return 0;
  auto* bytes = static_cast<char*>(data);
  int got;
  // Older bytes go first to keep the order: with 20 pending and a size of 8, this call returns 8
  // and leaves 12.
  if (!open->pendingData.empty()) {
    got = static_cast<int>(std::min(open->pendingData.size(), static_cast<size_t>(size)));
    std::memcpy(bytes, open->pendingData.data(), static_cast<size_t>(got));
    open->pendingData.erase(0, static_cast<size_t>(got));
  } else {
    got = SerialRead(descriptor, data, size);
    if (got <= 0) return got;
  }
  // Pending bytes pass through the watch as well, so a "NO CARRIER" split between them and a later
  // read is still followed. The result counts only the bytes that belong to the call.
  int callData = open->carrier.Scan(bytes, got);
  if (open->carrier.Dropped()) {
    // The call is over: what follows is the modem's.
    open->dataMode = false;
    open->callUp = false;
    open->pendingData.clear();
    open->responses.Clear();
    postCallState(*open, LINECALLSTATE_DISCONNECTED);
  }
  return callData;
}

}  // namespace host
