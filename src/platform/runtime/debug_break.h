#pragma once
// The assertion facility: a programming error is formatted, shown in an
// attached debugger's console and breaks into it; without a debugger the call
// returns, so the code after each check must stay safe.

// A test's view of the facility: called with the formatted text instead of
// the debugger (null: the debugger again).
using DebugBreakHook = void (*)(const char* text);
void DebugBreakSetHook(DebugBreakHook hook);

void DebugBreakIfDebugged(const char* format, ...) __attribute__((format(printf, 1, 2)));
