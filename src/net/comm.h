#pragma once
// The comm object of network play and the online session: others ask them
// whether a network session is connected and let them report the match.

#include <cstdint>

class CZYVComm {
 public:
  // The comm object, or none when no network session exists.
  static CZYVComm* Instance();
  // Makes comm the comm object (null: none); the network session sets it.
  static void Install(CZYVComm* comm);
  virtual ~CZYVComm() = default;
  // Keeps the session alive; the loading steps call it after every step.
  virtual void Poll() = 0;
  virtual bool IsConnected() = 0;
  // The network match object's link, called at the last loading step when connected.
  virtual void GetMatchLink() = 0;
  // True for flags 3 in the mode that allows 10 steps of clock catch-up.
  virtual bool TestOnlineFlags(int flags) = 0;
  // The network match object's reaction to a time jump (called with 0).
  virtual void OnTimeJump(int value) = 0;
};

class COnlineSession {
 public:
  static COnlineSession* Instance();
  // Makes session the online session (null: none).
  static void Install(COnlineSession* session);
  virtual ~COnlineSession() = default;
  virtual bool GetSideFlag() = 0;
  virtual void StartIdle() = 0;
};
