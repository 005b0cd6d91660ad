#pragma once
// The comm object of network play and the online session: others ask them
// whether a network session is connected and let them report the match.

#include <cstdint>

// What the executor's network proxy receives through the comm object.
class CExecutorLink {
 public:
  // One block of executor messages from a peer (the message port's format).
  virtual void OnExecutorMessages(const uint8_t* block, int size) = 0;
  // The peers confirmed the proxy's reset or ready change: code 2 or 3.
  virtual void OnExecutorConfirmed(int code) = 0;

 protected:
  ~CExecutorLink() = default;
};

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

  // The executor's message port and the set-up session's confirmations, for
  // the executor's network proxy; a comm object without them sends nothing,
  // confirms nothing and lets no one change the other team.
  // Opens the port for link (null closes it).
  virtual void OpenExecutorPort(CExecutorLink* link);
  // Sends one block of executor messages to every peer; true when sent.
  virtual bool SendExecutorMessages(const uint8_t* block, int size);
  // Asks the peers to confirm a reset or ready change (the link hears the code).
  virtual void RequestExecutorConfirm();
  // Moves the set-up session from its first stage to the second and sends the
  // stage message; nothing in another stage.
  virtual void AdvanceSetupStage();
  // True when the session's player index is at least 1 and that player's lock byte is clear.
  virtual bool MayChangeOtherTeam();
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
