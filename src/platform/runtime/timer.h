#pragma once
// The platform tick: a counter advanced at a fixed frequency (120 a second in
// the game) by a timer thread, woken by a one-shot timer that is re-armed on
// every tick from a 16.16 fixed-point period; the task clock of the periodic
// tasks; tick functions; and waits counted in ticks.

#include <cstdint>

constexpr int TIMER_TICK_FUNCTIONS = 8;

using TimerTickFunction = void (*)();

// Starts the tick at frequency ticks a second and returns it, or 0 when the
// timer could not be started. 0 asks for 100; values outside 1-10000 are
// reported and replaced by 100; above 1000 the timer cannot keep up (0).
int TIMER_init(int frequency);
// Stops the tick and the timer thread (also at exit).
void TIMER_stop();
// The tick counter; TIMER_init resets it.
uint32_t TIMER_getticks();
// The running frequency, 0 when stopped.
int TIMER_getfrequency();
// The task clock: advances with the ticks and is never reset.
uint32_t TIMER_gettaskclock();

// Registers a function that the timer thread calls on every tick (it must be
// short); false when all slots are taken.
bool TIMER_addtickfunction(TimerTickFunction function);
void TIMER_removetickfunction(TimerTickFunction function);

// Returns once the tick counter has advanced by n, running the periodic tasks
// while it waits; at once, reported, when the timer is stopped.
void TIMER_waitticks(int n);
// Sets the deadline n ticks from now.
void TIMER_setdeadline(int n);
// True once the tick counter has reached the deadline.
bool TIMER_deadlinepassed();
// Waits for the deadline like TIMER_waitticks; how many ticks past it the counter stands.
int TIMER_waitdeadline();
