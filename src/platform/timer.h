#pragma once
// The platform timer (ticks at a fixed frequency), threads and sleeping.

#include <cstdint>

// Starts the tick counter at frequency ticks a second (0 asks for 100; values
// outside 1-10000 are reported and replaced by 100); returns the frequency.
int TIMER_init(int frequency);
void TIMER_stop();
uint32_t TIMER_getticks();
int TIMER_getfrequency();
// The task clock: advances with the ticks and is never reset.
uint32_t TIMER_gettaskclock();

// Records the calling thread as the main thread (once).
void THREAD_setmain();
// True when the calling thread is the main thread.
bool THREAD_ismain();

// Sleeps ms milliseconds; 0 gives up the rest of the time slice.
void SLEEP_ms(int ms);
