#pragma once
// The debugger the process runs under, if any: its output window is the
// debugger's console, which shows the process's standard error.

namespace host {

// True when a debugger (any tracer) is attached to this process now.
bool debuggerAttached();
// True when a /proc status text names a tracer ("TracerPid:" not 0).
bool statusShowsTracer(const char* statusText);
// Writes text to the attached debugger's console; nothing when none is attached.
void debuggerOutput(const char* text);
// Stops in the attached debugger (a breakpoint trap); nothing when none is attached.
void debuggerBreak();

}  // namespace host
