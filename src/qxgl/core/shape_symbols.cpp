#include "qxgl/core/shape_symbols.h"

#include <cstring>

#include "platform/image/shape_file.h"
#include "qxgl/core/symbol_pool.h"

namespace QXGL {
namespace {

// "shape_" and up to four characters.
constexpr int kSymbolBytes = 6 + 4 + 1;

void SymbolName(const void* file, int index, char (&out)[kSymbolBytes]) {
  std::memcpy(out, "shape_", 6);
  char* name = out + 6;
  const char* label = SHAPE_findlabel(FSH_entry(file, index));
  if (label && strnlen(label, 5) <= 4) {
    std::strcpy(name, label);
    return;
  }
  SHAPE_entryname(file, index, name);
  for (int length = static_cast<int>(std::strlen(name)); length > 0 && name[length - 1] == ' '; --length)
    name[length - 1] = '\0';
}

}  // namespace

void AddShapeSymbols(const void* shapeFile) {
  for (int i = 0; shapeFile && i < FSH_count(shapeFile); ++i) {
    char name[kSymbolBytes];
    SymbolName(shapeFile, i, name);
    bool found = false;
    FindGlobalSymbol(name, found);
    if (!found) AddGlobalSymbol(name, const_cast<Shape*>(FSH_entry(shapeFile, i)));
  }
}

void RemoveShapeSymbols(const void* shapeFile) {
  for (int i = 0; shapeFile && i < FSH_count(shapeFile); ++i) {
    char name[kSymbolBytes];
    SymbolName(shapeFile, i, name);
    bool found = false;
    if (FindGlobalSymbol(name, found) == FSH_entry(shapeFile, i) && found) RemoveGlobalSymbol(name);
  }
}

}  // namespace QXGL
