#pragma once
// Collects what one debug channel prints, through a test output device.

#include <string>

#include "platform/runtime/print.h"

inline std::string& capturedPrints() {
  static std::string text;
  return text;
}

// Turns the channel on and sends every printed line to the collection, emptied.
inline void capturePrints(int channel) {
  capturedPrints().clear();
  PRINT_installdevice(5, "test", [](int, const char* text) { capturedPrints() += text; });
  PRINT_setdevice(5, true);
  PRINT_setchannel(channel, true);
}

inline bool printedLine(const std::string& text) { return capturedPrints().find(text) != std::string::npos; }
