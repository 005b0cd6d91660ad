#pragma once
// The "SERIAL" comm module: ordered, reliable records over a serial byte line
// (a port named "COM1".."COM4" with options, or the data line of a modem call
// named "TAPI<descriptor>"). Records travel in checksummed frames; a worker
// thread does all line I/O and runs the numbered-record protocol of the
// reliable UDP module: connection request and accept with an identifier,
// cumulative acknowledgements, resend requests, 2048 bytes in flight. A modem
// module pauses the link while a dropped call is re-established and resumes it
// on the next call, its rings and sequences kept.

#include <atomic>
#include <cstdint>
#include <thread>

#include "net/modules/comm_module.h"
#include "net/serial/serial_frame.h"

namespace sootwire {

constexpr uint32_t kSerialRequest = 1;
constexpr uint32_t kSerialAccept = 2;
constexpr uint32_t kSerialDisconnect = 3;
constexpr uint32_t kSerialResend = 4;
constexpr uint32_t kSerialFirstSequence = 101;
constexpr int kSerialWindowBytes = 2048;
constexpr int kSerialWriteBufferBytes = 2048;
constexpr uint32_t kSerialSilenceMs = 45000;
constexpr uint32_t kSerialKeepAliveMs = 1000;
constexpr int kSerialPortNameBytes = 32;

class SerialModule : public CommModule {
 public:
  enum : int {
    kClosed = 1,
    kConnecting = 2,
    kListening = 3,
    kConnected = 4,
    kOpened = 5,
    kClosing = 6,
    kDisconnected = 7,
    kStopping = 8,
    kShuttingDown = 9
  };

  // The module with its worker running, or null for unusable sizes (records
  // longer than a frame carries) or when the thread cannot start.
  static SerialModule* Create(int maximumRecord, int receiveSlots, int sendSlots);

  CommModule* Construct(int maximumRecord, int receiveSlots, int sendSlots) override;
  void Destroy() override;
  int Resolve(const char* text, char* buffer, int size, char separator) override;
  int Listen(const char* text) override;
  void Unlisten() override;
  int Connect(const char* text) override;
  void Unconnect() override;
  void Callback(NotifyFunction) override {}
  int Send(const void* data, int length, int flags) override;
  int Peek(void* destination, int size, uint32_t* time) override;
  int Recv(void* destination, int size, uint32_t* time) override;

  // Opens the named line ("COMn[:options]" or "TAPI<descriptor>[:]"); a null
  // name pauses a connected link. 0, -4 when the line cannot be opened or
  // the name does not fit its field, -8 in a state that cannot open.
  int OpenPort(const char* name);
  // The open line's descriptor (-1 when closed).
  int Descriptor();
  // Frames the reader dropped as corrupt.
  int DroppedFrames();
  // Handles bytes as the worker handles what it reads from the line.
  void TakeLineBytes(const uint8_t* bytes, int length);

 private:
  SerialModule(int maximumRecord) : reader(maximumRecord) { state = kClosed; }
  ~SerialModule() override;
  int StatusOf(int moduleState) const override;

  int OpenLocked(const char* name, int opened);
  void CloseLine();
  void Reset();
  void Work();
  void Pass();
  bool ReadLine();
  int FrameOut(uint32_t sequence, uint32_t acknowledgement, const uint8_t* payload, int length);
  void Flush();
  bool OutputPending() const;
  uint32_t NextUntransmitted();
  void Transmit();
  void Disconnect();
  void Release(uint32_t acknowledged);
  void Handle(const SerialFrame& frame);
  void Deliver(const SerialFrame& frame);
  void Wake();
  int Take(void* destination, int size, uint32_t* time, bool remove);
  void AwaitState(int leaving);

  int maximum;
  int line = -1;
  bool modemLine = false;
  int wakeDescriptor = -1;
  std::thread worker;
  uint32_t identifier = 0;
  uint32_t previousIdentifier = 0;
  SlotRing receive;
  uint32_t expected = kSerialFirstSequence;
  SlotRing send;
  int nextTransmit = 0;
  uint32_t nextSequence = kSerialFirstSequence;
  uint32_t lastTransmitted = kSerialFirstSequence - 1;
  // The acknowledgement word of the last frame sent.
  uint32_t acknowledgementSent = kSerialFirstSequence - 1;
  // A record was dropped because the receive ring was full.
  bool resendOwed = false;
  SerialFrameReader reader;
  uint8_t writeBuffers[2][kSerialWriteBufferBytes];
  int filling = 0;
  int fillCount = 0;
  // The buffer being written to the line: its bytes and how many went out.
  int writingCount = 0;
  int writingDone = 0;
  uint32_t lastSend = 0;
  uint32_t lastAccepted = 0;
  std::atomic<int> sharedState{kClosed};
};

}  // namespace sootwire
