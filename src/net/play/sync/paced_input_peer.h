#pragma once
// The paced in-game peer (game modes 3 and 4): a send thread sends this
// machine's input every 33 ms; frames from the other machine get due times
// as they arrive and are handed to the match once due. The send interval
// moves between 1 and 2 by the loss statistics.

#include <atomic>
#include <cstdint>
#include <mutex>

#include "net/play/comm.h"
#include "net/play/sync/frame_clock.h"
#include "net/play/sync/peer_rules.h"
#include "net/play/sync/remote_input_peer.h"
#include "net/play/sync/update_queue.h"
#include "platform/runtime/thread.h"

class CPacedInputPeer final : public CNetMatchLink, public CInputPeerReceiver, public NILCounted<CPacedInputPeer> {
 public:
  static constexpr const char* kTag = "CPacedInputPeer";
  using NILCounted<CPacedInputPeer>::operator new;
  using NILCounted<CPacedInputPeer>::operator delete;
  static constexpr int kSendMs = 33;
  static constexpr int kQueueFrames = 30;
  static constexpr int kStartTries = 500;

  // The peer of a match over the comm object's session; Start binds it.
  // Nothing in the peer depends on the set-up's armed flag.
  explicit CPacedInputPeer(int32_t armed);
  // A peer over the caller's transport and services; times in milliseconds
  // of time (the monotonic clock when null). Nothing is owned.
  CPacedInputPeer(CInputPeerTransport* transport, CInputPeerServices* services, const NetClockTime* time);
  ~CPacedInputPeer() override;
  CPacedInputPeer(const CPacedInputPeer&) = delete;
  CPacedInputPeer& operator=(const CPacedInputPeer&) = delete;

  // Starts the link: the first message on channel 8, then the send thread
  // (threaded false: the caller runs SendPass itself).
  void Start() override { Begin(true); }
  bool Begin(bool threaded);
  void OnTimeJump(int) override {}
  // Stops and joins the send thread and unbinds from the session.
  void Stop();
  // The match end: an empty frame is queued.
  void End() override;
  // Told that the local side waits for the players (2): the start of the faceoff goes out with the local frames.
  void Tell(int what) override;

  // One pass of the send thread.
  void SendPass();
  // A packet received on channel 8 (taken or dropped: always 0).
  int OnFrame(const uint8_t* packet, int length) override;
  bool CanTakeFrame() const override { return true; }
  // The paced peer takes no control messages.
  bool OnControl(int, const uint8_t*, int) override { return false; }
  void OnUserLeft(int usersLeft) override {
    if (usersLeft == 1) services->OpponentLeft();
  }
  // The next frame once its due time has come: 1 with it in out, else 0.
  int NextFrame(uint8_t* out);
  // The due time of the last frame handed out.
  int32_t FrameTime() const { return frameTime; }
  void Raise(CRemoteInputPeer::Request request, uint32_t word = 0);

  bool Running() const { return running.load(); }
  int SendInterval() const { return interval.load(); }
  void SetSendInterval(int value) { interval.store(value); }
  bool Paused() const { return paused.load(); }
  int Queued() const { return queue.Count(); }
  int32_t NowMs() const;

 private:
  static void threadMain(void* self);
  static int nextFrameHook(uint8_t* frame);
  static int32_t frameTimeHook();
  bool bindSession();
  void sendRequest();

  CInputPeerServices gameServices;
  CInputPeerTransport* transport = nullptr;
  CInputPeerServices* services = nullptr;
  class CPeerSessionLink* session = nullptr;
  NetClockTime time;
  std::atomic<bool> running{false};
  std::atomic<bool> ending{false};
  std::atomic<bool> paused{false};
  std::atomic<int> interval{1};
  int intervalCount = 0;
  bool firstFrame = true;
  NetLossStats stats;
  std::mutex sendLock;
  uint8_t lastLocal[NETFRAME_BYTES] = {};
  uint8_t lastRemote[NETFRAME_BYTES] = {};
  CUpdateQueue queue{kQueueFrames, 1};
  int32_t lastDue = 0;
  int32_t drift = 0;
  int32_t frameTime = 0;
  std::atomic<uint8_t> requests[CRemoteInputPeer::REQ_COUNT] = {};
  std::atomic<uint32_t> padWord{0};
  PlatformThread thread{};
  bool threadRunning = false;
};
