#pragma once
// Geometry sources of the default data: inside an archive folder,
// "NAME.gld.txt" (a gldgen description) becomes the member "NAME.gld".

#include <filesystem>
#include <string>
#include <vector>

#include "platform/files/bigfile.h"

namespace gldgen {

bool IsGeometrySource(const std::string& memberName);
// Replaces every geometry source among the members of folder by its image.
bool BuildGeometryMembers(const std::filesystem::path& folder, std::vector<BigfMember>& members, std::string& error);

}  // namespace gldgen
