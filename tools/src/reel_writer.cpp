/*
 * Turns a reel's text into the bytes of a reel file in two steps: parsing fills a Reel with colour
 * indices, then writing checks that Reel and encodes it. The parser looks no further than single
 * statements, so the limits on size, the pixel count of a frame and the one-bit index range rest
 * on writeReel. One-bit frames follow the header directly, while palette frames are reached
 * through a table of offsets.
 */
#include "reel_writer.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/runtime/byte_append.h"

namespace tools {

namespace {

// Each side is stored in one header byte and the frame count in two.
constexpr int kMaxSide = 255;
constexpr int kMaxFrames = 65535;
// Ten 3-bit pixels fill 30 bits, so bit 31 stays clear and tells a packed word from a run word.
constexpr int kPixelsPerWord = 10;
// The length is stored less one in 16 bits. The largest frame, 255 x 255 = 65025 pixels, stays
// below this.
constexpr int kMaxRun = 65536;
// A stretch this long or longer goes out as a run word.
constexpr int kShortestRun = kPixelsPerWord;

void EncodeFrame(const ReelFrame& frame, std::vector<uint8_t>& out) {
  for (uint32_t colour : frame.colours) AppendLE32(&out, colour & 0xFFFFFF);
  const std::vector<uint8_t>& p = frame.pixels;
  const size_t total = p.size();
  size_t at = 0;
  while (at < total) {
    size_t run = 1;
    while (at + run < total && p[at + run] == p[at] && run < kMaxRun) ++run;
    if (run >= kShortestRun) {
      // Twelve pixels of colour 3 become 0x8003000B.
      AppendLE32(&out, 0x80000000u | static_cast<uint32_t>(p[at]) << 16 | static_cast<uint32_t>(run - 1));
      at += run;
      continue;
    }
    // The first pixel takes the lowest three bits. The word does not stop where a long stretch
    // begins; the rest of that stretch is measured on the next pass. Unused bits in a frame's last
    // word read as colour 0.
    uint32_t word = 0;
    for (int k = 0; k < kPixelsPerWord && at < total; ++k, ++at) word |= static_cast<uint32_t>(p[at]) << (3 * k);
    AppendLE32(&out, word);
  }
}

bool Fail(int line, const std::string& message, std::string* error) {
  *error = "line " + std::to_string(line) + ": " + message;
  return false;
}

}  // namespace

bool writeReel(const Reel& reel, std::vector<uint8_t>* out, std::string* error) {
  if (reel.width < 1 || reel.width > kMaxSide || reel.height < 1 || reel.height > kMaxSide) {
    *error = "a reel's frames are 1 to 255 pixels a side";
    return false;
  }
  // Keeps the pixel count a multiple of 8 too, so the packing loop below cannot read past a
  // frame's end.
  if (reel.oneBit && reel.width % 8 != 0) {
    *error = "a one-bit reel's width is a multiple of 8";
    return false;
  }
  if (reel.frames.size() > kMaxFrames) {
    *error = "a reel holds at most 65535 frames";
    return false;
  }
  const size_t pixels = static_cast<size_t>(reel.width) * static_cast<size_t>(reel.height);
  const uint8_t limit = reel.oneBit ? 2 : 8;
  for (size_t f = 0; f < reel.frames.size(); ++f) {
    if (reel.frames[f].pixels.size() != pixels) {
      *error = "frame " + std::to_string(f) + " has " + std::to_string(reel.frames[f].pixels.size()) +
               " pixels, not " + std::to_string(pixels);
      return false;
    }
    for (uint8_t index : reel.frames[f].pixels)
      if (index >= limit) {
        *error = "frame " + std::to_string(f) + " uses colour " + std::to_string(index);
        return false;
      }
  }
  // A refused reel has left out untouched; from here its old contents are replaced.
  std::vector<uint8_t>& o = *out;
  o = {'R', 'E', 'L', static_cast<uint8_t>(reel.oneBit ? '1' : 'P'), static_cast<uint8_t>(reel.width),
       static_cast<uint8_t>(reel.height)};
  AppendLE16(&o, static_cast<uint32_t>(reel.frames.size()));
  if (reel.oneBit) {
    for (const ReelFrame& frame : reel.frames)
      for (size_t i = 0; i < pixels; i += 8) {
        // The first pixel goes to bit 0: 1 1 0 0 0 0 0 1 gives 0x83.
        uint8_t byte = 0;
        for (int bit = 0; bit < 8; ++bit) byte |= static_cast<uint8_t>(frame.pixels[i + bit] << bit);
        o.push_back(byte);
      }
    return true;
  }
  AppendLE32(&o, 0);
  const size_t table = o.size();
  o.resize(table + 4 * reel.frames.size());
  for (size_t f = 0; f < reel.frames.size(); ++f) {
    // Offsets are in bits from the table's start: with two frames the first is 8 * 8 = 64. The
    // entry's address is taken anew each time, because EncodeFrame grows the vector and may move
    // it.
    PutLE32(&o[table + 4 * f], static_cast<uint32_t>((o.size() - table) * 8));
    EncodeFrame(reel.frames[f], o);
  }
  return true;
}

bool readReelText(const std::string& text, Reel* reel, std::string* error) {
  *reel = Reel{};
  std::istringstream lines(text);
  std::string raw;
  // Kept between statements, so one 'colours' line serves the frames after it until the next such
  // line.
  uint32_t colours[8] = {};
  bool header = false;
  for (int line = 1; std::getline(lines, raw); ++line) {
    std::istringstream words(raw.substr(0, raw.find('#')));
    std::string kind;
    if (!(words >> kind)) continue;
    if (kind == "reel") {
      std::string type;
      if (header || !(words >> type >> reel->width >> reel->height) || (type != "onebit" && type != "palette"))
        return Fail(line, "expected one 'reel onebit|palette WIDTH HEIGHT' first", error);
      reel->oneBit = type == "onebit";
      header = true;
    } else if (!header) {
      return Fail(line, "expected 'reel' first", error);
    } else if (kind == "colours") {
      for (uint32_t& colour : colours) {
        std::string word;
        // Stays null when a word is missing, so fewer than eight colours fail.
        char* end = nullptr;
        if (words >> word) colour = static_cast<uint32_t>(std::strtoul(word.c_str(), &end, 0));
        if (!end || *end != '\0' || colour > 0xFFFFFF) return Fail(line, "expected eight colours 0xRRGGBB", error);
      }
    } else if (kind == "frame") {
      reel->frames.emplace_back();
      std::copy(std::begin(colours), std::end(colours), reel->frames.back().colours);
    } else if (kind == "row") {
      std::string row;
      if (reel->frames.empty() || !(words >> row) || static_cast<int>(row.size()) != reel->width)
        return Fail(line, "expected a row of " + std::to_string(reel->width) + " pixels in a frame", error);
      for (char c : row) {
        if (c != '.' && (c < '0' || c > '7')) return Fail(line, "a pixel is a digit 0-7 or '.'", error);
        reel->frames.back().pixels.push_back(static_cast<uint8_t>(c == '.' ? 0 : c - '0'));
      }
    } else {
      return Fail(line, "unknown statement '" + kind + "'", error);
    }
  }
  if (!header) return Fail(1, "no 'reel' statement", error);
  return true;
}

bool buildReelSource(const std::filesystem::path& path, std::vector<uint8_t>* out, std::string* error) {
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    *error = path.string() + ": cannot be read";
    return false;
  }
  std::stringstream text;
  text << file.rdbuf();
  Reel reel;
  if (!readReelText(text.str(), &reel, error) || !writeReel(reel, out, error)) {
    *error = path.string() + ": " + *error;
    return false;
  }
  return true;
}

}  // namespace tools
