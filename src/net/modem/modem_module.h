#pragma once
// The "TAPI" comm module: a modem call, dialled or answered through the line
// devices of the host, whose data line then carries records through a serial
// module. A thread of its own initialises the line devices and runs the
// message loop that receives their call events. When a connected call drops,
// the calling side dials again and the answering side waits for the next
// call; the serial module is paused meanwhile and resumed on the new call, so
// no record in flight is lost or reordered.

#include <cstdint>
#include <mutex>
#include <thread>

#include "net/modules/comm_module.h"
#include "net/serial/serial_module.h"

namespace sootwire {

constexpr int kModemNumberBytes = 64;
constexpr int kModemResolveMinimum = 64;
// The pause before a dropped or refused call is dialled again.
constexpr int kModemRedialDelayMs = 500;

// The Status answer of a modem module in state, whose serial module is in
// serialState (which decides while the call is connected).
int ModemStatusFor(int state, int serialState);

class ModemModule : public CommModule {
 public:
  enum : int {
    kCreating = 0,
    kUnavailable = 1,
    kIdle = 2,
    kDialling = 3,
    kWaiting = 4,
    kConnected = 5,
    kRedialling = 6,
    kRewaiting = 7,
    kFailed = 8,
    kShuttingDown = 9
  };

  // The module, or null when no modem is set up or a part cannot start.
  static ModemModule* Create(int maximumRecord, int receiveSlots, int sendSlots);

  CommModule* Construct(int maximumRecord, int receiveSlots, int sendSlots) override;
  void Destroy() override;
  // "localhost": every line name, separated, ending with two terminators; a
  // line name: its device index. -1 empty text, -6 output too small.
  int Resolve(const char* text, char* buffer, int size, char separator) override;
  // "device" or a line name: answers calls on that modem.
  int Listen(const char* text) override;
  void Unlisten() override;
  // "device:number": dials the number on that modem; -3 without ":".
  int Connect(const char* text) override;
  void Unconnect() override;
  void Callback(NotifyFunction) override {}
  int Status() override;
  int Send(const void* data, int length, int flags) override;
  int Peek(void* destination, int size, uint32_t* time) override;
  int Recv(void* destination, int size, uint32_t* time) override;

  // The serial module that carries the call's records.
  SerialModule* Serial() { return serial; }

 private:
  ModemModule() = default;
  ~ModemModule() override = default;
  int StatusOf(int moduleState) const override;

  static void LineEvent(uint32_t device, uint32_t message, uintptr_t instance, uintptr_t param1, uintptr_t param2,
                        uintptr_t param3);
  void Loop();
  void SetState(int value);
  int CurrentState();
  void CallState(uint32_t call, uint32_t callState);
  void Connected();
  void Dropped(bool redialPause);
  bool OpenLine(bool answering);
  void CloseLine();
  // Dials the number again; false (line closed, failed) when refused.
  bool Dial();
  void ReopenForAnswer();
  void RedialOrFail(bool pause);
  int DeviceOf(const char* text, uint32_t* device);

  SerialModule* serial = nullptr;
  uint32_t device = 0;
  uint32_t deviceCount = 0;
  int32_t application = 0;
  int32_t lineHandle = -1;
  int32_t callHandle = -1;
  int32_t lastRequest = 0;
  char number[kModemNumberBytes] = {};
  uint32_t loopQueue = 0;
  std::thread loop;
  // Serialises the line event handler between the message loop and the callers.
  std::recursive_mutex events;
};

}  // namespace sootwire
