#pragma once
// What the data tools share: reading a folder into archive members, safe
// output paths for extracted members, whole-file reads and writes
// (checked_file.h), and the start-up every tool needs (the game heap, error
// reports to stderr).

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "checked_file.h"
#include "platform/files/bigfile.h"

namespace tools {

// Starts the game heap and sends the platform's error reports to stderr.
void start();

// Says on stderr that a symbolic link met in a source folder is passed over:
// the tools never follow one out of the folder they were given.
void passOverLink(const std::filesystem::path& link);

// Every file under folder as a member named by its path below the folder
// ("/" between components), in name order; packed with PACK when pack is set.
// Symbolic links are passed over (passOverLink). On failure, error (when
// given) says what could not be read.
bool membersOf(const std::filesystem::path& folder, bool pack, std::vector<BigfMember>* out,
               std::string* error = nullptr);

// A member's name as a path below the folder it is extracted to ("\\" read
// as "/"); nothing for a name that is empty, absolute, names a drive, or
// climbs out of the folder.
std::optional<std::filesystem::path> memberName(const std::string& name);
// Where a member named name goes under folder (memberName below folder).
std::optional<std::filesystem::path> memberPath(const std::filesystem::path& folder, const std::string& name);

// The bytes packed with PACK (lz false) or LZPACK (lz true); empty on failure.
std::vector<uint8_t> pack(const std::vector<uint8_t>& source, bool lz);

// The bytes unpacked when they begin with a packed header, else as they are.
// False with error set for a stream the unpacker refuses or whose header
// declares more bytes than its stream could make (kMaxExpansion times its own
// size): nothing is allocated on the header's word alone.
bool unpackIfPacked(const std::vector<uint8_t>& data, std::vector<uint8_t>* out, std::string* error);
// No code of a packed stream makes more than this many bytes per byte it
// takes: the longest copy (PACK_MAX_COPY) comes from a 4-byte code.
constexpr size_t kMaxExpansion = 257;

}  // namespace tools
