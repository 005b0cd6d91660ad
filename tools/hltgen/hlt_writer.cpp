/*
 * Builds a highlight file by replaying a text list through the game's own recording classes.
 * BuildHighlight reads the list line by line, adding providers to a table and packing each frame's
 * records with appendRecord before storing the frame in the ring. Once the list ends, the title,
 * set-up block, provider table and ring go into one image, which is then packed. The first bad
 * line ends the work. Providers must be listed before the frames that refer to them.
 */
#include "hltgen/hlt_writer.h"

#include <cstring>
#include <sstream>

#include "replay/data_manager.h"
#include "replay/data_provider.h"
#include "replay/highlight_file.h"

namespace hltgen {

namespace {

bool fail(std::string* error, int line, const std::string& what) {
  *error = "line " + std::to_string(line) + ": " + what;
  return false;
}

// PROVIDER:INSTANCE:KIND:HEX into the frame's bytes.
bool appendRecord(const std::string& text, int providers, std::vector<uint8_t>* bytes) {
  std::istringstream in(text);
  std::string provider, instance, kind, hex;
  // The last getline fails when nothing follows the third colon, so a record without payload is
  // refused.
  if (!std::getline(in, provider, ':') || !std::getline(in, instance, ':') || !std::getline(in, kind, ':') ||
      !std::getline(in, hex) || hex.size() % 2 != 0 || (kind != "s" && kind != "e"))
    return false;
  const int p = std::atoi(provider.c_str()), i = std::atoi(instance.c_str());
  // providers is the number registered so far, so with two of them only 0 and 1 pass.
  if (p < 0 || p >= providers || i < 0 || i > 63 || hex.size() / 2 > 4000) return false;
  // The header's size counts the payload alone: "0:3:s:0a1b" announces 2 bytes and appends 6, the
  // 4-byte header included.
  const auto header = ReplayRecordHeader::Make(static_cast<int32_t>(hex.size() / 2), p, i, kind == "s");
  bytes->insert(bytes->end(), reinterpret_cast<const uint8_t*>(&header.word),
                reinterpret_cast<const uint8_t*>(&header.word) + 4);
  for (size_t k = 0; k < hex.size(); k += 2) {
    char* end = nullptr;
    const std::string pair = hex.substr(k, 2);
    const long value = std::strtol(pair.c_str(), &end, 16);
    if (*end) return false;
    bytes->push_back(static_cast<uint8_t>(value));
  }
  return true;
}

}  // namespace

bool BuildHighlight(const std::string& description, const std::vector<uint8_t>& setup, std::vector<uint8_t>* file,
                    std::string* error) {
  // An empty set-up is allowed and gives way to zeros when the image is built.
  if (!setup.empty() && setup.size() != static_cast<size_t>(HLT_SETUP_BYTES)) {
    *error = "the set-up image is not 10,164 bytes";
    return false;
  }
  DataManager ring;
  DataProviderManager providers;
  if (!ring.Init(0, 0, 2 * REPLAY_BUFFER_LIMIT, 0.75f)) {
    *error = "no room for the ring";
    return false;
  }
  ring.AllocateBuffers();
  providers.Init(0, REPLAY_PROVIDER_CAPACITY, &ring, true);
  DataBuffer source(DataProviderManager::kMaxFrameBytes);
  if (!source.Allocate(0, 0)) {
    *error = "no room for a frame";
    return false;
  }
  std::string title;
  std::istringstream lines(description);
  std::string line;
  int number = 0, lastStep = -1;
  while (std::getline(lines, line)) {
    ++number;
    line = line.substr(0, line.find('#'));
    std::istringstream words(line);
    std::string keyword;
    if (!(words >> keyword)) continue;
    if (keyword == "title") {
      std::getline(words >> std::ws, title);
    } else if (keyword == "provider") {
      std::string name;
      if (!(words >> name) || !providers.Add(nullptr, nullptr, nullptr, name.c_str())) return fail(error, number, "bad provider");
    } else if (keyword == "frame") {
      int step = -1;
      // lastStep starts at -1, so the first step may be 0. After step 10, another 10 is refused;
      // the highest step is 8388607.
      if (!(words >> step) || step <= lastStep || step >= (1 << 23)) return fail(error, number, "steps must rise");
      std::vector<uint8_t> bytes;
      std::string record;
      int count = 0;
      while (words >> record) {
        if (!appendRecord(record, providers.registered, &bytes)) return fail(error, number, "bad record " + record);
        ++count;
      }
      // Tested before the copy below, because source was made for kMaxFrameBytes.
      if (count == 0 || count > DataProviderManager::kMaxFrameRecords ||
          bytes.size() > static_cast<size_t>(DataProviderManager::kMaxFrameBytes))
        return fail(error, number, "a frame holds 1 to 127 records and at most 8,191 bytes");
      // The entry's step, count and size are filled in before StoreFrame is called with it and the
      // frame's bytes.
      ReplayFrame* entry = ring.CurrentEntry();
      ReplayFrame::Step::Set(*entry, static_cast<uint32_t>(step));
      ReplayFrame::Count::Set(*entry, static_cast<uint32_t>(count));
      ReplayFrame::Size::Set(*entry, static_cast<uint32_t>(bytes.size()));
      std::memcpy(source.data, bytes.data(), bytes.size());
      if (!ring.StoreFrame(entry, &source)) return fail(error, number, "the frame could not be stored");
      lastStep = step;
    } else {
      return fail(error, number, "unknown keyword " + keyword);
    }
  }
  const std::vector<uint8_t> zeros(HLT_SETUP_BYTES, 0);
  std::vector<uint8_t> image;
  if (!HLT_BuildImage(title.c_str(), setup.empty() ? zeros.data() : setup.data(), &providers, ring, &image) ||
      !HLT_PackImage(image, file)) {
    *error = "the image could not be built";
    return false;
  }
  return true;
}

}  // namespace hltgen
