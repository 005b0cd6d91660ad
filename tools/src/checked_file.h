#pragma once
// Whole-file reads and writes for every data tool. A read takes a regular
// file only (a folder, a device or a pipe is refused, never read as empty);
// a write never follows a symbolic link below the folder it is given, so an
// extracted or built file cannot land outside its target. Failures come back
// as false with a message naming the path and the reason.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace tools {

// The largest file a tool reads: every format they handle counts in 32 bits.
constexpr uint64_t kFileMax = 0x7FFFFFFF;

bool readFile(const std::filesystem::path& path, std::vector<uint8_t>* out, std::string* error);
bool readFile(const std::filesystem::path& path, std::string* out, std::string* error);

// Writes bytes to relative below folder, replacing a file there. The folder
// itself is made when missing (following links, as the user named it); every
// component of relative is opened without following a symbolic link, missing
// folders are made, and the file is created without following one either.
// relative must not climb out ("..") or be absolute.
bool writeFileBelow(const std::filesystem::path& folder, const std::filesystem::path& relative,
                    const std::vector<uint8_t>& bytes, std::string* error);
// Writes bytes to path: its folder as named, the file itself not through a link.
bool writeFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes, std::string* error);

}  // namespace tools
