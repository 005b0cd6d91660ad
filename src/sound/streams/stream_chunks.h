#pragma once
// The chunks of stream files (".asf"): header chunks "SCHl", data chunks
// "SCDl" and the end chunk "SCEl", each {tag, 32-bit little-endian size with
// the 8 header bytes (low 24 bits), payload}.
//
// A header payload is "PT", two bytes, then a tag list; or "GSTR", four
// bytes, then a tag list of channels, rate, frames and format code only, with
// big-endian data chunks. Tag list: 0xFC is padding, 0xFF ends it, 0xFD and
// 0xFE stand alone; any other byte is a tag, a length byte (0xFF: a 4-byte
// big-endian length follows) and the value; values of 1..4 bytes are
// big-endian integers, sign-extended below 4 bytes.
//
// A data payload is the frames in the chunk (32-bit), one 32-bit offset per
// channel from the end of that table to the channel's data, then the data.

#include <cstdint>

#include "sound/voices/voices.h"

constexpr uint32_t SND_STREAMHEADERTAG = 'S' | 'C' << 8 | 'H' << 16 | 'l' << 24;
constexpr uint32_t SND_STREAMDATATAG = 'S' | 'C' << 8 | 'D' << 16 | 'l' << 24;
constexpr uint32_t SND_STREAMENDTAG = 'S' | 'C' << 8 | 'E' << 16 | 'l' << 24;
constexpr int SND_STREAMEVENTS = 4;

// Format codes a stream may carry.
enum SndStreamCode {
  SND_STREAMSPEECH = 4,
  SND_STREAMPCM16 = 8,
  SND_STREAMPCM8 = 9,
  SND_STREAMADPCM = 10,
  SND_STREAMCODE16 = 16,
  SND_STREAMSPEECHWIDE = 22,
  SND_STREAMCODE23 = 23,
};

struct SndStreamFormat {
  uint16_t rate;
  uint8_t channels;
  uint8_t formatCode;
  bool operator==(const SndStreamFormat&) const = default;
};

struct SndStreamDescription {
  int16_t basePitch;  // cents
  uint8_t kept06;
  uint8_t velocityVolume;
  uint8_t kept64;
  uint8_t sendScale;
  uint8_t bendRange;  // semitones
  uint8_t formatRevision;
  uint16_t driverWishes;
  int16_t directions[SND_MAXCHANNELS];
  const uint8_t* setupData[SND_MAXCHANNELS];
  uint16_t setupLengths[SND_MAXCHANNELS];
  const uint8_t* eventData[SND_STREAMEVENTS];
  uint32_t eventLengths[SND_STREAMEVENTS];
  bool operator==(const SndStreamDescription&) const = default;
};

struct SndStreamHeader {
  SndStreamFormat format;
  SndStreamDescription description;
  int32_t totalFrames;
  bool bigEndian;  // a "GSTR" stream: its data chunks hold big-endian words
};

// Reads a header payload; false (with a debug print) for a payload that is
// neither "PT" nor "GSTR", a tag list running past the payload, more than six
// channels, or set-up or event data outside the payload. Pointers point into
// the payload.
bool SND_streamreadheader(const uint8_t* payload, uint32_t size, SndStreamHeader* out);

struct SndStreamData {
  uint32_t frames;
  const uint8_t* channelData[SND_MAXCHANNELS];
  uint32_t channelBytes[SND_MAXCHANNELS];  // from the channel's data to the payload's end
};

// Reads a data payload of a stream of the format; false (with a debug print)
// when the offset table, a channel's data or the frames the chunk claims
// (for the PCM and ADPCM codes) reach past the payload.
bool SND_streamreaddata(const uint8_t* payload, uint32_t size, const SndStreamFormat& format, bool bigEndian,
                        uint8_t formatRevision, SndStreamData* out);

// Bytes a second of the format; 0 for codes without a byte rate.
uint32_t SND_streambyterate(const SndStreamFormat& format);
