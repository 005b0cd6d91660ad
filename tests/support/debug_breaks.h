#pragma once
// Collects what the assertion facility is called with, in order.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/runtime/debug_break.h"

inline std::vector<std::string>& debugBreaks() {
  static std::vector<std::string> texts;
  return texts;
}

// Sends the assertion facility to the collection, emptied, for one scope.
class DebugBreakCapture {
 public:
  DebugBreakCapture() {
    debugBreaks().clear();
    DebugBreakSetHook([](const char* text) { debugBreaks().push_back(text); });
  }
  ~DebugBreakCapture() { DebugBreakSetHook(nullptr); }
  DebugBreakCapture(const DebugBreakCapture&) = delete;
  DebugBreakCapture& operator=(const DebugBreakCapture&) = delete;
};
