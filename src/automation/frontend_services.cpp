/*
 * Forwards sound, timer, sleep, window and page-event calls to the game's own functions through
 * virtual methods, so another set can take their place. Callers fetch the current set with
 * FRONTEND_services; the default methods pass arguments and results straight through.
 */
#include "automation/frontend_services.h"

#include "audio/audio_event.h"
#include "audio/sound_event_post.h"
#include "audio/stream_channels.h"
#include "platform/app/frontend.h"
#include "platform/runtime/thread.h"
#include "platform/runtime/timer.h"
#include "platform/window/window.h"

namespace {
FrontEndServices defaultServices;
// Never null, so FRONTEND_services can dereference it unchecked. It does not own the set: whoever
// installs one must keep it alive while it is in use.
FrontEndServices* installed = &defaultServices;
}  // namespace

void FrontEndServices::Event(int32_t id, int32_t count, const int32_t* arguments) {
  AUDIO_EventArgs(id, count, arguments);
}

int FrontEndServices::StopStream(int channel) { return AUDIO_StopStream(channel); }

int FrontEndServices::PlayStreamById(int channel, int id, uint32_t offset) {
  return AUDIO_PlayStreamById(channel, id, offset);
}

int FrontEndServices::SetStreamVolume(int channel, int volume, int rampMs) {
  return AUDIO_SetStreamVolume(channel, volume, rampMs);
}

int FrontEndServices::GetStreamInfo(int channel, SndStreamStatus* status) {
  return AUDIO_GetStreamInfo(channel, status);
}

void FrontEndServices::PostSoundEvent(int32_t number, int32_t count, const int32_t* arguments) {
  AUDIO_PostSoundEventArgs(number, count, arguments);
}

void FrontEndServices::ServiceSoundEvents() { AUDIO_ServiceSoundEvents(); }

uint32_t FrontEndServices::Ticks() { return TIMER_getticks(); }

int FrontEndServices::TickRate() { return TIMER_getfrequency(); }

void FrontEndServices::Sleep(int ms) { SLEEP_ms(ms); }

bool FrontEndServices::HasMainWindow() { return hasmainwindow(); }

void FrontEndServices::FireEvent(const char* name) { FEHOST_fireevent(name); }

FrontEndServices& FRONTEND_services() { return *installed; }

// A reference fetched earlier still points at the former set after a switch.
void FRONTEND_setservices(FrontEndServices* services) { installed = services ? services : &defaultServices; }
