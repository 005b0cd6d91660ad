#pragma once
// An in-game peer's side of the network session: channels 6 (kind 2), 7
// (kind 1, control messages) and 8 (kind 0, input frames) opened with the
// peer as their stream creator, the receivers of the other machine's
// messages, and the session's user events. What arrives is kept in the
// stream until the peer's next frame step takes it, so that a frame the peer
// cannot take yet stays there and is offered again.

#include <cstdint>

#include "net/nil/session.h"
#include "net/play/sync/remote_input_peer.h"

class CPeerSessionLink final : public NILXStreamCreator,
                               public NILXStreamListener,
                               public NILXSessionListener,
                               public CInputPeerTransport,
                               public NILCounted<CPeerSessionLink> {
 public:
  static constexpr const char* kTag = "CPeerSessionLink";
  using NILCounted<CPeerSessionLink>::operator new;
  using NILCounted<CPeerSessionLink>::operator delete;

  struct Sizes {
    int32_t queue6;
    int32_t blocks7;
    int32_t blocks8;
  };
  static constexpr Sizes kLockStep{5, 5, 21};
  static constexpr Sizes kPaced{8, 5, 8};

  // remotePlayer: the user the frames go to. The link is not open yet.
  CPeerSessionLink(NILSession* session, int32_t remotePlayer, const Sizes& sizes);
  ~CPeerSessionLink() override;
  CPeerSessionLink(const CPeerSessionLink&) = delete;
  CPeerSessionLink& operator=(const CPeerSessionLink&) = delete;

  // Opens the three channels and listens to the session; false (reported,
  // nothing left open) when a channel cannot be opened.
  bool Open();
  // A link opened for peer; null when it cannot be opened.
  static CPeerSessionLink* OpenFor(NILSession* session, int32_t remotePlayer, const Sizes& sizes,
                                   CInputPeerReceiver* peer);
  // Leaves the session and closes the channels.
  void Close();
  void SetPeer(CInputPeerReceiver* to) { peer = to; }
  // Hands what waits on channels 7 and 8 to the peer (also as it arrives).
  void Poll();

  bool SendFrame(const uint8_t* packet, int length) override;
  bool SendControl(int kind, const uint8_t* payload, int length) override;

  bool CreateReceiver(NILAddress* address, Receiver* receiver) override;
  bool AcceptsSender(NILAddress*) override { return true; }
  bool DeleteWithStream() override { return false; }
  int32_t OnData(NILXStreamReader* reader) override;
  void UserEvent(int32_t code, NILAddress* address) override;

 private:
  NILAddress* remoteAddress() const;

  NILSession* session;
  int32_t remotePlayer;
  Sizes sizes;
  CInputPeerReceiver* peer = nullptr;
  NILXStreamWriter* writers[3] = {};
  NILXStreamReader* readers[3] = {};
  bool listening = false;
};
