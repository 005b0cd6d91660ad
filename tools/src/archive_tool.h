#pragma once
// What the data tools share: reading a folder into archive members, safe
// output paths for extracted members, whole-file reads and writes, and the
// start-up every tool needs (the game heap, error reports to stderr).

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/files/bigfile.h"

namespace tools {

// Starts the game heap and sends the platform's error reports to stderr.
void start();

bool readFile(const std::filesystem::path& path, std::vector<uint8_t>* out);
bool writeFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes);

// Every file under folder as a member named by its path below the folder
// ("/" between components), in name order; packed with PACK when pack is set.
bool membersOf(const std::filesystem::path& folder, bool pack, std::vector<BigfMember>* out);

// Where a member named name goes under folder; nothing for a name that is
// empty, absolute, names a drive, or climbs out of the folder.
std::optional<std::filesystem::path> memberPath(const std::filesystem::path& folder, const std::string& name);

// The bytes packed with PACK (lz false) or LZPACK (lz true); empty on failure.
std::vector<uint8_t> pack(const std::vector<uint8_t>& source, bool lz);

}  // namespace tools
