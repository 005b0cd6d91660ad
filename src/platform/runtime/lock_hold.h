#pragma once
// Holds a platform critical section for the life of a scope.

#include "platform/runtime/critical_section.h"

class CSHold {
 public:
  explicit CSHold(PlatformCS* cs) : cs(cs) { CS_enter(cs); }
  ~CSHold() { CS_leave(cs); }
  CSHold(const CSHold&) = delete;
  CSHold& operator=(const CSHold&) = delete;

 private:
  PlatformCS* cs;
};
