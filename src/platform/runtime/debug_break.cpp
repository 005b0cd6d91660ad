/*
 * Formats an assertion message and hands it to the installed hook or, without one, to the
 * debugger, followed by a break.
 */
#include "platform/runtime/debug_break.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>

#include "host/system/debugger.h"

namespace {

std::atomic<DebugBreakHook> breakHook{nullptr};

}  // namespace

void DebugBreakSetHook(DebugBreakHook hook) { breakHook.store(hook); }

void DebugBreakIfDebugged(const char* format, ...) {
  char text[512];
  va_list arguments;
  va_start(arguments, format);
  // Longer messages are cut to 511 characters plus the terminator.
  std::vsnprintf(text, sizeof(text), format, arguments);
  va_end(arguments);
  if (DebugBreakHook hook = breakHook.load()) {
    hook(text);
    return;
  }
  host::debuggerOutput(text);
  host::debuggerBreak();
}
