#pragma once
// Symbols for the entries of a loaded shape file, so that data modules can
// name them: "shape_" and the entry's name, mapped to the entry's address.
// An entry's name is its 'p' label when it has one of at most four
// characters, otherwise its directory name without trailing blanks.

namespace QXGL {

// "shape_" and up to four characters.
constexpr int kShapeSymbolBytes = 6 + 4 + 1;
// The name of entry index of the file (at most four characters and the
// terminator): its label when that is four characters or fewer, otherwise
// its directory name without trailing blanks.
void ShapeEntryName(const void* shapeFile, int index, char (&out)[5]);

// For a shape file that passed FSH_check: adds a global symbol per entry,
// unless the pool already holds that name.
void AddShapeSymbols(const void* shapeFile);
// Removes the symbols that map to this file's entries.
void RemoveShapeSymbols(const void* shapeFile);

}  // namespace QXGL
