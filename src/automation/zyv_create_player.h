#pragma once
// Least create-player object: it answers IZYVCreatePlayer by name, and every
// member answers E_NOTIMPL until player creation is built.

#include "host/com/dispatch.h"

constexpr host::com::InterfaceId IID_IZYVCreatePlayer = 0x5A59000D;

class CZYVCreatePlayer final : public host::com::DispatchObject {
 public:
  // A new object with one reference, or null.
  static CZYVCreatePlayer* Create();

 private:
  CZYVCreatePlayer();
  ~CZYVCreatePlayer() override = default;
};
