#pragma once
// The host's record of the front-end packages it has loaded (and which
// package's responses caused each load), and the game code attached to a
// package by name (FEPackageCode), which hears the engine's game messages.
// Main thread only.

#include <cstddef>
#include <cstdint>

#include "cmn/feng_support/fe_packager.h"

class FEObject;
class FEPackage;

constexpr uint32_t FEMSG_PACKAGE_LOADED = 0x4A150F46;
constexpr uint32_t FEMSG_PACKAGE_UNLOADING = 0x2DD456C5;
constexpr size_t FE_CODE_NAME = 128;

// Game code of one package: registers itself with the package manager when
// made and leaves it when deleted. Inactive code hears nothing.
class FEPackageCode {
 public:
  // From the engine's memory (tag "FE Package Code"); null when there is none.
  static void* operator new(size_t size) noexcept;
  static void operator delete(void* block);

  // Names of 128 characters or more are cut to 127.
  explicit FEPackageCode(const char* packageName);
  virtual ~FEPackageCode();
  FEPackageCode(const FEPackageCode&) = delete;
  FEPackageCode& operator=(const FEPackageCode&) = delete;

  virtual void Unused1() {}
  virtual void Update(float step) { (void)step; }
  virtual void OnMessage(uint32_t id, FEObject* sender, uint32_t mask, FEPackage* package);
  virtual void OnPackageMessage(uint32_t id, FEObject* sender, uint32_t mask, FEPackage* package);
  virtual void OnNotify(uint32_t id, FEObject* sender, uint32_t mask, FEPackage* package);
  virtual void Unused6() {}
  virtual bool ClaimsTarget(FEObject* codeList, uint32_t column, uint32_t row);

  // An engine message to the recorded package of that name (null: this
  // code's own package); nothing when it is not recorded.
  void SendMessage(uint32_t id, const char* packageName, uint32_t mask);

  FEPackageCode* next = nullptr;
  FEPackageCode* prev = nullptr;
  char name[FE_CODE_NAME] = {};
  uint8_t libraryMark = 1;
  uint32_t words[2] = {};
  uint8_t inactive = 0;
};

struct FELoadedRecord {
  FELoadedRecord* next = nullptr;
  FELoadedRecord* prev = nullptr;
  FEPackage* package = nullptr;
  FEPackage* owner = nullptr;  // whose responses caused the load; null when opened directly
};

// The game's factory of package code, told of every package just loaded.
using FEPackageLoadedCallback = int (*)(const char* name, uint32_t priority);

class CFEngPackageManager {
 public:
  static CFEngPackageManager* Create();
  // Closes every recorded package (oldest first), deletes the remaining
  // code, and closes the disk archive of the package source.
  static void Destroy();
  static CFEngPackageManager* Instance();

  // Makes the package live (priority 0, every controller); null when it is found nowhere.
  FEPackage* OpenPackage(const char* name);
  // Names compare ignoring case.
  FEPackage* FindLoaded(const char* name) const;
  FEPackageCode* FindCode(const char* name) const;
  // In the named recorded package, else in the first recorded one that has it.
  FEObject* FindObject(const char* packageName, uint32_t nameHash) const;
  void UnloadByName(const char* name);
  void DispatchMessage(uint32_t id, FEObject* sender, uint32_t mask, FEPackage* package);
  // Re-reads every string of every recorded package when the language
  // changed since the last update, then updates every active code object.
  void Update(float step);

  FELoadedRecord* FindRecord(const char* name) const;
  FELoadedRecord* RecordOf(const FEPackage* package) const;
  FELoadedRecord* AddRecord(FEPackage* package);
  void RemoveRecord(FELoadedRecord* record);
  // Nothing for a package without code.
  void SetCodeActive(const char* name, bool active);
  // Whether another recorded package opens name (case-sensitive) in a
  // response, or the recorded package of that name is live.
  bool IsReferenced(const char* name, const FEPackage* other) const;

  void AddCode(FEPackageCode* code);
  void RemoveCode(FEPackageCode* code);
  FEPackageCode* FirstCode() const { return codeHead; }
  FELoadedRecord* FirstRecord() const { return head; }
  uint32_t RecordCount() const { return recordCount; }

  FEngPackager& Packager() { return packager; }
  void SetPackageLoadedCallback(FEPackageLoadedCallback callback);
  int PackageLoaded(const char* name, uint32_t priority) const { return loadedCallback(name, priority); }

 private:
  CFEngPackageManager() = default;
  ~CFEngPackageManager();

  FELoadedRecord* head = nullptr;
  FELoadedRecord* tail = nullptr;
  uint32_t recordCount = 0;
  FEPackageCode* codeHead = nullptr;
  FEPackageCode* codeTail = nullptr;
  uint32_t codeCount = 0;
  FEngPackager packager;
  int savedLanguage = 0;
  bool languageValid = false;
  FEPackageLoadedCallback loadedCallback;
};

// Object lookups across the live and recorded packages.
FEObject* FE_FindObject(const char* packageName, uint32_t nameHash);
FEObject* FE_FindObjectByName(const char* packageName, const char* objectName);
FEPackage* FE_FindPackage(const char* name);
// A string object's wide text from an 8-bit text, marked changed; nothing
// for another kind or a null text.
void FE_SetStringText(FEObject* object, const char* text);
// Every string of the package takes its text from the word tables by its
// word id (objects with flag bit 0 keep theirs).
void FE_RefreshTexts(FEPackage* package);
