#pragma once
// The audio and device objects' neighbouring services as a test plays them:
// every sound request and page event is written down, the music channel answers
// busy or idle as the test says, and the tick moves on by a step a read.

#include <cstdint>
#include <string>
#include <vector>

#include "automation/frontend_services.h"

namespace automation_test {

class RecordingServices final : public FrontEndServices {
 public:
  RecordingServices() { FRONTEND_setservices(this); }
  ~RecordingServices() override { FRONTEND_setservices(nullptr); }

  void Event(int32_t id, int32_t count, const int32_t* arguments) override {
    std::string line = "event " + std::to_string(id);
    for (int32_t n = 0; n < count; ++n) line += " " + std::to_string(arguments[n]);
    calls.push_back(line);
  }
  int StopStream(int channel) override {
    calls.push_back("stop " + std::to_string(channel));
    return 0;
  }
  int PlayStreamById(int channel, int id, uint32_t offset) override {
    calls.push_back("play " + std::to_string(channel) + " " + std::to_string(id) + " " + std::to_string(offset));
    return 0;
  }
  int SetStreamVolume(int channel, int volume, int rampMs) override {
    calls.push_back("volume " + std::to_string(channel) + " " + std::to_string(volume) + " " + std::to_string(rampMs));
    return 0;
  }
  int GetStreamInfo(int, SndStreamStatus* status) override {
    status->activeRequests = musicPlaying ? 1 : 0;
    return audioOn ? 0 : -1;
  }
  void PostSoundEvent(int32_t number, int32_t count, const int32_t* arguments) override {
    std::string line = "post " + std::to_string(number);
    for (int32_t n = 0; n < count; ++n) line += " " + std::to_string(arguments[n]);
    calls.push_back(line);
  }
  void ServiceSoundEvents() override { calls.push_back("service"); }
  uint32_t Ticks() override {
    ticks += tickStep;
    return ticks;
  }
  int TickRate() override { return tickRate; }
  void Sleep(int) override { ++sleeps; }
  bool HasMainWindow() override { return mainWindow; }
  void FireEvent(const char* name) override { events.push_back(name); }
  // How often the page event of that name was fired.
  int Fired(const std::string& name) const {
    int count = 0;
    for (const std::string& one : events) count += one == name;
    return count;
  }

  std::vector<std::string> calls;
  std::vector<std::string> events;
  bool musicPlaying = false;
  bool audioOn = true;
  uint32_t ticks = 1000;
  uint32_t tickStep = 0;
  int tickRate = 0;
  int sleeps = 0;
  bool mainWindow = true;
};

}  // namespace automation_test
