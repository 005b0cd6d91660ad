// Texture libraries (files and loose textures found by name or number) and
// the one manager whose registered libraries data modules bind by name.
#include <cstring>

#include "cmn/render_qxgl/render_allocator.h"
#include "lib/cmn/render_qxgl/textures.h"
#include "platform/runtime/print.h"
#include "qxgl/core/shape_symbols.h"
#include "qxgl/core/symbol_pool.h"

namespace {

// Null until Create succeeds and again after Destroy, so callers of Get have to allow for null.
CTextureManager* manager = nullptr;

template <class T>
T* AllocateSlots(const char* tag, int count) {
  if (count <= 0) return nullptr;
  void* block = RenderAllocator().Allocate(tag, static_cast<int32_t>(sizeof(T)) * count, -1);
  // Zeroing makes every slot empty and every ownership flag false. The searches for a free slot
  // and the destructors depend on it.
  if (block) std::memset(block, 0, sizeof(T) * static_cast<size_t>(count));
  return static_cast<T*>(block);
}

// A slot count that an allocation can hold; a failed allocation leaves none.
int SlotsHeld(const void* slots, int count) { return slots ? count : 0; }

}  // namespace

CTextureLibrary::CTextureLibrary(int fileCount, int textureCount)
    : textureSlots(0), textures(nullptr), ownsTextures(nullptr), fileSlots(0), files(nullptr), ownsFiles(nullptr) {
  textures = AllocateSlots<CTexture*>("CTextureLibrary::m_Textures", textureCount);
  ownsTextures = AllocateSlots<uint8_t>("CTextureLibrary::m_DeleteTextures", textureCount);
  files = AllocateSlots<CTextureFile*>("CTextureLibrary::m_Textures", fileCount);
  ownsFiles = AllocateSlots<uint8_t>("CTextureLibrary::m_DeleteTextures", fileCount);
  // Slots count only when both arrays exist, since each pointer is used together with its flag. If
  // one allocation fails the count is 0 and nothing is indexed, while the destructor still frees
  // the array that was made.
  textureSlots = ownsTextures ? SlotsHeld(textures, textureCount) : 0;
  fileSlots = ownsFiles ? SlotsHeld(files, fileCount) : 0;
}

// Does not withdraw published names. A library added to the manager must be removed from it first,
// because the manager keeps the pointer and calls Unregister on it later.
CTextureLibrary::~CTextureLibrary() {
  for (int32_t i = 0; i < textureSlots; ++i)
    if (ownsTextures[i]) RENDER_Delete(textures[i]);
  for (int32_t i = 0; i < fileSlots; ++i)
    if (ownsFiles[i]) RENDER_Delete(files[i]);
  RENDER_HeapFree(textures);
  RENDER_HeapFree(ownsTextures);
  RENDER_HeapFree(files);
  RENDER_HeapFree(ownsFiles);
}

void CTextureLibrary::SetFile(int slot, CTextureFile* file, bool owns) {
  if (slot < 0 || slot >= fileSlots) {
    PRINT_print(PRINT_GRAPHICS, "CTextureLibrary::SetFile - slot %d outside the library's %d\n", slot, fileSlots);
    return;
  }
  // Setting the same file again only changes its ownership, where deleting would leave the slot
  // with a dead pointer. Names already published by Register are not updated by a change of slot.
  if (ownsFiles[slot] && files[slot] != file) RENDER_Delete(files[slot]);
  files[slot] = file;
  ownsFiles[slot] = owns;
}

void CTextureLibrary::SetTexture(int slot, CTexture* texture, bool owns) {
  if (slot < 0 || slot >= textureSlots) {
    PRINT_print(PRINT_GRAPHICS, "CTextureLibrary::SetTexture - slot %d outside the library's %d\n", slot,
                textureSlots);
    return;
  }
  if (ownsTextures[slot] && textures[slot] != texture) RENDER_Delete(textures[slot]);
  textures[slot] = texture;
  ownsTextures[slot] = owns;
}

CTextureFile* CTextureLibrary::GetFile(int slot) const { return slot >= 0 && slot < fileSlots ? files[slot] : nullptr; }

CTexture* CTextureLibrary::GetTexture(int index) const {
  if (index < 0) return nullptr;
  // Empty loose slots keep their numbers and give null, while empty file slots take up none.
  if (index < textureSlots) return textures[index];
  int rest = index - textureSlots;
  for (int32_t i = 0; i < fileSlots; ++i) {
    if (!files[i]) continue;
    const int n = files[i]->GetNumTextures();
    // With 3 loose slots and files of 2 and 4 textures, index 5 leaves rest = 2; the first file
    // takes off 2, and the answer is texture 0 of the second. Numbers therefore shift when an
    // earlier file gains or loses textures.
    if (rest < n) return files[i]->GetTexture(rest);
    rest -= n;
  }
  return nullptr;
}

CTexture* CTextureLibrary::FindTexture(const char* name) const {
  // Loose textures come first and so hide a file's texture of the same name; among equals the
  // lowest slot wins.
  for (int32_t i = 0; i < textureSlots; ++i)
    if (textures[i] && std::strcmp(textures[i]->GetName(), name) == 0) return textures[i];
  for (int32_t i = 0; i < fileSlots; ++i)
    if (files[i])
      if (CTexture* found = files[i]->FindTexture(name)) return found;
  return nullptr;
}

void CTextureLibrary::CreateTextures() {
  for (int32_t i = 0; i < fileSlots; ++i)
    if (files[i]) files[i]->CreateTextures(true);
}

void CTextureLibrary::ForEach(void* context, void (*textureFunction)(void*, CTexture*),
                              void (*fileFunction)(void*, CTextureFile*)) {
  // Either function may be null, which skips its pass.
  for (int32_t i = 0; i < fileSlots; ++i)
    if (files[i] && fileFunction) fileFunction(context, files[i]);
  for (int32_t i = 0; i < textureSlots; ++i)
    if (textures[i] && textureFunction) textureFunction(context, textures[i]);
}

void CTextureLibrary::Register() {
  for (int32_t i = 0; i < textureSlots; ++i)
    if (textures[i] && textures[i]->GetEntry()) QXGL::AddGlobalSymbol(textures[i]->GetName(), textures[i]->GetEntry());
  for (int32_t i = 0; i < fileSlots; ++i)
    if (files[i] && files[i]->GetImage()) QXGL::AddShapeSymbols(files[i]->GetImage());
}

// Repeats the tests of Register on the present contents, so names, entries and images must still
// be as they were when published; a texture renamed in between would leave its old name behind.
void CTextureLibrary::Unregister() {
  for (int32_t i = 0; i < textureSlots; ++i)
    if (textures[i] && textures[i]->GetEntry()) QXGL::RemoveGlobalSymbol(textures[i]->GetName());
  for (int32_t i = 0; i < fileSlots; ++i)
    if (files[i] && files[i]->GetImage()) QXGL::RemoveShapeSymbols(files[i]->GetImage());
}

CTextureManager::CTextureManager(int textureCount, int libraryCount)
    : textureSlots(0), textures(nullptr), librarySlots(0), libraries(nullptr) {
  textures = AllocateSlots<void*>("TextureManager", textureCount);
  libraries = AllocateSlots<CTextureLibrary*>("TextureManager", libraryCount);
  // After a failed allocation the count is 0, and the Add methods behave as if every slot were
  // taken.
  textureSlots = SlotsHeld(textures, textureCount);
  librarySlots = SlotsHeld(libraries, libraryCount);
}

CTextureManager::~CTextureManager() {
  // Has to run while the slot array still exists. Libraries still listed are then unregistered
  // through their own textures and files, so their owners must not have destroyed them yet.
  ReleaseTextures();
  for (int32_t i = 0; i < librarySlots; ++i)
    if (libraries[i]) libraries[i]->Unregister();
  RENDER_HeapFree(textures);
  RENDER_HeapFree(libraries);
}

void CTextureManager::Create(int textureCount, int libraryCount) {
  // While a manager exists, the counts of a further call have no effect.
  if (!manager) manager = RENDER_New<CTextureManager>("CTextureManager", textureCount, libraryCount);
}

CTextureManager* CTextureManager::Get() { return manager; }

void CTextureManager::Destroy() {
  RENDER_Delete(manager);
  manager = nullptr;
}

void CTextureManager::AddLibrary(CTextureLibrary* library) {
  for (int32_t i = 0; i < librarySlots; ++i) {
    if (libraries[i]) continue;
    // The library must not be null, as it is registered at once. Nothing checks for repeats, so
    // adding one twice takes two slots. When all slots are taken it stays unregistered, and only
    // the print tells.
    libraries[i] = library;
    library->Register();
    return;
  }
  PRINT_print(PRINT_GRAPHICS, "CTextureManager::AddLibrary - all %d library slots are taken\n", librarySlots);
}

void CTextureManager::RemoveLibrary(CTextureLibrary* library) {
  for (int32_t i = 0; i < librarySlots; ++i) {
    // The null test matters because an empty slot would match a null library, and Unregister would
    // then be called on it.
    if (libraries[i] != library || !library) continue;
    libraries[i] = nullptr;
    library->Unregister();
    return;
  }
}

bool CTextureManager::AddTexture(void* block) {
  for (int32_t i = 0; i < textureSlots; ++i) {
    if (textures[i]) continue;
    textures[i] = block;
    // The count starts at -1, so the first block sets it to 1 rather than 0.
    usedCount = usedCount < 0 ? 1 : usedCount + 1;
    return true;
  }
  return false;
}

void CTextureManager::ReleaseTextures() {
  // A manager that never held a block keeps its -1, which tells it apart from one already
  // released, at 0.
  if (usedCount <= 0) return;
  for (int32_t i = 0; i < textureSlots; ++i) {
    RENDER_HeapFree(textures[i]);
    textures[i] = nullptr;
  }
  usedCount = 0;
}
