/*
 * Converts effect descriptions between their big-endian bytes and the FxDescription structure.
 * Both directions walk the configurations in order, with the counts in the fixed header and each
 * configuration's unit records, then its connections, packed after it. FX_recordlength drives both
 * walks, so a change to a record's length alters reading and writing together.
 */
#include "sound/fx/description.h"

#include "platform/runtime/byte_cursor.h"
#include "platform/runtime/print.h"
#include "sound/core/state.h"

namespace {

// The lengths include the kind and output code bytes, so 4 leaves room for one parameter and 8 for
// three.
constexpr int recordLengths[FX_KINDS] = {4, 8, 4, 4, 8, 8, 4, 8, 4, 4};

void put32(std::vector<uint8_t>& out, size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) out[at + i] = uint8_t(value >> (24 - 8 * i));
}

void put16(std::vector<uint8_t>& out, size_t at, int16_t value) {
  out[at] = uint8_t(uint16_t(value) >> 8);
  out[at + 1] = uint8_t(value);
}

bool validCode(int code) { return code >= 0 && code <= FX_CONFIGURATIONS; }

}  // namespace

// An unknown kind gives 0, which FX_read takes as a bad record.
int FX_recordlength(int kind) { return kind >= 0 && kind < FX_KINDS ? recordLengths[kind] : 0; }

void FX_outputcodes(const FxUnitRecord& unit, uint8_t version, int* first, int* second) {
  // In the two-nibble form 0x21 gives first 1 and second 2; otherwise the whole byte is the first
  // code.
  if (unit.kind == FXKIND_SPLIT && version > 10) {
    *first = unit.outputCode & 15;
    *second = unit.outputCode >> 4;
  } else {
    *first = unit.outputCode;
    *second = 0;
  }
}

// Everything is read into a local description and moved out only at the end, so a failed read
// leaves the caller's untouched.
bool FX_read(const uint8_t* data, size_t size, FxDescription* description) {
  if (!data || size < FX_HEADERBYTES) {
    PRINT_print(SND_PRINT, "FX_read - %zu bytes, shorter than the header\n", size);
    return false;
  }
  // Two cursors are needed because the counts sit in the header while the records run on behind
  // it, each configuration starting where the last one ended.
  ByteCursor header(data, FX_HEADERBYTES);
  ByteCursor body(data, size);
  body.seek(FX_HEADERBYTES);
  FxDescription read;
  header.seek(2);
  read.version = header.u8();
  for (int c = 0; c < FX_CONFIGURATIONS; ++c) {
    // Six unit counts fill bytes 8 to 31 and six connection counts bytes 32 to 55, the end of the
    // header.
    header.seek(8 + 4 * size_t(c));
    const uint32_t units = header.be32();
    header.seek(32 + 4 * size_t(c));
    const uint32_t connections = header.be32();
    // Every record takes at least 4 bytes: a count beyond the bytes left is refused before any allocation.
    if (units > FX_MAXUNITS || units > body.remaining() / 4) {
      PRINT_print(SND_PRINT, "FX_read - configuration %d: %u units do not fit\n", c + 1, units);
      return false;
    }
    FxSection& section = read.sections[c];
    section.units.resize(units);
    for (uint32_t u = 0; u < units; ++u) {
      const uint8_t* start = body.peek(4);
      if (!start) {
        PRINT_print(SND_PRINT, "FX_read - configuration %d: unit %u truncated\n", c + 1, u);
        return false;
      }
      FxUnitRecord& unit = section.units[u];
      unit.kind = start[0];
      unit.outputCode = start[1];
      const int length = FX_recordlength(unit.kind);
      // The full length is checked before the parameters are read, as the peek above covered only
      // 4 bytes.
      if (length == 0 || !body.peek(size_t(length))) {
        PRINT_print(SND_PRINT, "FX_read - configuration %d: unit %u of kind %d bad or truncated\n", c + 1, u,
                    unit.kind);
        return false;
      }
      int first;
      int second;
      FX_outputcodes(unit, read.version, &first, &second);
      if (!validCode(first) || !validCode(second)) {
        PRINT_print(SND_PRINT, "FX_read - configuration %d: unit %u has output code %d\n", c + 1, u,
                    unit.outputCode);
        return false;
      }
      body.skip(2);
      for (int p = 0; p < (length - 2) / 2; ++p) unit.parameter[p] = static_cast<int16_t>(body.be16());
    }
    // Dividing the bytes left, rather than multiplying the count, cannot overflow on a huge count.
    if (connections > body.remaining() / FX_CONNECTIONBYTES) {
      PRINT_print(SND_PRINT, "FX_read - configuration %d: %u connections do not fit\n", c + 1, connections);
      return false;
    }
    section.connections.resize(connections);
    for (uint32_t k = 0; k < connections; ++k) {
      FxConnection& link = section.connections[k];
      link.source = body.be32();
      link.destination = body.be32();
      link.sourceOutput = body.u8();
      link.destinationInput = body.u8();
      body.skip(FX_CONNECTIONBYTES - 10);
      // Units are numbered from 0 within their own configuration, outputs and inputs from 1.
      if (link.source >= units || link.destination >= units || link.sourceOutput < 1 || link.sourceOutput > 2 ||
          link.destinationInput < 1 || link.destinationInput > 2) {
        PRINT_print(SND_PRINT, "FX_read - configuration %d: connection %u (%u.%d to %u.%d) is out of range\n",
                    c + 1, k, link.source, link.sourceOutput, link.destination, link.destinationInput);
        return false;
      }
    }
  }
  *description = std::move(read);
  return true;
}

std::vector<uint8_t> FX_write(const FxDescription& description) {
  std::vector<uint8_t> out(FX_HEADERBYTES, 0);
  out[2] = description.version;
  for (int c = 0; c < FX_CONFIGURATIONS; ++c) {
    const FxSection& section = description.sections[c];
    put32(out, 8 + 4 * c, uint32_t(section.units.size()));
    put32(out, 32 + 4 * c, uint32_t(section.connections.size()));
    for (const FxUnitRecord& unit : section.units) {
      const size_t at = out.size();
      const int length = FX_recordlength(unit.kind);
      // An unknown kind still takes 4 bytes; its length of 0 makes the parameter loop below run no
      // times.
      out.resize(at + size_t(length > 0 ? length : 4), 0);
      out[at] = unit.kind;
      out[at + 1] = unit.outputCode;
      for (int p = 0; p < (length - 2) / 2; ++p) put16(out, at + 2 + 2 * p, unit.parameter[p]);
    }
    for (const FxConnection& link : section.connections) {
      const size_t at = out.size();
      // The new bytes start as zero, so the last two of the 12, which FX_read skips, are written
      // as zeros.
      out.resize(at + FX_CONNECTIONBYTES, 0);
      put32(out, at, link.source);
      put32(out, at + 4, link.destination);
      out[at + 8] = link.sourceOutput;
      out[at + 9] = link.destinationInput;
    }
  }
  return out;
}
