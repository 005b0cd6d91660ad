/*
 * Recognises what a modem says, both as whole response lines and inside a call's data. The reader
 * builds one line at a time from raw bytes, and its text is what the classifier compares with
 * known prefixes. The carrier watch is independent of both: it keeps its match across calls, so
 * the phrase is found even when split between reads.
 */
#include "host/modem/modem_responses.h"

#include <strings.h>

#include <cstring>

namespace host {
namespace {

constexpr char kNoCarrier[] = "NO CARRIER";
constexpr int kNoCarrierLength = sizeof kNoCarrier - 1;

bool startsWith(const std::string& text, const char* prefix) {
  return strncasecmp(text.c_str(), prefix, std::strlen(prefix)) == 0;
}

}  // namespace

ModemResponse ClassifyModemResponse(const std::string& text) {
  struct Known {
    const char* start;
    ModemResponse kind;
  };
  // Prefixes are enough because responses may carry more text: "CONNECT 9600" yields kConnect. No
  // entry is a prefix of another, so their order does not matter.
  static constexpr Known kKnown[] = {
      {"OK", ModemResponse::kOk},           {"ERROR", ModemResponse::kError},
      {"RING", ModemResponse::kRing},       {"CONNECT", ModemResponse::kConnect},
      {kNoCarrier, ModemResponse::kNoCarrier}, {"BUSY", ModemResponse::kBusy},
      {"NO ANSWER", ModemResponse::kNoAnswer}, {"NO DIALTONE", ModemResponse::kNoDialtone},
  };
  for (const Known& known : kKnown)
    if (startsWith(text, known.start)) return known.kind;
  return ModemResponse::kOther;
}

int ModemResponseReader::Take(const char* bytes, int count, bool* ready) {
  // A finished line stays readable until the next call, which starts the new one here.
  if (complete) {
    text.clear();
    complete = false;
  }
  for (int i = 0; i < count; ++i) {
    char c = bytes[i];
    if (c == '\n') {
      // Blank lines are skipped: in "\r\nOK\r\n" the first line feed finds no text, and the second
      // completes "OK".
      complete = !text.empty();
      if (complete) {
        *ready = true;
        return i + 1;
      }
    } else if (c != '\r' && text.size() < kLineBytes) {
      text += c;
    }
  }
  *ready = false;
  return count;
}

int CarrierWatch::Scan(const char* bytes, int count) {
  if (dropped) return 0;
  for (int i = 0; i < count; ++i) {
    char c = bytes[i];
    if (matched > 0 || atLineStart) {
      if (c == kNoCarrier[matched]) {
        atLineStart = false;
        if (++matched == kNoCarrierLength) {
          dropped = true;
          // The match may have begun in an earlier call. "hi\r\nNO CARRIER" ends at i = 13 and
          // gives 4 data bytes; "RIER" finishing an earlier "NO CAR" gives -6, hence 0.
          int before = i + 1 - kNoCarrierLength;
          return before > 0 ? before : 0;
        }
        continue;
      }
      matched = 0;
    }
    atLineStart = c == '\r' || c == '\n';
  }
  return count;
}

}  // namespace host
