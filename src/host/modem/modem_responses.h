#pragma once
// What a modem says on its serial line: response lines in command mode, and
// in a call's data the "NO CARRIER" that ends the call.

#include <string>

namespace host {

enum class ModemResponse { kOther, kOk, kError, kRing, kConnect, kNoCarrier, kBusy, kNoAnswer, kNoDialtone };

// The kind of one response line (case-insensitive, by its start).
ModemResponse ClassifyModemResponse(const std::string& text);

// Splits command-mode bytes into response lines (each ends with a line feed;
// carriage returns are passed over; an overlong line is cut).
class ModemResponseReader {
 public:
  static constexpr size_t kLineBytes = 256;
  // Takes bytes up to and including the next line end: how many it took,
  // and whether a whole line is ready in line.
  int Take(const char* bytes, int count, bool* ready);
  const std::string& Line() const { return text; }
  void Clear() { text.clear(); }

 private:
  std::string text;
  bool complete = false;
};

// Watches a call's data for "NO CARRIER" at a line start.
class CarrierWatch {
 public:
  // How many of the bytes are the call's data: all of them, or those before
  // a "NO CARRIER" that completes in them (Dropped then holds).
  int Scan(const char* bytes, int count);
  bool Dropped() const { return dropped; }
  void Reset() { *this = CarrierWatch{}; }

 private:
  bool atLineStart = true;
  int matched = 0;
  bool dropped = false;
};

}  // namespace host
