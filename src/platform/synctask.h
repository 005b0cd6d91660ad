#pragma once
// Periodic tasks: functions run on the main thread whenever it waits, each with a
// period and a first delay in timer ticks.

constexpr int SYNCTASK_SLOTS = 16;

// Called as task(argument, ticks late); returns a value ORed into SYNCTASK_run's result.
using SyncTask = int (*)(int argument, int ticksLate);

// Registers a task (or re-registers it); period -1 runs it on every round, 0 every tick.
int SYNCTASK_add(SyncTask task, int period, int delay);
void SYNCTASK_remove(SyncTask task);
// Runs every due task once; the OR of their results.
int SYNCTASK_run(int argument);
