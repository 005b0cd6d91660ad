/*
 * Publishes the entries of a shape file as global symbols and withdraws them again. Adding and
 * removing build each name in the same way, so a removal looks up exactly what an addition stored.
 */
#include "qxgl/core/shape_symbols.h"

#include <cstring>

#include "platform/image/shape_file.h"
#include "qxgl/core/symbol_pool.h"

namespace QXGL {
namespace {

void SymbolName(const void* file, int index, char (&out)[kShapeSymbolBytes]) {
  char name[5];
  ShapeEntryName(file, index, name);
  std::memcpy(out, "shape_", 6);
  // All five bytes are copied, which takes in the terminator wherever a shorter name ends.
  std::memcpy(out + 6, name, sizeof name);
}

}  // namespace

void ShapeEntryName(const void* shapeFile, int index, char (&out)[5]) {
  const char* label = SHAPE_findlabel(FSH_entry(shapeFile, index));
  // Looking at five bytes is enough to tell a four-character label from a longer one.
  if (label && strnlen(label, 5) <= 4) {
    std::strcpy(out, label);
    return;
  }
  SHAPE_entryname(shapeFile, index, out);
  out[4] = '\0';
  for (int length = static_cast<int>(std::strlen(out)); length > 0 && out[length - 1] == ' '; --length)
    out[length - 1] = '\0';
}

void AddShapeSymbols(const void* shapeFile) {
  for (int i = 0; shapeFile && i < FSH_count(shapeFile); ++i) {
    char name[kShapeSymbolBytes];
    SymbolName(shapeFile, i, name);
    bool found = false;
    FindGlobalSymbol(name, found);
    if (!found) AddGlobalSymbol(name, const_cast<Shape*>(FSH_entry(shapeFile, i)));
  }
}

void RemoveShapeSymbols(const void* shapeFile) {
  for (int i = 0; shapeFile && i < FSH_count(shapeFile); ++i) {
    char name[kShapeSymbolBytes];
    SymbolName(shapeFile, i, name);
    bool found = false;
    // When the name was already taken at adding time, it maps to another address and must stay.
    if (FindGlobalSymbol(name, found) == FSH_entry(shapeFile, i) && found) RemoveGlobalSymbol(name);
  }
}

}  // namespace QXGL
