#pragma once
// A modem simulator: N pseudo-terminal lines, each a modem with a phone
// number that answers AT commands ("AT", "ATZ", "ATE0"/"ATE1", "ATD",
// "ATA", "ATH", "ATO", "ATS0=n", "+++" with guard time) with "OK", "ERROR",
// "RING", "CONNECT", "BUSY" and "NO CARRIER". Dialling another line's number
// rings it until it answers (or after S0 rings answers by itself); once
// connected the bytes of each line are copied to the other. For tests a call
// can be dropped on command, and the copied bytes corrupted or lost at a
// seeded rate: each chunk copied (what one read from a line gave) loses one
// byte at the loss rate and has one byte changed at the corruption rate.

#include <cstdint>
#include <memory>
#include <string>

namespace modemsim {

struct Options {
  int lines = 2;
  uint32_t firstNumber = 5550001;
  int ringIntervalMs = 1000;
  int guardMs = 1000;
  // How long a dial waits for an answer before "NO CARRIER".
  int answerTimeoutMs = 30000;
  double corruptRate = 0;
  double lossRate = 0;
  uint32_t seed = 1;
};

class Simulator {
 public:
  Simulator();
  ~Simulator();
  Simulator(const Simulator&) = delete;
  Simulator& operator=(const Simulator&) = delete;

  // Makes the lines and starts serving them; false (reported) on failure.
  bool Start(const Options& options);
  void Stop();
  int Lines() const;
  // The device path a program opens to reach line i.
  std::string Path(int line) const;
  std::string Number(int line) const;
  // Ends every call (line -1) or the call of one line: both ends get "NO CARRIER".
  void Drop(int line = -1);
  // Corruption and loss of the copied bytes, from a fresh seed.
  void SetErrorRates(double corruptRate, double lossRate, uint32_t seed);
  // A silent line answers nothing (a modem switched off).
  void SetSilent(int line, bool silent);
  // Calls connected so far.
  int Connections() const;
  // One command line of the simulator's console: "drop", "drop N"; false when unknown.
  bool Command(const std::string& text);

 private:
  struct Engine;
  std::unique_ptr<Engine> engine;
};

}  // namespace modemsim
