#pragma once
// The online session: reports a finished online match to the online-service
// client.

class COnlineSession {
 public:
  static COnlineSession* Instance();
  // Makes session the online session (null: none).
  static void Install(COnlineSession* session);
  virtual ~COnlineSession() = default;
  virtual bool GetSideFlag() = 0;
  virtual void StartIdle() = 0;
};
