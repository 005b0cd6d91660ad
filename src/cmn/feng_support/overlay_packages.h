#pragma once
// The overlay packages' game code: the base class with its sleep protocol
// and named-object lookups, the registry of code factories by package file
// name, and the on-demand package slots. Main thread only.
//
// A package is opened hidden (asleep) and without controllers. The code shows
// it by waking it and starting a script on its main group; it takes it away
// either at once ("HIDE" and asleep) or animated ("LEAVE", whose script ends
// by sending "SLEEP_PACKAGE", which the base turns into the asleep bit).

#include <cstdint>

#include "cmn/feng_support/fe_package_manager.h"

class CTexture;
class FEObject;
class FEPackage;

constexpr const char* OVERLAY_SLEEP_MESSAGE = "SLEEP_PACKAGE";

class COverlayPackage : public FEPackageCode {
 public:
  explicit COverlayPackage(const char* packageName);

  // "SLEEP_PACKAGE" from this code's own package puts the package to sleep.
  void OnMessage(uint32_t id, FEObject* sender, uint32_t mask, FEPackage* package) override;

  // The recorded package of this code's name; null when it is not loaded.
  FEPackage* Package() const;
  bool IsAsleep() const;
  void Wake();
  void Sleep();
  // Starts the script on the object; one already current restarts only
  // when asked. Nothing without an object.
  static void Script(FEObject* object, const char* script, bool restart = true);
  static void SetText(FEObject* object, const char* text);
  // The object's picture (none: nothing drawn from a texture); nothing without an object.
  static void SetTexture(FEObject* object, CTexture* texture);
  // Shows or hides the object itself, whatever its scripts do; nothing without an object.
  static void SetVisible(FEObject* object, bool visible);
  static bool IsVisible(const FEObject* object);

  // Whether every object the constructor looked up was found.
  bool Complete() const { return missing == 0; }

 protected:
  // The package's object of that name; a missing one is counted and named
  // in a debug print, so that the factory refuses the code.
  FEObject* Lookup(const char* objectName);
  // The same for an object the package may lack.
  FEObject* LookupOptional(const char* objectName);

 private:
  int missing = 0;
};

// One factory per package file: makes the code of a package just loaded.
class PackageFactory {
 public:
  using Make = COverlayPackage* (*)(const char* packageName);
  PackageFactory(const char* packageName, Make make);
  ~PackageFactory();
  PackageFactory(const PackageFactory&) = delete;
  PackageFactory& operator=(const PackageFactory&) = delete;

  virtual COverlayPackage* Create(const char* packageName) const { return make(packageName); }
  static PackageFactory* Head();

  PackageFactory* next = nullptr;
  const char* name;

 private:
  Make make;
};

// The code of a package file name (compared ignoring case): null when no
// factory serves the name, the allocation fails, or the package lacks an
// object its code looks up.
COverlayPackage* OverlayCreatePackageCode(const char* packageName);
// Whether some factory serves the name.
bool OVERLAY_HasFactory(const char* packageName);

// The flag of an object the renderer leaves out.
constexpr uint32_t OVERLAY_OBJECT_INVISIBLE = 0x10;

// Slot n of the HUD art's OVART table (26 the home logo, 28 the away logo);
// null for a slot outside the table, an empty slot or no table.
CTexture* OVERLAY_Ovart(int slot);
constexpr int OVERLAY_OVART_HOME_LOGO = 26;
constexpr int OVERLAY_OVART_AWAY_LOGO = 28;

// The on-demand slots.
enum OverlaySlotId {
  OVERLAY_SLOT_PLAYER_STAT,
  OVERLAY_SLOT_SHOOTOUT_LINES,
  OVERLAY_SLOT_SHOOTOUT_SCORE,
  OVERLAY_SLOT_TEAM_STAT,
  OVERLAY_SLOT_GAME_STAR,
  OVERLAY_SLOT_FATIGUED_HOME,
  OVERLAY_SLOT_FATIGUED_AWAY,
  OVERLAY_SLOT_MUSIC_TRACK,
  OVERLAY_SLOT_PENALTY_KILL,
  OVERLAY_SLOTS
};

class COverlayPackageSlot {
 public:
  // Opens the package hidden and without controllers unless the slot holds
  // it already; null when it cannot be opened (or its code was refused).
  FEPackage* Load();
  // The slot's package while it is still loaded, else null.
  FEPackage* Loaded() const;
  // Unloads the package when it is loaded and asleep; the slot then holds none.
  void UnloadIfAsleep();
  void Forget() { package = nullptr; }

  FEPackage* package = nullptr;
  const char* name;
};

COverlayPackageSlot& OVERLAY_Slot(OverlaySlotId slot);

// Whether the loaded package of that name is awake (shown).
bool OVERLAY_PackageShown(const char* packageName);
