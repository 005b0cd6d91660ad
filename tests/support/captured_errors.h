#pragma once
// Collects what platform calls report through PRINT_error, from any thread,
// in the order the reports came.

#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <string>

#include "platform/runtime/print.h"

inline std::mutex& capturedErrorsLock() {
  static std::mutex mutex;
  return mutex;
}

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
  std::lock_guard<std::mutex> hold(capturedErrorsLock());
  capturedErrors() += text;
}

// Sends PRINT_error to the collection, emptied.
inline void captureErrors() {
  {
    std::lock_guard<std::mutex> hold(capturedErrorsLock());
    capturedErrors().clear();
  }
  PRINT_seterroroutput(captureError);
}

// The collection for the life of one object; PRINT_fatal is the error output again afterwards.
class ErrorCapture {
 public:
  ErrorCapture() { captureErrors(); }
  ~ErrorCapture() { PRINT_seterroroutput(nullptr); }
  ErrorCapture(const ErrorCapture&) = delete;
  ErrorCapture& operator=(const ErrorCapture&) = delete;

  std::string reports() const {
    std::lock_guard<std::mutex> hold(capturedErrorsLock());
    return capturedErrors();
  }
  void clear() {
    std::lock_guard<std::mutex> hold(capturedErrorsLock());
    capturedErrors().clear();
  }
};
