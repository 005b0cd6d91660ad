// Bytes a modem (or anything on its serial line) could send: read as
// response lines in command mode, and watched for the end of a call in the
// call's data. Lines must stay within their bound and the data count within
// the bytes given, whatever the bytes hold.
//
// Input: a mode byte (even: command mode, odd: call data), then the bytes.
// The seeds are the modem simulator's responses.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "host/modem/modem_responses.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const char* bytes = reinterpret_cast<const char*>(data + 1);
  int count = static_cast<int>(size - 1);
  if (data[0] % 2 == 0) {
    host::ModemResponseReader reader;
    while (count > 0) {
      bool ready = false;
      int used = reader.Take(bytes, count, &ready);
      if (used < 1 || used > count) std::abort();
      if (ready && (reader.Line().size() > host::ModemResponseReader::kLineBytes ||
                    static_cast<int>(host::ClassifyModemResponse(reader.Line())) < 0))
        std::abort();
      bytes += used;
      count -= used;
    }
  } else {
    host::CarrierWatch watch;
    int callData = watch.Scan(bytes, count);
    if (callData < 0 || callData > count || (!watch.Dropped() && callData != count)) std::abort();
    if (watch.Dropped() && watch.Scan(bytes, count) != 0) std::abort();
  }
  return 0;
}
