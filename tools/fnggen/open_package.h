#pragma once
// fnggen --open: a package opened through the game's own front-end host,
// package source and art groups, headless, with every resource request
// printed with what it resolved to.

#include <cstdio>

namespace fnggen {

// Opens MEMBER of ARCHIVE (a path inside the game folder) and writes one line
// a request to out; the exit code (0 opened, 1 not, 2 no render device).
int OpenWithHost(const char* gameFolder, const char* archive, const char* member, std::FILE* out);

}  // namespace fnggen
