/*
 * Carries records over a modem call by joining a telephone line state machine to a serial module
 * that does the record work. One thread initialises the line devices and dispatches their events
 * to LineEvent, while callers start calls through Listen and Connect. Both paths use Dropped to
 * open a line and Connected to hand the call's data port to the serial module. The events mutex
 * keeps whole transitions apart; the inherited lock guards single reads and writes of the state.
 * The loop thread must have left kCreating before the module is used, and must be joined before it
 * is deleted.
 */
#include "net/modem/modem_module.h"

#include <strings.h>

#include <cstdio>
#include <cstring>

#include "host/modem/modem_line.h"
#include "host/system/thread.h"
#include "platform/runtime/print.h"

namespace sootwire {
namespace {

constexpr int kLineNameBytes = 1024;

// Stops at the first character that is not a digit, so "2:5551234" gives 2. The bound is checked
// after each digit, so a long run is refused before the sum can overflow: 65535 passes, 65536
// fails and leaves value untouched.
bool leadingNumber(const char* text, uint32_t* value) {
  if (!text || *text < '0' || *text > '9') return false;
  uint64_t number = 0;
  for (; *text >= '0' && *text <= '9'; ++text) {
    number = number * 10 + static_cast<uint64_t>(*text - '0');
    if (number > 0xFFFF) return false;
  }
  *value = static_cast<uint32_t>(number);
  return true;
}

}  // namespace

ModemModule* ModemModule::Create(int maximumRecord, int receiveSlots, int sendSlots) {
  auto* module = new ModemModule;
  if (!module) return nullptr;
  std::strcpy(module->tag, "TAPI");
  LockInit(&module->lock);
  module->state = kCreating;
  try {
    module->loop = std::thread([module] { module->Loop(); });
  } catch (const std::system_error&) {
    PRINT_print(PRINT_CONNECTION, "ModemModule::Create - the message-loop thread did not start\n");
    LockDelete(&module->lock);
    delete module;
    return nullptr;
  }
  while (module->CurrentState() == kCreating) host::sleepMs(1);
  // The loop thread has decided by now: kIdle means the application, device count and queue are
  // stored, kUnavailable means there is no line to use and no serial module is created.
  if (module->CurrentState() == kUnavailable ||
      !(module->serial = SerialModule::Create(maximumRecord, receiveSlots, sendSlots))) {
    // In kUnavailable the loop has already closed its application and is ending, so the join alone
    // is enough. Otherwise it still waits for messages and must be told to quit, or the join would
    // not return.
    if (module->CurrentState() != kUnavailable) {
      PRINT_print(PRINT_CONNECTION, "ModemModule::Create - no serial module for the calls\n");
      host::lineShutdown(module->application);
      host::ThreadQueueQuit(module->loopQueue);
    }
    module->loop.join();
    LockDelete(&module->lock);
    delete module;
    return nullptr;
  }
  return module;
}

CommModule* ModemModule::Construct(int maximumRecord, int receiveSlots, int sendSlots) {
  return Create(maximumRecord, receiveSlots, sendSlots);
}

void ModemModule::Loop() {
  uint32_t queue = host::ThreadQueueCreate();
  int32_t opened = 0;
  uint32_t count = 0;
  if (host::lineInitialize(&opened, LineEvent, &count) == 0 && count > 0) {
    {
      LockHold hold(&lock);
      application = opened;
      deviceCount = count;
      loopQueue = queue;
    }
    // Create goes on as soon as it reads kIdle, so the three fields above must be stored before
    // this step.
    SetState(kIdle);
    host::ThreadMessage message;
    while (host::ThreadQueueGet(&message)) host::ThreadQueueDispatch(message);
  } else {
    PRINT_print(PRINT_CONNECTION, "ModemModule::Loop - no modem is set up\n");
    if (opened) host::lineShutdown(opened);
  }
  host::ThreadQueueDestroy();
  SetState(kUnavailable);
}

void ModemModule::Destroy() {
  {
    // Waiting for events lets a running call handler finish. After that kShuttingDown matches no
    // case in Connected or Dropped, so a late event opens no line. The hold ends before the join
    // because the loop thread may itself be waiting for events.
    std::lock_guard<std::recursive_mutex> hold(events);
    SetState(kShuttingDown);
  }
  serial->Destroy();
  serial = nullptr;
  host::lineShutdown(application);
  lineHandle = callHandle = -1;
  host::ThreadQueueQuit(loopQueue);
  // The loop ends with SetState, which takes the lock, so both the lock and the object must
  // outlive the thread.
  loop.join();
  LockDelete(&lock);
  delete this;
}

void ModemModule::SetState(int value) {
  LockHold hold(&lock);
  state = value;
}

// Takes only the short lock and not events, so Status can read the state while a redial sleeps
// with events held.
int ModemModule::CurrentState() {
  LockHold hold(&lock);
  return state;
}

// A lost call still reads as connected while it is dialled or awaited again, so the caller sees no
// break. Once the call is up the serial state decides: kConnected with a serial module in
// kConnecting gives kStatusOpening.
int ModemStatusFor(int state, int serialState) {
  switch (state) {
    case ModemModule::kIdle:
    case ModemModule::kFailed:
      return kStatusIdle;
    case ModemModule::kDialling:
    case ModemModule::kWaiting:
      return kStatusOpening;
    case ModemModule::kRedialling:
    case ModemModule::kRewaiting:
      return kStatusConnected;
    case ModemModule::kConnected:
      break;
    default:
      return kStatusOther;
  }
  switch (serialState) {
    case SerialModule::kClosed:
    case SerialModule::kDisconnected:
      return kStatusIdle;
    case SerialModule::kConnecting:
    case SerialModule::kListening:
      return kStatusOpening;
    case SerialModule::kConnected:
    case SerialModule::kOpened:
      return kStatusConnected;
    default:
      return kStatusOther;
  }
}

int ModemModule::StatusOf(int moduleState) const { return ModemStatusFor(moduleState, SerialModule::kClosed); }

int ModemModule::Status() {
  int now = CurrentState();
  return ModemStatusFor(now, now == kConnected ? serial->State() : SerialModule::kClosed);
}

int ModemModule::Resolve(const char* text, char* buffer, int size, char separator) {
  if (!buffer || size < 2) return kSootwireRefused;
  std::strcpy(buffer, "*");
  if (!text || !*text) return kSootwireFailed;
  if (size < kModemResolveMinimum || std::strlen(text) + 2 > static_cast<size_t>(size)) return kSootwireRefused;
  bool listing = std::strcmp(text, "localhost") == 0;
  int at = 0;
  for (uint32_t index = 0; index < deviceCount; ++index) {
    uint32_t version = 0;
    char name[kLineNameBytes];
    if (host::lineNegotiateAPIVersion(application, index, host::kLineVersionLowest, host::kLineVersionHighest,
                                      &version) != 0 ||
        host::lineGetDevCaps(application, index, version, name, sizeof name) != 0 || !name[0])
      continue;
    if (!listing) {
      if (strcasecmp(name, text) != 0) continue;
      // The index gets two terminators, the same ending as a list of names, and DeviceOf reads it
      // back with leadingNumber.
      std::snprintf(buffer, static_cast<size_t>(size), "%u%c", index, '\0');
      buffer[std::strlen(buffer) + 1] = '\0';
      return 1;
    }
    size_t length = std::strlen(name);
    // The name, its separator or terminator, and the final terminator.
    if (at + (at > 0 ? 1 : 0) + static_cast<int>(length) + 2 > size) return kSootwireRefused;
    // With "A1" and "B2" and a comma the buffer becomes "A1,B2" plus two terminators. The check
    // for the second name asks for 2 + 1 + 2 + 2 = 7 bytes, exactly what is written.
    if (at > 0) buffer[at++] = separator;
    std::memcpy(buffer + at, name, length);
    at += static_cast<int>(length);
  }
  if (!listing) return 0;
  buffer[at] = buffer[at + 1] = '\0';
  return 1;
}

// A text that starts with a digit is taken as an index at once; other text is looked up as a line
// name and its index read from the answer. Null or empty text fails in leadingNumber, and an index
// at or past deviceCount is refused.
int ModemModule::DeviceOf(const char* text, uint32_t* index) {
  char resolved[kModemResolveMinimum];
  if (text && *text && (*text < '0' || *text > '9')) {
    if (Resolve(text, resolved, sizeof resolved, ',') != 1) return kSootwireBadAddress;
    text = resolved;
  }
  if (!leadingNumber(text, index) || *index >= deviceCount) return kSootwireBadAddress;
  return 0;
}

int ModemModule::Listen(const char* text) {
  std::lock_guard<std::recursive_mutex> hold(events);
  if (CurrentState() != kIdle) return kSootwireWrongState;
  uint32_t index = 0;
  if (int failed = DeviceOf(text, &index)) return failed;
  device = index;
  // The empty number marks the answering side: after a connected call is lost, Dropped reads it to
  // choose between waiting and dialling.
  number[0] = '\0';
  SetState(kWaiting);
  // In kWaiting this opens the line for answering. The result is 0 even if that fails; the failure
  // shows as kFailed in the state.
  Dropped(false);
  return 0;
}

int ModemModule::Connect(const char* text) {
  std::lock_guard<std::recursive_mutex> hold(events);
  if (CurrentState() != kIdle) return kSootwireWrongState;
  const char* colon = text ? std::strchr(text, ':') : nullptr;
  uint32_t index = 0;
  // "2:5551234" selects device 2 and leaves "5551234" to dial. The number may have at most 63
  // characters, so that the copy below fits with its terminator.
  if (!colon || !leadingNumber(text, &index) || index >= deviceCount ||
      std::strlen(colon + 1) >= sizeof number)
    return kSootwireBadAddress;
  device = index;
  std::strcpy(number, colon + 1);
  SetState(kDialling);
  Dropped(false);
  return 0;
}

void ModemModule::Unlisten() {
  std::lock_guard<std::recursive_mutex> hold(events);
  serial->Unlisten();
  CloseLine();
  // This also leads out of kFailed, which Listen and Connect do not accept as a starting state.
  // kUnavailable stays, because the message loop has ended.
  if (CurrentState() != kUnavailable) SetState(kIdle);
}

void ModemModule::Unconnect() {
  std::lock_guard<std::recursive_mutex> hold(events);
  serial->Unconnect();
  CloseLine();
  if (CurrentState() != kUnavailable) SetState(kIdle);
}

int ModemModule::Send(const void* data, int length, int flags) { return serial->Send(data, length, flags); }

int ModemModule::Peek(void* destination, int size, uint32_t* time) { return serial->Peek(destination, size, time); }

int ModemModule::Recv(void* destination, int size, uint32_t* time) {
  // Any negative answer from the serial module's Peek is reported as kSootwireOther, without
  // trying to receive.
  if (serial->Peek(nullptr, 0, nullptr) < 0) return kSootwireOther;
  return serial->Recv(destination, size, time);
}

bool ModemModule::OpenLine(bool answering) {
  uint32_t version = 0;
  if (host::lineNegotiateAPIVersion(application, device, host::kLineVersionLowest, host::kLineVersionHighest,
                                    &version) != 0)
    return false;
  uint32_t privileges = answering ? host::LINECALLPRIVILEGE_OWNER : host::LINECALLPRIVILEGE_NONE;
  int32_t opened = -1;
  // The object's own address travels as the instance value, and LineEvent casts it back to find
  // the module.
  if (host::lineOpen(application, device, &opened, version, reinterpret_cast<uintptr_t>(this), privileges,
                     host::LINEMEDIAMODE_DATAMODEM) != 0)
    return false;
  lineHandle = opened;
  return true;
}

void ModemModule::CloseLine() {
  if (lineHandle >= 0) host::lineClose(lineHandle);
  lineHandle = callHandle = -1;
}

bool ModemModule::Dial() {
  int32_t call = -1;
  // A positive answer is only a request number: the dial was accepted, not completed. It is kept
  // so that LineEvent can match a later failure reply to this dial.
  lastRequest = host::lineMakeCall(lineHandle, &call, number);
  if (lastRequest > 0) {
    callHandle = call;
    return true;
  }
  PRINT_print(PRINT_CONNECTION, "ModemModule::Dial - the dial was refused (%d)\n", lastRequest);
  CloseLine();
  SetState(kFailed);
  return false;
}

void ModemModule::ReopenForAnswer() {
  CloseLine();
  if (!OpenLine(true)) SetState(kFailed);
}

void ModemModule::RedialOrFail(bool pause) {
  CloseLine();
  // The sleep runs with events held, so Unconnect and the other callers that take events wait
  // until the redial has been tried.
  if (pause) host::sleepMs(kModemRedialDelayMs);
  if (!OpenLine(false)) {
    SetState(kFailed);
    return;
  }
  Dial();
}

void ModemModule::Connected() {
  int now = CurrentState();
  // An answered call comes here straight from CallState, and the connected event for the same call
  // may follow. It then finds kConnected and changes nothing.
  if (now != kDialling && now != kWaiting && now != kRedialling && now != kRewaiting) return;
  int32_t handle = -1;
  if (host::lineGetID(lineHandle, "comm/datamodem", &handle) != 0) {
    CloseLine();
    SetState(kFailed);
    return;
  }
  char text[kSerialPortNameBytes];
  // The serial module takes the call's data port by name, so handle 7 becomes "TAPI7:".
  std::snprintf(text, sizeof text, "TAPI%d:", handle);
  // A serial module closed by a drop during its handshake starts it anew;
  // a paused link resumes.
  const bool fresh = now == kDialling || now == kWaiting || serial->State() == SerialModule::kClosed;
  const bool calling = now == kDialling || now == kRedialling;
  int result = !fresh ? serial->OpenPort(text) : calling ? serial->Connect(text) : serial->Listen(text);
  if (result != 0) {
    PRINT_print(PRINT_CONNECTION, "ModemModule::Connected - the serial module refused \"%s\" (%d)\n", text, result);
    CloseLine();
    SetState(kFailed);
    return;
  }
  SetState(kConnected);
}

// Starts the first attempt as well as later ones. An unanswered dial is repeated without a count,
// until a call connects, a line or dial is refused, or the caller disconnects.
void ModemModule::Dropped(bool redialPause) {
  switch (CurrentState()) {
    case kWaiting:
    case kRewaiting:
      ReopenForAnswer();
      break;
    case kDialling:
    case kRedialling:
      RedialOrFail(redialPause);
      break;
    case kConnected: {
      // A call lost before the serial module linked (its handshake still
      // running) is handled as a lost connected call, but the serial module
      // is closed rather than paused: its handshake runs again on the next
      // call. A link that ended otherwise stays ended.
      const int link = serial->State();
      if (link == SerialModule::kConnected) {
        // Opening a null port pauses the link instead of closing it, so Connected can resume it
        // with OpenPort on the next call.
        serial->OpenPort(nullptr);
      } else if (link == SerialModule::kConnecting || link == SerialModule::kListening) {
        PRINT_print(PRINT_CONNECTION, "ModemModule::Dropped - the call dropped during the serial handshake: %s\n",
                    number[0] ? "dialling again" : "waiting for a call again");
        serial->Unconnect();
      } else {
        break;
      }
      if (number[0]) {
        SetState(kRedialling);
        RedialOrFail(redialPause);
      } else {
        SetState(kRewaiting);
        ReopenForAnswer();
      }
      break;
    }
    default:
      break;
  }
}

void ModemModule::CallState(uint32_t call, uint32_t callState) {
  std::lock_guard<std::recursive_mutex> hold(events);
  int now = CurrentState();
  if (callState == host::LINECALLSTATE_OFFERING) {
    if (now != kWaiting && now != kRewaiting) return;
    // As with dialling, only a positive request number means the answer was accepted; otherwise
    // the state stays as it was and the next offer can be taken.
    lastRequest = host::lineAnswer(static_cast<int32_t>(call));
    if (lastRequest > 0) {
      callHandle = static_cast<int32_t>(call);
      Connected();
    }
  } else if (callState == host::LINECALLSTATE_CONNECTED) {
    Connected();
  } else if (callState == host::LINECALLSTATE_DISCONNECTED) {
    Dropped(true);
  }
}

void ModemModule::LineEvent(uint32_t device, uint32_t message, uintptr_t instance, uintptr_t param1, uintptr_t param2,
                            uintptr_t) {
  auto* module = reinterpret_cast<ModemModule*>(instance);
  if (message == host::LINE_CALLSTATE) {
    module->CallState(device, static_cast<uint32_t>(param1));
    return;
  }
  // A reply carries the request number in param1 and its result in param2, where only a negative
  // result is a failure.
  if (message != host::LINE_REPLY || static_cast<intptr_t>(param2) >= 0) return;
  // A refused dial or answer: the line cannot carry the call.
  std::lock_guard<std::recursive_mutex> hold(module->events);
  int now = module->CurrentState();
  // A late failure of an earlier request must not close the present line: if request 7 was
  // replaced by 8, a reply for 7 is ignored.
  if (static_cast<int32_t>(param1) != module->lastRequest || now == kShuttingDown || now == kIdle) return;
  PRINT_print(PRINT_CONNECTION, "ModemModule::LineEvent - request %d failed\n", static_cast<int>(param1));
  module->CloseLine();
  module->SetState(kFailed);
}

}  // namespace sootwire
