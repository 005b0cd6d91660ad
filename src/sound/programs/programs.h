#pragma once
// Sound programs: the templates a bank carries, their instances, and the
// runner that gives every instance a control frame.

#include <cstdint>

struct SndBank;

// Checks every template and program of a bank image of size bytes; false
// (with a debug print) refuses the bank.
bool SND_programscheck(const uint8_t* image, uint32_t size);
// Makes a relocated bank's templates callable (under the lock).
void SND_programsprepare(SndBank* bank);
// Removes the templates' listeners and destroys their instances (under the lock).
void SND_programsrelease(SndBank* bank);
// The runner among the control listeners: added with the first bank, removed with the last.
void SND_programsstartrunner();
void SND_programsstoprunner();
// One runner pass (the control listener's work; tests and tools call it directly).
void SND_runprograms();
// While deferred (the stream players' service), the runner only counts its
// frames; resuming runs them, one pass each, and returns how many (under the lock).
void SND_deferprograms();
int SND_resumeprograms();
// Instances in the run list.
int SND_liveinstances();

// The module descriptor (".A1C") of size bytes: binds every record's
// function and flagged events and listens to the function's calls. -8 for a
// descriptor that does not fit its size or while one is bound; else 0.
int SND_bindmodule(void* descriptor, uint32_t size);
// -4 when no descriptor is bound; else removes the listeners and forgets it: 0.
int SND_unbindmodule();

// The stream players: count records carved from memory of size bytes, each
// with a stream channel (3 requests, 45 packet slots) in an equal share of the
// rest. An earlier set-up is shut down first. The bytes each channel's share
// holds beyond what it needs; -10 when not running, -9 when the memory is too small.
int SND_streaminit(void* memory, uint32_t size, int count);
// Closes every player's channel and forgets the pool; -10 when not running, else 0.
int SND_stopallstreams();
