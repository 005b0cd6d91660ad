#pragma once
// The neighbouring services the audio and device objects reach: the game
// audio's sound events and stream channels, the sound-event queue, the
// platform tick and its rate, sleeping, the main window's presence and the
// pages' events. The
// default set calls the game's own; tests install a recording set.

#include <cstdint>

#include "sound/streams/streams.h"

class FrontEndServices {
 public:
  virtual ~FrontEndServices() = default;

  // AUDIO_Event(id, count, arguments...).
  virtual void Event(int32_t id, int32_t count, const int32_t* arguments);
  virtual int StopStream(int channel);
  virtual int PlayStreamById(int channel, int id, uint32_t offset);
  virtual int SetStreamVolume(int channel, int volume, int rampMs);
  // 0 with the channel's state, else the game audio's refusal (-1 while it is off).
  virtual int GetStreamInfo(int channel, SndStreamStatus* status);
  // AUDIO_PostSoundEvent(number, count, arguments...) and one run of the queue.
  virtual void PostSoundEvent(int32_t number, int32_t count, const int32_t* arguments);
  virtual void ServiceSoundEvents();

  virtual uint32_t Ticks();
  // Ticks a second, 0 while the timer is stopped.
  virtual int TickRate();
  virtual void Sleep(int ms);
  virtual bool HasMainWindow();
  // A page event by name (FEHOST_fireevent).
  virtual void FireEvent(const char* name);
};

// The services in use (the default set unless a test installed its own; null
// puts the default back).
FrontEndServices& FRONTEND_services();
void FRONTEND_setservices(FrontEndServices* services);
