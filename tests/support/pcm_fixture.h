/*
 * Makes test tones, wraps them as a WAV image and decodes a stream file back to samples, so that a
 * test can measure how much an encoder changed the sound. The usual path runs from twoTones
 * through wavBytes and writeBytes to the import under test, then from readBytes through
 * decodeStream to snrDb. The functions share no state and pass whole vectors. Samples and chunk
 * words are copied in the machine's own byte order, which matches the files on a little-endian
 * host.
 */
#pragma once
// Sound files for the music import's tests: 16-bit PCM WAV files written here
// and stream files (".asf") decoded back through the sound library's own
// chunk reader and ADPCM decoder.

#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "sound/codecs/adpcm.h"
#include "sound/streams/stream_chunks.h"

namespace automation_test {

// Interleaved stereo frames of two tones (left 440 Hz, right 660 Hz).
inline std::vector<int16_t> twoTones(int rate, double seconds, double amplitude = 12000.0) {
  // A partial last frame is dropped: 22050 Hz for 0.5 s gives 11025 frames, so 22050 samples.
  const size_t frames = static_cast<size_t>(rate * seconds);
  std::vector<int16_t> out(frames * 2);
  for (size_t i = 0; i < frames; ++i) {
    const double t = static_cast<double>(i) / rate;
    // Nothing clamps here, so amplitude must not exceed 32767.
    out[2 * i] = static_cast<int16_t>(std::lround(amplitude * std::sin(2 * M_PI * 440 * t)));
    out[2 * i + 1] = static_cast<int16_t>(std::lround(amplitude * std::sin(2 * M_PI * 660 * t)));
  }
  return out;
}

inline std::vector<uint8_t> pcmBytes(const std::vector<int16_t>& samples) {
  std::vector<uint8_t> out(samples.size() * 2);
  std::memcpy(out.data(), samples.data(), out.size());
  return out;
}

// The channel count only fills header fields; the samples must already be interleaved for it.
inline std::vector<uint8_t> wavBytes(const std::vector<int16_t>& interleaved, int channels, int rate) {
  std::vector<uint8_t> out = {'R', 'I', 'F', 'F'};
  auto put32 = [&](uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
  };
  auto put16 = [&](uint16_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
  };
  const uint32_t dataBytes = static_cast<uint32_t>(interleaved.size() * 2);
  // Counts all that follows this field: 4 bytes of form type, 24 of format chunk, 8 of data chunk
  // header, then the samples. 100 stereo frames give 400 data bytes and 436 here.
  put32(36 + dataBytes);
  out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
  put32(16);
  put16(1);
  put16(static_cast<uint16_t>(channels));
  put32(static_cast<uint32_t>(rate));
  put32(static_cast<uint32_t>(rate * channels * 2));
  put16(static_cast<uint16_t>(channels * 2));
  put16(16);
  out.insert(out.end(), {'d', 'a', 't', 'a'});
  put32(dataBytes);
  const std::vector<uint8_t> pcm = pcmBytes(interleaved);
  out.insert(out.end(), pcm.begin(), pcm.end());
  return out;
}

inline void writeBytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A file that cannot be opened gives an empty vector, which decodeStream reports as not good.
inline std::vector<uint8_t> readBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A decoded stream file: its format and its interleaved frames.
struct DecodedStream {
  // Set only at an end chunk that follows a header; frames may hold partial sound while this is
  // false.
  bool good = false;
  SndStreamFormat format{};
  std::vector<int16_t> frames;
};

// Decodes the first stream of an ADPCM stream file; good is false for
// anything the readers refuse or that is not ADPCM.
inline DecodedStream decodeStream(const std::vector<uint8_t>& file) {
  DecodedStream out;
  SndStreamHeader header{};
  bool haveHeader = false;
  std::vector<SndAdpcmDecoder> decoders;
  size_t at = 0;
  while (at + 8 <= file.size()) {
    uint32_t tag = 0;
    uint32_t size = 0;
    std::memcpy(&tag, file.data() + at, 4);
    std::memcpy(&size, file.data() + at + 4, 4);
    size &= 0xFFFFFF;
    // The size includes the 8-byte chunk header, so a smaller one would underflow the payload
    // length, and zero would never advance.
    if (size < 8 || at + size > file.size()) return out;
    const uint8_t* payload = file.data() + at + 8;
    if (tag == SND_STREAMHEADERTAG) {
      if (!SND_streamreadheader(payload, size - 8, &header) || header.format.formatCode != SND_STREAMADPCM) return out;
      haveHeader = true;
      out.format = header.format;
      // One decoder per channel, kept from one data chunk to the next.
      decoders.resize(header.format.channels);
      for (SndAdpcmDecoder& decoder : decoders) SND_adpcminit(&decoder, 0);
    } else if (tag == SND_STREAMDATATAG) {
      SndStreamData data{};
      if (!haveHeader || !SND_streamreaddata(payload, size - 8, header.format, header.bigEndian,
                                             header.description.formatRevision, &data))
        return out;
      const size_t first = out.frames.size() / header.format.channels;
      out.frames.resize((first + data.frames) * header.format.channels);
      std::vector<float> samples(data.frames);
      for (size_t c = 0; c < decoders.size(); ++c) {
        SND_adpcmstart(&decoders[c], data.channelData[c], data.channelBytes[c], static_cast<int32_t>(data.frames));
        int done = 0;
        // The decoder may deliver in parts; a return of 0 ends the loop.
        while (int got = SND_adpcmread(&decoders[c], samples.data() + done, static_cast<int>(data.frames) - done))
          done += got;
        // Interleaves one channel: with first 1000 in stereo, i 10 of channel 1 lands at index
        // 2021. Clamping comes before the cast, so 40000 becomes 32767.
        for (uint32_t i = 0; i < data.frames; ++i)
          out.frames[(first + i) * decoders.size() + c] =
              static_cast<int16_t>(std::lround(std::fmax(-32768.0, std::fmin(32767.0, samples[i]))));
      }
    } else if (tag == SND_STREAMENDTAG) {
      out.good = haveHeader;
      return out;
    }
    // Chunks with other tags are skipped by their size.
    at += size;
  }
  return out;
}

// The ratio of the signal's power to the error's, in decibels.
inline double snrDb(const std::vector<int16_t>& signal, const std::vector<int16_t>& decoded) {
  double power = 0;
  double error = 0;
  // Compares index by index over the shorter length, so a time shift counts as error.
  for (size_t i = 0; i < signal.size() && i < decoded.size(); ++i) {
    power += double(signal[i]) * signal[i];
    const double d = double(decoded[i]) - signal[i];
    error += d * d;
  }
  // 200 stands for an exact match, avoiding division by zero; a power 100 times the error gives
  // 20.
  return error == 0 ? 200.0 : 10.0 * std::log10(power / error);
}

}  // namespace automation_test
