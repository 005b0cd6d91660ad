#pragma once
// The one-shot millisecond timer that the platform tick is built on, with the
// millisecond clock it counts in. The real one is a service thread that sleeps
// on the monotonic clock to absolute deadlines; tests install a fake clock
// that they advance themselves.

#include <cstdint>

namespace host {

using TickCallback = void (*)();

class TickSource {
 public:
  virtual ~TickSource() = default;

  // Milliseconds of the source's clock; wraps at 2^32.
  virtual uint32_t nowMs() = 0;
  // True when the source can time to the millisecond.
  virtual bool available() = 0;
  // Starts the service; 0 on success, otherwise an error code.
  virtual unsigned begin() = 0;
  // Stops the service; an armed call is dropped. Called from the service's
  // own callback, the service stops once the callback returns.
  virtual void end() = 0;
  // Calls callback once, delayMs from now, on the service's thread. One call
  // is armed at a time: arming again replaces it. Returns the call's id (not
  // 0), or 0 when the service does not run.
  virtual unsigned armOneShot(uint32_t delayMs, TickCallback callback) = 0;
  // Drops the armed call when it has that id and has not begun.
  virtual void cancel(unsigned id) = 0;
  // Lets about ms milliseconds of the source's clock pass.
  virtual void pause(int ms) = 0;
};

// The installed source (the real one unless a test installed another).
TickSource& tickSource();
// Installs a source; null puts the real one back.
void setTickSource(TickSource* replacement);

}  // namespace host
