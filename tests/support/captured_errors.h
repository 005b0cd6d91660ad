#pragma once
// Collects what platform calls report through PRINT_error.

#include <cstdarg>
#include <cstdio>
#include <string>

#include "platform/print.h"

inline std::string& capturedErrors() {
  static std::string text;
  return text;
}

inline void captureError(const char* format, ...) {
  char text[PRINT_ERROR_BYTES];
  va_list arguments;
  va_start(arguments, format);
  std::vsnprintf(text, sizeof(text), format, arguments);
  va_end(arguments);
  capturedErrors() += text;
}

// Sends PRINT_error to the collection, emptied.
inline void captureErrors() {
  capturedErrors().clear();
  PRINT_seterroroutput(captureError);
}

// The collection for the life of one object; PRINT_fatal is the error output again afterwards.
class ErrorCapture {
 public:
  ErrorCapture() { captureErrors(); }
  ~ErrorCapture() { PRINT_seterroroutput(nullptr); }
  ErrorCapture(const ErrorCapture&) = delete;
  ErrorCapture& operator=(const ErrorCapture&) = delete;

  const std::string& reports() const { return capturedErrors(); }
};
