#pragma once
// Pseudo-terminal pairs and waiting helpers for the serial module's tests.

#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

namespace sootwire::testing {

// One pseudo-terminal: the test holds both ends; a module opens the device
// path (the far end) or takes the near end's descriptor as "TAPI<fd>".
struct PtyPair {
  PtyPair() {
    char name[256] = {};
    if (::openpty(&master, &slave, name, nullptr, nullptr) == 0) {
      termios raw{};
      ::tcgetattr(slave, &raw);
      ::cfmakeraw(&raw);
      ::tcsetattr(slave, TCSANOW, &raw);
      path = name;
    }
  }
  ~PtyPair() {
    if (master >= 0) ::close(master);
    if (slave >= 0) ::close(slave);
  }
  PtyPair(const PtyPair&) = delete;
  PtyPair& operator=(const PtyPair&) = delete;
  std::string NearName() const { return "TAPI" + std::to_string(master) + ":"; }
  int master = -1;
  int slave = -1;
  std::string path;
};

// Polls the condition until it holds or the time runs out.
inline bool WaitFor(const std::function<bool()>& condition, int timeoutMs) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

}  // namespace sootwire::testing
