/*
 * Builds texture objects for data modules, either in place from a 48-byte record or as a new array
 * described by parameter text. Both ways look the shape up by its short name, fall back to the
 * "fail" picture, and hand it to TAR::InitFromShape before any setting is applied. In parameter
 * text, the shape statement must precede the settings, which act on the first TAR and are then
 * copied to the others. Each TAR made holds one reference to the shared record, so each must be
 * released once.
 */
#include "qxgl/textures/tar_constructors.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "host/d3d8/direct3d.h"
#include "qxgl/core/library_hooks.h"
#include "qxgl/core/runtime_types.h"
#include "qxgl/core/symbol_pool.h"
#include "qxgl/device/device_context.h"
#include "qxgl/loader/dynamic_loader.h"
#include "qxgl/state/param_list.h"
#include "qxgl/textures/fail_shape.h"
#include "qxgl/textures/shape_container.h"
#include "qxgl/textures/tar.h"
#include "qxgl/textures/tar_shared.h"

namespace QXGL {
namespace {

constexpr const char* kTypeName = "QXGL::TAR";
constexpr size_t kModuleRecordBytes = 48;
// Byte positions in the module's record, which takes up the same 48 bytes as the finished TAR.
// They fall on the TAR's clampMode (4), mipMapLodBias (28) and mipFilter (32), so the record must
// be read before the TAR is written.
constexpr size_t kNameOffset = 4;
constexpr size_t kUWrapOffset = 28;
constexpr size_t kVWrapOffset = 32;

constexpr NamedValue kParameters[] = {
    {"QXGL::CM_CLAMP", 3},          {"QXGL::CM_WRAP", 1},         {"QXGL::CM_MIRROR", 2},
    {"QXGL::FM_POINT", 1},          {"QXGL::FM_BILINEAR", 2},     {"QXGL::FM_ANISOTROPIC", 3},
    {"QXGL::FM_QUINCUNX", -1},      {"QXGL::FM_GAUSSIANCUBIC", 5}, {"QXGL::MMM_OFF", 0},
    {"QXGL::MMM_NEAREST", 1},       {"QXGL::MMM_LINEAR", 2},
};

// Stage names count from one but their values from zero, as TAR::stage does: "QXGL::STAGE_THREE"
// gives 2.
constexpr NamedValue kValues[] = {
    {"QXGL::STAGE_ONE", 0},        {"QXGL::STAGE_TWO", 1},      {"QXGL::STAGE_THREE", 2},
    {"QXGL::STAGE_FOUR", 3},       {"QXGL::STAGE_FIVE", 4},     {"QXGL::STAGE_SIX", 5},
    {"QXGL::PCCM_CLAMP", 3},       {"QXGL::PCCM_WRAP", 1},      {"QXGL::PCCM_MIRROR", 2},
    {"QXGL::PCCM_BORDER", 4},      {"QXGL::PCCM_CLAMPTOEDGE", 5},
};

// "shape_" and the first four characters of name.
std::string ShapeSymbol(const char* name) { return "shape_" + std::string(name, strnlen(name, 4)); }

Shape* ShapeOrFail(const char* name, const DynamicLoader* loader) {
  void* shape = FindModuleShape(name, loader);
  return shape ? static_cast<Shape*>(shape) : FailShape();
}

bool Named(const ParamStatement& statement, const char* name) { return std::strcmp(statement.name, name) == 0; }

void ApplyStatement(TAR& tar, const ParamStatement& statement, const DynamicLoader* loader) {
  // A statement without exactly one argument is skipped silently, which also makes the read of the
  // first argument valid.
  if (statement.ArgumentCount() != 1) return;
  const char* argument = statement.arguments[0];
  if (Named(statement, "CLUTNAME")) {
    void* found = FindModuleShape(argument, loader);
    const Shape* palette = found ? FindShapePalette(static_cast<const Shape*>(found)) : nullptr;
    const TARPrivate::Shared* record = tar.SharedRecord();
    D3D8::Device* device = GetD3DDevice();
    // The colours replace those under the number the record already has, so a shape without a
    // palette of its own (number -1) ignores the statement. TARs sharing the record are affected
    // too.
    if (!palette || !record || record->paletteNumber == -1 || !device) return;
    D3D8::PaletteEntry entries[D3D8::kPaletteEntries];
    ConvertShapePalette(palette, entries);
    device->SetPaletteEntries(static_cast<uint32_t>(record->paletteNumber), entries);
  } else if (Named(statement, "PCEXTOBJ_SetStage")) {
    // The extension settings take names from kValues, while SetClampMode and the filter settings
    // take theirs from kParameters. A name from the wrong table is reported and gives 0.
    tar.GetExtensionObject()->stage = ParseTARValue(argument);
  } else if (Named(statement, "PCEXTOBJ_SetAnisotropy")) {
    tar.GetExtensionObject()->maxAnisotropy = static_cast<int32_t>(std::strtol(argument, nullptr, 10));
  } else if (Named(statement, "PCEXTOBJ_SetClampU")) {
    tar.GetExtensionObject()->addressU = ParseTARValue(argument);
  } else if (Named(statement, "PCEXTOBJ_SetClampV")) {
    tar.GetExtensionObject()->addressV = ParseTARValue(argument);
  } else if (Named(statement, "PCEXTOBJ_SetClampW")) {
    tar.GetExtensionObject()->addressW = ParseTARValue(argument);
  } else if (std::strncmp(statement.name, "PCEXTOBJ", 8) == 0) {
    // Catches the remaining extension settings by prefix and ignores them. It must stay below the
    // exact names, since it would match those as well.
    return;
  } else if (Named(statement, "SetClampMode")) {
    tar.SetClampMode(ParseTARParameter(argument));
  } else if (Named(statement, "SetFilterMode")) {
    tar.filter = ParseTARParameter(argument);
  } else if (Named(statement, "SetMIPMAPLODBias")) {
    tar.mipMapLodBias = std::strtof(argument, nullptr);
  } else if (Named(statement, "SetMIPMAPMode")) {
    tar.mipFilter = ParseTARParameter(argument);
  }
}

}  // namespace

int32_t ParseTARParameter(const char* text) {
  // A result of 0 does not prove a failure, because "QXGL::MMM_OFF" is 0 too. Callers store the
  // value either way.
  int32_t value = 0;
  if (!LookUpName(kParameters, text, &value))
    Print(0, "INTERNAL ERROR: Invalid TAR api function parameter '%s'\n", text);
  return value;
}

int32_t ParseTARValue(const char* text) {
  int32_t value = 0;
  if (!LookUpName(kValues, text, &value)) Print(0, "INTERNAL ERROR: Invalid TAR value %s\n", text);
  return value;
}

void* FindModuleShape(const char* name, const DynamicLoader* loader) {
  const std::string symbol = ShapeSymbol(name);
  bool found = false;
  void* address = FindGlobalSymbol(symbol.c_str(), found);
  // The flag decides, not the address: a global symbol that is found ends the search and hides one
  // of the same name in the module.
  if (found) return address;
  address = nullptr;
  if (loader && loader->GetAddr("SHAPE", symbol.c_str(), &address)) return address;
  return nullptr;
}

void RegisterTARTypes() {
  // Only the module table is given a record size, since those objects are made inside the module's
  // own bytes; the runtime constructor allocates its array itself.
  RegisterRuntimeType(ModuleObjectTypeTable(), kTypeName, &Constructors::TARConstructor, &Constructors::TARRelease,
                      kModuleRecordBytes);
  RegisterRuntimeType(RuntimeAllocTypeTable(), kTypeName, &Constructors::RuntimeAllocTARConstructor,
                      &Constructors::RuntimeAllocTARRelease);
}

void UnregisterTARTypes() {
  UnregisterRuntimeType(ModuleObjectTypeTable(), kTypeName);
  UnregisterRuntimeType(RuntimeAllocTypeTable(), kTypeName);
}

}  // namespace QXGL

namespace Constructors {

using QXGL::Print;
using QXGL::TAR;

void TARConstructor(void* object, DynamicLoader* loader, const char* name) {
  // The copy below reads all 48 bytes, so a shorter record is refused and its bytes stay as they
  // were, not a TAR. Without a loader the length cannot be checked.
  if (loader && loader->BytesAt(object) < QXGL::kModuleRecordBytes) {
    Print(0, "Constructors::TARConstructor() -- ERROR: the record of '%s' is cut short\n", name ? name : "");
    return;
  }
  uint8_t record[QXGL::kModuleRecordBytes];
  // Works from a copy because InitFromShape overwrites the name and wrap words in place.
  std::memcpy(record, object, sizeof(record));
  // The fifth byte stays zero and ends a name that fills all four characters.
  char shapeName[5] = {};
  std::memcpy(shapeName, record + QXGL::kNameOffset, 4);
  int32_t uWrap = 0, vWrap = 0;
  std::memcpy(&uWrap, record + QXGL::kUWrapOffset, 4);
  std::memcpy(&vWrap, record + QXGL::kVWrapOffset, 4);
  auto* tar = static_cast<TAR*>(object);
  tar->InitFromShape(QXGL::ShapeOrFail(shapeName, loader));
  // U sets the clamp mode and all three addresses, and V then overrides its own, so this order
  // matters. U = 0 with V = 1 gives clamp for U and W and wrap for V. A bad U leaves the default
  // wrap; a bad V leaves what U chose.
  if (uWrap == 0) {
    tar->SetClampMode(QXGL::kClamp);
  } else if (uWrap == 1) {
    tar->SetClampMode(QXGL::kWrap);
  } else {
    Print(0, "Constructors::TARConstructor() -- ERROR: Invalid U wrap/clamp setting '%d'. See QXGL::FilterMode.\n",
          uWrap);
  }
  if (vWrap == 0) {
    tar->addressV = QXGL::kClamp;
  } else if (vWrap == 1) {
    tar->addressV = QXGL::kWrap;
  } else {
    Print(0, "Constructors::TARConstructor() -- ERROR: Invalid V wrap/clamp setting '%d'. See QXGL::FilterMode.\n",
          vWrap);
  }
}

// The bytes belong to the module, so they are not freed here, unlike the array in
// RuntimeAllocTARRelease.
void TARRelease(void* object) { static_cast<TAR*>(object)->Release(); }

void* RuntimeAllocTARConstructor(const char* parameters, DynamicLoader* loader, uintptr_t* count, bool* ok,
                                 const char*) {
  TAR* tars = nullptr;
  int32_t made = 0;
  QXGL::ParamList list;
  list.Parse(parameters ? parameters : "");
  for (const QXGL::ParamStatement& statement : list.Statements()) {
    if (QXGL::Named(statement, "UID")) {
      *ok = true;
      continue;
    }
    if (statement.Is("SHAPENAME", 2)) {
      // The first accepted shape statement wins. One with a bad count does not stop a later one
      // from being used.
      if (tars) continue;
      const long asked = std::strtol(statement.arguments[1], nullptr, 10);
      // The limit also bounds the allocation: 4096 TARs of 48 bytes take 196608 bytes.
      if (asked < 1 || asked > 4096) {
        Print(0, "Constructors::RuntimeAllocTARConstructor() -- ERROR: %ld TARs asked for '%s'\n", asked,
              statement.arguments[0]);
        continue;
      }
      tars = static_cast<TAR*>(QXGL::Alloc(sizeof(TAR) * static_cast<size_t>(asked),
                                           "Constructors::RuntimeAllocTARConstructor - TAR"));
      if (!tars) return nullptr;
      // InitFromShape leaves maxAnisotropy alone, so the zeroing is what gives that word a defined
      // value.
      std::memset(static_cast<void*>(tars), 0, sizeof(TAR) * static_cast<size_t>(asked));
      made = static_cast<int32_t>(asked);
      tars[0].InitFromShape(QXGL::ShapeOrFail(statement.arguments[0], loader));
      continue;
    }
    // Settings that come before the shape statement find no TAR and are dropped.
    if (tars) QXGL::ApplyStatement(tars[0], statement, loader);
  }
  *count = tars ? static_cast<uintptr_t>(made) : 1;
  if (!tars) return nullptr;
  QXGL::TARPrivate::Shared* record = tars[0].SharedRecord();
  // A byte copy duplicates the slot but not the reference, so the count is raised by hand. Three
  // TARs on a fresh record end with a count of 3: one from InitFromShape and two from this loop.
  for (int32_t i = 1; i < made; ++i) {
    std::memcpy(static_cast<void*>(&tars[i]), &tars[0], sizeof(TAR));
    tars[i].extension = 1;
    if (record) ++record->count;
  }
  return tars;
}

void RuntimeAllocTARRelease(void* array, uintptr_t count) {
  auto* tars = static_cast<TAR*>(array);
  if (!tars) return;
  // The count must be the one the constructor gave, as it sets both the number of references
  // dropped and the size freed.
  for (uintptr_t i = 0; i < count; ++i) tars[i].Release();
  QXGL::Free(tars, sizeof(TAR) * count);
}

}  // namespace Constructors
