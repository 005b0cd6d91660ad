/*
 * Turns the .mp3 and .wav files of one folder into .asf stream files by running ffmpeg and
 * encoding the PCM it writes to its standard output. MUSIC_importfolder lists the sources, and
 * convert takes one through the decoder arguments, the captured output, MUSIC_encodepcm and
 * writeWhole. Deleting originals is a second pass after the conversions, so a source whose
 * decoding or encoding fails stays in the folder. The steps share no state in memory beyond what
 * they pass each other.
 */
#include "automation/music_import.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <new>
#include <system_error>

#include "host/system/process.h"
#include "platform/files/fileloc.h"
#include "platform/runtime/print.h"
#include "sound/encoders/asf_writer.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kConverter = "ffmpeg";
constexpr int kAdpcmFormat = 10;

std::string lowerExtension(const fs::path& path) {
  std::string extension = path.extension().string();
  // The cast to unsigned char is needed because tolower is undefined for negative values, which a
  // plain char holds for non-ASCII bytes.
  for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return extension;
}

// The sources of one extension, sorted by name.
std::vector<fs::path> sourcesOf(const fs::path& folder, const char* extension) {
  // The list is complete before any conversion starts, so the .part and .asf files added to the
  // same folder later cannot disturb the iteration. A folder that cannot be opened gives an empty
  // list.
  std::vector<fs::path> found;
  std::error_code error;
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    // A separate code for the entry's type check: an entry that cannot be examined is skipped
    // without ending the loop, which stops on the other code.
    std::error_code kind;
    if (it->is_regular_file(kind) && lowerExtension(it->path()) == extension) found.push_back(it->path());
  }
  std::sort(found.begin(), found.end());
  return found;
}

bool writeWhole(const fs::path& path, const std::vector<uint8_t>& bytes) {
  fs::path temporary = path;
  // Appends to the file name, so "a.asf" is written as "a.asf.part" in the same folder. An
  // existing target is not truncated while the bytes are being written, and the rename stays
  // within one folder.
  temporary += ".part";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
      out.close();
      std::error_code ignored;
      fs::remove(temporary, ignored);
      return false;
    }
  }
  std::error_code error;
  fs::rename(temporary, path, error);
  if (error) fs::remove(temporary, error);
  return !error;
}

bool convert(const fs::path& source, const fs::path& target) {
  std::error_code error;
  const fs::path absolute = fs::absolute(source, error);
  if (error) return false;
  // The captured output is capped at 52,920,000 bytes (22050 * 2 * 2 * 600). Output that reaches
  // past the cap counts as a failure below, so a long piece is refused rather than imported with
  // its end missing.
  const host::ProgramRun run =
      host::runProgram(MUSIC_decoderarguments(absolute.string()), source.parent_path().string(), MUSIC_MAX_PCM_BYTES);
  if (!run.started || run.exitStatus != 0 || run.outputCut) {
    PRINT_print(PRINT_GENERAL, "MUSIC_importfolder - %s not decoded (status %d%s)\n", source.filename().c_str(), run.exitStatus,
                run.outputCut ? ", too long" : "");
    return false;
  }
  std::vector<uint8_t> stream;
  try {
    stream = MUSIC_encodepcm(run.output.data(), run.output.size());
  } catch (const std::bad_alloc&) {
    PRINT_print(PRINT_GENERAL, "MUSIC_importfolder - %s is too long to encode in memory\n", source.filename().c_str());
    return false;
  }
  if (stream.empty()) {
    PRINT_print(PRINT_GENERAL, "MUSIC_importfolder - %s holds no sound\n", source.filename().c_str());
    return false;
  }
  if (!writeWhole(target, stream)) {
    PRINT_print(PRINT_GENERAL, "MUSIC_importfolder - %s cannot be written\n", target.filename().c_str());
    return false;
  }
  return true;
}

bool writtenAndNotEmpty(const fs::path& path) {
  std::error_code error;
  // The last test matters because file_size returns the largest possible value on failure, which
  // would pass as "greater than 0".
  return fs::is_regular_file(path, error) && fs::file_size(path, error) > 0 && !error;
}

}  // namespace

std::string MUSIC_importpath() { return FILELOC_makepath(FILELOC_USER, false) + "menu tunes/"; }

std::vector<uint8_t> MUSIC_encodepcm(const uint8_t* pcm, size_t bytes) {
  constexpr size_t kFrameBytes = 2 * MUSIC_CHANNELS;
  // A null pointer counts as zero frames. With 4 bytes to a frame, 10 bytes give 2 frames and the
  // last 2 bytes are ignored.
  const size_t frames = pcm ? bytes / kFrameBytes : 0;
  if (frames == 0) return {};
  sndgen::StreamSource source;
  source.format = kAdpcmFormat;
  source.rate = MUSIC_RATE;
  source.channels.assign(MUSIC_CHANNELS, std::vector<int16_t>(frames));
  for (size_t frame = 0; frame < frames; ++frame) {
    for (size_t channel = 0; channel < MUSIC_CHANNELS; ++channel) {
      const uint8_t* at = pcm + frame * kFrameBytes + channel * 2;
      // Built from single bytes, so the result does not depend on the machine's byte order: 0x34,
      // 0x12 gives 0x1234, and 0xFF, 0xFF gives -1.
      source.channels[channel][frame] = static_cast<int16_t>(static_cast<uint16_t>(at[0] | (at[1] << 8)));
    }
  }
  return sndgen::WriteAsf({source});
}

std::vector<std::string> MUSIC_decoderarguments(const std::string& absolutePath) {
  const std::string container = lowerExtension(absolutePath) == ".mp3" ? "mp3" : "wav";
  // The output options must match what MUSIC_encodepcm reads: headerless 16-bit little-endian
  // samples with the same channel count and rate. -vn leaves out pictures such as embedded cover
  // art, and -nostdin keeps ffmpeg from reading the program's own input.
  return {kConverter, "-nostdin", "-hide_banner", "-loglevel", "error",
          "-protocol_whitelist", "file,pipe", "-f", container, "-i", "file:" + absolutePath,
          "-vn", "-f", "s16le", "-acodec", "pcm_s16le", "-ac", std::to_string(MUSIC_CHANNELS),
          "-ar", std::to_string(MUSIC_RATE), "pipe:1"};
}

MusicImportReport MUSIC_importfolder(const std::string& folder) {
  MusicImportReport report;
  report.converterFound = host::programOnPath(kConverter);
  if (!report.converterFound) {
    PRINT_print(PRINT_GENERAL, "MUSIC_importfolder - no %s on the PATH: nothing imported\n", kConverter);
    return report;
  }
  const fs::path root(folder);
  std::vector<fs::path> converted;
  for (const char* extension : {".mp3", ".wav"}) {
    for (const fs::path& source : sourcesOf(root, extension)) {
      fs::path target = source;
      target.replace_extension(".asf");
      if (convert(source, target)) {
        converted.push_back(source);
        ++report.converted;
      } else {
        ++report.failed;
      }
    }
  }
  // An original goes only once its own stream file is there.
  for (const fs::path& source : converted) {
    fs::path target = source;
    target.replace_extension(".asf");
    std::error_code error;
    // Counted only when remove reports that a file really went, so deleted can be lower than
    // converted.
    if (writtenAndNotEmpty(target) && fs::remove(source, error)) ++report.deleted;
  }
  return report;
}
