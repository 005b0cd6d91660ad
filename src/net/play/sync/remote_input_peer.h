#pragma once
// The lock-step in-game peer of a network match (game modes 1 and 2). Both
// machines send their own input frame each step (delta-coded, on channel 8)
// and merge it with the other machine's frame of the same step, the host's
// first, into the frame their simulations run: both run the same frames.
// Control messages travel on channel 7: the starting handshake (kinds 1 and
// 2) and the in-game menus' requests from the joining side (kinds 3-8). The
// host compares the machines' consistency records and answers a mismatch
// with the resynchronisation message 24.
//
// The peer reaches the wire through CInputPeerTransport and the match
// through CInputPeerServices: the game binds the network session and the
// in-game menus, tests bind their own.

#include <cstdint>

#include "net/play/comm.h"
#include "net/play/sync/frame_clock.h"
#include "net/play/sync/peer_rules.h"
#include "net/play/sync/update_queue.h"

class CNetInputRings;

// Control message kinds on channel 7.
enum NetControlKind : int {
  NETCTL_START = 1,
  NETCTL_STARTED = 2,
  NETCTL_RESYNC_ON = 3,
  NETCTL_RESYNC_OFF = 4,
  NETCTL_READY = 5,
  NETCTL_PAUSE = 6,
  NETCTL_RESTART = 7,
  NETCTL_PAD_SLOT = 8,
  // Either side, once its match is over: the other may leave the session
  // when its own match is over too.
  NETCTL_ENDED = 9,
};
// In-game messages the peers post (the in-game message ring's codes).
enum NetInGameMessage : int {
  NETMSG_PAUSE = 14,
  NETMSG_RESUME = 15,
  NETMSG_READY = 16,
  NETMSG_RESTART = 17,
  NETMSG_PAD_NOTICE = 18,
  NETMSG_RESYNC = 24,
};

class CInputPeerTransport {
 public:
  // One packet on channel 8 to the other machine; false when the stream did not take it.
  virtual bool SendFrame(const uint8_t* packet, int length) = 0;
  // One control message on channel 7; false when not taken.
  virtual bool SendControl(int kind, const uint8_t* payload, int length) = 0;

 protected:
  ~CInputPeerTransport() = default;
};

// What a peer takes from the other machine.
class CInputPeerReceiver {
 public:
  // Whether OnFrame would take a frame now.
  virtual bool CanTakeFrame() const = 0;
  // A packet received on channel 8: 0 when taken (or dropped as malformed),
  // 1 when it must stay in the stream.
  virtual int OnFrame(const uint8_t* packet, int length) = 0;
  // A control message received on channel 7; false when refused.
  virtual bool OnControl(int kind, const uint8_t* payload, int length) = 0;
  // The session lost a user; usersLeft are still present.
  virtual void OnUserLeft(int usersLeft) = 0;

 protected:
  ~CInputPeerReceiver() = default;
};

class CInputPeerServices {
 public:
  virtual ~CInputPeerServices() = default;
  // Fills the local input frame from the pads (a full frame, 208 bytes).
  virtual void SampleFrame(uint8_t* frame);
  // Posts an in-game message; false when the ring is full.
  virtual bool PostMessage(int code, const void* payload, int length);
  // True while a controller's in-game menu request is pending.
  virtual bool RequestPending();
  // The clock value message 24 carries.
  virtual int32_t ClockValue();
  // The match's special state: frames are queued even while paused.
  virtual bool SpecialState();
  // Copies up to two unacknowledged consistency records to packet + offset;
  // the new offset.
  virtual int AttachRecords(uint8_t* packet, int offset, int capacity);
  virtual void AcknowledgeRecords();
  // The host's input rings (null: none).
  virtual CNetInputRings* Rings();
  // Reports the finished match through the online session and deletes it.
  virtual void ReportResult();
  // A mismatch of the input check (2, 3 or 4) found on the host.
  virtual void Desync(int result);
  // The opponent left the session.
  virtual void OpponentLeft();
};

class CPeerSessionLink;

class CRemoteInputPeer : public CNetMatchLink, public CInputPeerReceiver, public NILCounted<CRemoteInputPeer> {
 public:
  static constexpr const char* kTag = "CRemoteInputPeer";
  using NILCounted<CRemoteInputPeer>::operator new;
  using NILCounted<CRemoteInputPeer>::operator delete;
  static constexpr int kQueueFrames = 20;
  static constexpr int kCommandBytes = 832;
  static constexpr int kCorrectionRuns = 30;
  // Requests of the in-game menus, handled in this order, one a frame step.
  enum Request : int { REQ_PAUSE, REQ_RESTART, REQ_RESYNC_ON, REQ_RESYNC_OFF, REQ_READY, REQ_PAD_SLOT, REQ_REPORT, REQ_COUNT };
  enum LinkState : int { LINK_NEW = 0, LINK_STARTING = 1, LINK_RUNNING = 2, LINK_ENDING = 3 };

  // The peer of a match over the comm object's session, made by the set-up
  // session when it launches the match; Start binds it. Nothing in the peer
  // depends on the set-up's armed flag.
  explicit CRemoteInputPeer(int32_t armed);
  // A peer over a transport of the caller's: host says whether this machine
  // hosts, remotePlayer is the other machine's player id. clock, transport
  // and services are not owned.
  CRemoteInputPeer(bool host, int remotePlayer, NetFrameClock* clock, CInputPeerTransport* transport,
                   CInputPeerServices* services);
  CRemoteInputPeer(const CRemoteInputPeer&) = delete;
  CRemoteInputPeer& operator=(const CRemoteInputPeer&) = delete;
  // Unbinds from the session and the match (see Stop).
  ~CRemoteInputPeer() override;

  // Link interface: starting (1), the next frame for the simulation, ending
  // (3). A session peer opens its channels, the frame clock and the input
  // checks and installs itself into the input pacing; false (reported) when
  // it cannot.
  void Start() override;
  void OnTimeJump(int) override {}
  bool Started() const { return state != LINK_NEW; }
  // Undoes what Start made: the pacing reset, the input checks destroyed,
  // channels 6-8 closed, receivers, queues and the frame clock deleted.
  void Stop();
  int NextFrame(uint8_t* out) { return clock->NextFrame(out); }
  // The match is over: the frame steps queue empty frames from here on and
  // the other machine is told (kind 9, sent again by Finished until taken).
  void End() override;
  // Hands on what arrived and answers whether the other machine's match is
  // over too or it left; either way nothing of ours is still needed there.
  bool Finished() override;
  // Told that the local side waits for the players (2): the local frames
  // carry the start of the faceoff (command 25), which both machines apply
  // at the same step; posted again on the next frame steps while refused.
  void Tell(int what) override;
  // The frame clock's callback: one frame step for the ticks handed out.
  void OnTicks(int ticks);
  static void ClockCallback(void* self, int ticks, int sameTicks);

  // A frame stays in the stream while the remote queue is full.
  int OnFrame(const uint8_t* packet, int length) override;
  bool CanTakeFrame() const override { return state != LINK_RUNNING || remoteQueue.Free() > 0; }
  bool OnControl(int kind, const uint8_t* payload, int length) override;
  // The in-game menus raise a request (REQ_PAD_SLOT with its packed word).
  void Raise(Request request, uint32_t word = 0);
  void OnUserLeft(int usersLeft) override;

  int State() const { return state; }
  bool Host() const { return host; }
  int SendInterval() const { return interval; }
  const NetLossStats& Stats() const { return stats; }
  int LastCheck() const { return lastCheck; }
  bool Paused() const { return paused; }
  uint8_t* PadSlots() { return padSlots; }
  uint8_t RequestFlag(int flag) const { return flag >= 1 && flag <= 3 ? flags[flag] : 0; }
  CUpdateQueue& LocalQueue() { return localQueue; }
  CUpdateQueue& RemoteQueue() { return remoteQueue; }
  // One merge pass (normally run by the frame step).
  void MergeStep();

 private:
  bool bindSession();
  static int nextFrameHook(uint8_t* frame);
  void frameStep();
  void hostCheck();
  void startingStep(uint8_t* frame);
  void runningSend(uint8_t* frame);
  void handleRequest();
  bool applyRequest(int request);
  bool applyHostControl(int kind, const uint8_t* payload, int length, int sender);
  void startRunning();
  void correctClock();
  bool appendMessages(uint8_t* merged);

  bool host = false;
  int remotePlayer = 0;
  CPeerSessionLink* session = nullptr;
  CInputPeerServices gameServices;
  NetFrameClock* clock = nullptr;
  CInputPeerTransport* transport = nullptr;
  CInputPeerServices* services = nullptr;
  int state = LINK_NEW;
  int interval = 1;
  int intervalCount = 0;
  bool firstFrame = true;
  bool resend = false;
  bool pauseRequest = false;
  bool paused = false;
  int pendingTotal = 0;
  uint8_t stepTotal = 0;
  bool ownsClock = false;
  CUpdateQueue localQueue{kQueueFrames, 1};
  CUpdateQueue remoteQueue{kQueueFrames, 1};
  CCommandQueue commands{kCommandBytes};
  NetLossStats stats;
  uint8_t lastLocal[NETFRAME_BYTES] = {};
  uint8_t lastRemote[NETFRAME_BYTES] = {};
  int players[2] = {0, -1};
  int lastCheck = 1;
  int mergeRuns = 0;
  int32_t localLag = 0;
  int32_t remoteLag = 0;
  uint8_t flags[4] = {};
  uint8_t requests[REQ_COUNT] = {};
  uint32_t padWord = 0;
  uint8_t padSlots[NETPAD_SLOTS] = {};
  bool endSent = false;
  bool remoteEnded = false;
  bool remoteLeft = false;
  bool readyPending = false;
};
