#pragma once
// The in-game peers the set-up session starts for a network match: the
// lock-step peer (game modes 1 and 2) and the paced peer (3 and 4).
// Least peers: the in-game synchronisation is not built yet, so each refuses to start the match.

#include <cstdint>

#include "net/nil/nil_alloc.h"
#include "net/play/comm.h"

class CRemoteInputPeer : public CNetMatchLink, public NILCounted<CRemoteInputPeer> {
 public:
  static constexpr const char* kTag = "CRemoteInputPeer";
  using NILCounted<CRemoteInputPeer>::operator new;
  using NILCounted<CRemoteInputPeer>::operator delete;

  explicit CRemoteInputPeer(int32_t argument) : argument(argument) {}
  // Refuses (reported on the "net" channel): Started() stays false.
  void Start() override;
  void OnTimeJump(int) override {}
  bool Started() const { return false; }
  virtual bool Paced() const { return false; }

 protected:
  int32_t argument;
};

class CPacedInputPeer final : public CRemoteInputPeer {
 public:
  explicit CPacedInputPeer(int32_t argument) : CRemoteInputPeer(argument) {}
  bool Paced() const override { return true; }
};
