#pragma once
// Least create-team object: it answers IZYVCreateTeam by name, and every
// member answers E_NOTIMPL until team creation is built.

#include "host/com/dispatch.h"

constexpr host::com::InterfaceId IID_IZYVCreateTeam = 0x5A59000E;

class CZYVCreateTeam final : public host::com::DispatchObject {
 public:
  // A new object with one reference, or null.
  static CZYVCreateTeam* Create();

 private:
  CZYVCreateTeam();
  ~CZYVCreateTeam() override = default;
};
