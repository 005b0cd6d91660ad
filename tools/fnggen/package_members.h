#pragma once
// Package sources of the default data: inside an archive folder,
// "NAME.fng.txt" (fnggen's text form) becomes the member "NAME.fng".

#include <filesystem>
#include <string>
#include <vector>

#include "platform/files/bigfile.h"

namespace fnggen {

// Replaces every package source among the members of folder by its image.
bool BuildPackageMembers(const std::filesystem::path& folder, std::vector<BigfMember>& members, std::string& error);

}  // namespace fnggen
