#pragma once
// Periodic tasks: functions run on the main thread whenever it waits (every
// wait loop calls SYNCTASK_run), each with a period and a first delay in timer
// ticks. Tasks may be added and removed from any thread.

constexpr int SYNCTASK_SLOTS = 16;

// Called as task(argument, ticks late); returns a value ORed into SYNCTASK_run's result.
using SyncTask = int (*)(int argument, int ticksLate);

// Registers a task, or re-registers it with the new period and delay. Period -1
// runs it on every SYNCTASK_run, 0 at most once a tick, n every n ticks; the
// first run is due delay ticks from now. A full list is reported
// ("SYNCTASK_add - LIST FULL") and changes nothing. 1 when stored, else 0.
int SYNCTASK_add(SyncTask task, int period, int delay);
// Frees the slot of the task; nothing when it is not listed.
void SYNCTASK_remove(SyncTask task);
// True while the task is registered.
bool SYNCTASK_has(SyncTask task);
// Runs every due task once and returns the OR of their results. A task that is
// running (and waits, calling this again) is not entered a second time.
int SYNCTASK_run(int argument);
