/*
 * Compiles in place the archive members that IsGeometrySource accepts and cuts ".txt" off their
 * names; the first failure ends the pass with the member's path put before the message, and
 * members handled earlier stay converted.
 */
#include "gldgen/geometry_members.h"

#include "gldgen/gld_writer.h"

namespace gldgen {

namespace {
constexpr char kExtension[] = ".gld.txt";
}

// A name that is nothing but ".gld.txt" does not count, as it has no NAME part.
bool IsGeometrySource(const std::string& memberName) {
  const std::string extension = kExtension;
  return memberName.size() > extension.size() &&
         memberName.compare(memberName.size() - extension.size(), extension.size(), extension) == 0;
}

bool BuildGeometryMembers(const std::filesystem::path& folder, std::vector<BigfMember>& members, std::string& error) {
  for (BigfMember& member : members) {
    if (!IsGeometrySource(member.name)) continue;
    std::vector<uint8_t> image;
    if (!Compile(std::string(member.data.begin(), member.data.end()), &image, &error)) {
      error = (folder / member.name).string() + ": " + error;
      return false;
    }
    member.name.resize(member.name.size() - 4);
    member.data = std::move(image);
  }
  return true;
}

}  // namespace gldgen
