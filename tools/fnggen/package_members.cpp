/*
 * Compiles in place the archive members whose names end in ".fng.txt" and cuts the last four
 * characters off those names, stopping at the first source that fails, by which time the members
 * before it are already replaced.
 */
#include "fnggen/package_members.h"

#include "fnggen/fng_package.h"

namespace fnggen {

bool BuildPackageMembers(const std::filesystem::path& folder, std::vector<BigfMember>& members, std::string& error) {
  const std::string extension = ".fng.txt";
  for (BigfMember& member : members) {
    const std::string& name = member.name;
    if (name.size() <= extension.size() || name.compare(name.size() - extension.size(), extension.size(), extension))
      continue;
    std::vector<uint8_t> image;
    if (!FngCompile(std::string(member.data.begin(), member.data.end()), &image, &error)) {
      error = (folder / member.name).string() + ": " + error;
      return false;
    }
    member.name.resize(member.name.size() - 4);
    member.data = std::move(image);
  }
  return true;
}

}  // namespace fnggen
