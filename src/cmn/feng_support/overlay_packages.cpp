/*
 * Turns a package's file name into the game code that drives it, and keeps the slots of packages
 * loaded on demand. The factories link themselves into one list during static initialisation;
 * OverlayCreatePackageCode searches it, builds the code and deletes it again if a required object
 * was missing. The base class finds its package anew by name whenever it needs it and shows or
 * hides it through the asleep bit. A slot does keep a pointer, and so checks it against the
 * package found by name before using it.
 */
#include "cmn/feng_support/overlay_packages.h"

#include "lib/cmn/feng/fe_list.h"
#include "cmn/feng_support/hud_art.h"
#include "cmn/feng_support/overlay_banner.h"
#include "cmn/feng_support/overlay_cards.h"
#include "cmn/feng_support/overlay_clock.h"
#include "cmn/feng_support/overlay_play_panels.h"
#include "cmn/feng_support/overlay_replay_packages.h"
#include "gamemenu/pause_background.h"
#include "lib/cmn/feng/fe_object.h"
#include "lib/cmn/feng/fe_package.h"
#include "lib/cmn/feng/fengine.h"
#include "platform/memory/ptr32.h"
#include "platform/runtime/print.h"
#include "platform/text/name_hash.h"

namespace {

// Has to stay constant-initialised: the factories below push themselves here from their
// constructors, and the null must already be in place by then.
PackageFactory* g_factoryHead = nullptr;

// A constructor has no address, so each class gets a small function that a factory can hold as a
// plain pointer.
template <class T>
COverlayPackage* make(const char* packageName) {
  return new T(packageName);
}

// The side is a template argument because Make passes the package name alone.
template <int side>
COverlayPackage* makeLineChange(const char* packageName) {
  return new CLineChangePackage(packageName, side);
}

template <int side>
COverlayPackage* makeFatigue(const char* packageName) {
  return new CFatiguePackage(packageName, side);
}

PackageFactory g_clockFactory("Clock.fng", make<CClockPackage>);
PackageFactory g_masterFactory("Master_Overlay.fng", make<CMasterOverlayPackage>);
PackageFactory g_replayInterfaceFactory("Replay_Interface.fng", make<CReplayInterfacePackage>);
PackageFactory g_pauseBackgroundFactory("Pause_Menu_Background.fng", make<CPauseBackgroundPackage>);
PackageFactory g_fightFactory("Fight_InitiationNEW.fng", make<CFightPackage>);
PackageFactory g_quickPlaysFactory("Quick_Plays.fng", make<CQuickPlaysPackage>);
PackageFactory g_lineChangeHomeFactory("LINE_CHANGE_HOME_temp.fng", makeLineChange<0>);
PackageFactory g_lineChangeAwayFactory("LINE_CHANGE_AWAY_temp.fng", makeLineChange<1>);
PackageFactory g_replayFactory("replay01.fng", make<CReplayPackage>);
PackageFactory g_gameStarFactory("GAME_STAR.fng", make<CGameStarPackage>);
PackageFactory g_bigHitHomeFactory("BIG_HIT_HOME.fng", make<CBigHitPackage>);
PackageFactory g_bigHitAwayFactory("BIG_HIT_AWAY.fng", make<CBigHitPackage>);
PackageFactory g_shootoutScoreFactory("SHOOTOUT_SCORE.fng", make<CShootoutScorePackage>);
PackageFactory g_shootoutLinesFactory("SHOOTOUT_LINES.fng", make<CShootoutLinesPackage>);
PackageFactory g_teamStatFactory("TEAM_STAT.fng", make<CTeamStatPackage>);
PackageFactory g_playerStatFactory("PLAYER_STAT.fng", make<CPlayerStatPackage>);
PackageFactory g_fatiguedHomeFactory("FATIGUED_HOME.fng", makeFatigue<0>);
PackageFactory g_fatiguedAwayFactory("FATIGUED_AWAY.fng", makeFatigue<1>);
PackageFactory g_musicTrackFactory("QX_Vlex_Ingame.fng", make<CMusicTrackPackage>);
PackageFactory g_penaltyKillFactory("PENALTY_KILL.fng", make<CPenaltyKillPackage>);

// Indexed by OverlaySlotId, so the rows must keep the enum's order: OVERLAY_SLOT_TEAM_STAT is 3
// and finds the fourth row.
COverlayPackageSlot g_slots[OVERLAY_SLOTS] = {
    {nullptr, "PLAYER_STAT.fng"},   {nullptr, "SHOOTOUT_LINES.fng"}, {nullptr, "SHOOTOUT_SCORE.fng"},
    {nullptr, "TEAM_STAT.fng"},     {nullptr, "GAME_STAR.fng"},      {nullptr, "FATIGUED_HOME.fng"},
    {nullptr, "FATIGUED_AWAY.fng"}, {nullptr, "QX_Vlex_Ingame.fng"}, {nullptr, "PENALTY_KILL.fng"}};

// If two factories served one name, the later registered would win, because registration pushes at
// the head.
const PackageFactory* factoryOf(const char* packageName) {
  if (!packageName) return nullptr;
  for (const PackageFactory* f = g_factoryHead; f; f = f->next)
    if (FENamesEqual(f->name, packageName)) return f;
  return nullptr;
}

}  // namespace

COverlayPackage::COverlayPackage(const char* packageName) : FEPackageCode(packageName) {}

void COverlayPackage::OnMessage(uint32_t id, FEObject*, uint32_t, FEPackage* package) {
  static const uint32_t kSleep = NameHash(OVERLAY_SLEEP_MESSAGE);
  // The null test is needed beside the comparison: Package() is also null when nothing is loaded
  // under this name, and the two would compare equal.
  if (id != kSleep || !package || package != Package()) return;
  package->flags |= FEPKG_ASLEEP;
}

FEPackage* COverlayPackage::Package() const {
  CFEngPackageManager* manager = CFEngPackageManager::Instance();
  FELoadedRecord* record = manager ? manager->FindRecord(name) : nullptr;
  return record ? record->package : nullptr;
}

// A package that is not loaded counts as asleep.
bool COverlayPackage::IsAsleep() const {
  const FEPackage* package = Package();
  return !package || (package->flags & FEPKG_ASLEEP);
}

void COverlayPackage::Wake() {
  if (FEPackage* package = Package()) package->flags &= static_cast<uint8_t>(~FEPKG_ASLEEP);
}

void COverlayPackage::Sleep() {
  if (FEPackage* package = Package()) package->flags |= FEPKG_ASLEEP;
}

void COverlayPackage::Script(FEObject* object, const char* script, bool restart) {
  if (object) object->SetScript(NameHash(script), restart);
}

void COverlayPackage::SetText(FEObject* object, const char* text) { FE_SetStringText(object, text); }

// The object holds a 32-bit handle, not a pointer; a texture that Set cannot express becomes 0. An
// unchanged handle returns early, so setting the same picture repeatedly does not mark the object
// changed.
void COverlayPackage::SetTexture(FEObject* object, CTexture* texture) {
  if (!object) return;
  Ptr32<CTexture> handle{0};
  if (!handle.Set(texture)) handle.word = 0;
  if (object->handleA == handle.word) return;
  object->handleA = handle.word;
  object->flags |= FEOBJ_CHANGED;
}

void COverlayPackage::SetVisible(FEObject* object, bool visible) {
  if (!object || IsVisible(object) == visible) return;
  object->flags = visible ? object->flags & ~OVERLAY_OBJECT_INVISIBLE : object->flags | OVERLAY_OBJECT_INVISIBLE;
  object->flags |= FEOBJ_CHANGED;
}

bool COverlayPackage::IsVisible(const FEObject* object) {
  return object && !(object->flags & OVERLAY_OBJECT_INVISIBLE);
}

// Goes through the manager's record, so the package must be recorded before its code is
// constructed; otherwise every lookup in the constructor gives null.
FEObject* COverlayPackage::LookupOptional(const char* objectName) {
  const FEPackage* package = Package();
  return package ? package->FindObjectByHash(NameHash(objectName)) : nullptr;
}

// Carries on after a miss, so one construction names each missing object before Complete is asked.
FEObject* COverlayPackage::Lookup(const char* objectName) {
  FEObject* object = LookupOptional(objectName);
  if (!object) {
    ++missing;
    PRINT_print(PRINT_GENERAL, "COverlayPackage - \"%s\" has no object \"%s\"\n", name, objectName);
  }
  return object;
}

// The name is kept as a pointer, not copied, so it must outlive the factory, as a literal does.
PackageFactory::PackageFactory(const char* packageName, Make maker) : next(g_factoryHead), name(packageName), make(maker) {
  g_factoryHead = this;
}

// Walks the links rather than the factories, so that the head and a middle entry are taken out by
// the same assignment.
PackageFactory::~PackageFactory() {
  for (PackageFactory** link = &g_factoryHead; *link; link = &(*link)->next) {
    if (*link != this) continue;
    *link = next;
    break;
  }
}

PackageFactory* PackageFactory::Head() { return g_factoryHead; }

COverlayPackage* OverlayCreatePackageCode(const char* packageName) {
  const PackageFactory* factory = factoryOf(packageName);
  if (!factory) return nullptr;
  COverlayPackage* code = factory->Create(packageName);
  // A constructor has no result to return, so the misses are checked afterwards. The delete runs
  // the class's destructor, which therefore has to undo whatever the constructor registered, such
  // as an instance pointer.
  if (code && !code->Complete()) {
    PRINT_print(PRINT_GENERAL, "OverlayCreatePackageCode - \"%s\" refused: objects missing\n", packageName);
    delete code;
    return nullptr;
  }
  return code;
}

bool OVERLAY_HasFactory(const char* packageName) { return factoryOf(packageName) != nullptr; }

// The stored pointer is only compared, never followed, until the lookup by name confirms it; a
// package unloaded elsewhere thus yields null.
FEPackage* COverlayPackageSlot::Loaded() const {
  return package && FE_FindPackage(name) == package ? package : nullptr;
}

FEPackage* COverlayPackageSlot::Load() {
  // A package already loaded keeps its flags, so one on screen is not put back to sleep.
  if (Loaded()) return package;
  package = nullptr;
  CFEngPackageManager* manager = CFEngPackageManager::Instance();
  if (!manager) return nullptr;
  FEPackage* opened = manager->OpenPackage(name);
  if (!opened) return nullptr;
  // A factory without code means that the code was refused, and the package goes again. A package
  // no factory serves is kept without code.
  if (OVERLAY_HasFactory(name) && !manager->FindCode(name)) {
    manager->UnloadByName(name);
    return nullptr;
  }
  opened->controllerMask = 0;
  opened->flags |= FEPKG_ASLEEP;
  package = opened;
  return package;
}

// An awake package stays and the slot keeps holding it, so the call can be repeated until the
// package has gone to sleep.
void COverlayPackageSlot::UnloadIfAsleep() {
  FEPackage* loaded = Loaded();
  if (!loaded) {
    package = nullptr;
    return;
  }
  if (!(loaded->flags & FEPKG_ASLEEP)) return;
  if (CFEngPackageManager* manager = CFEngPackageManager::Instance()) manager->UnloadByName(name);
  package = nullptr;
}

CTexture* OVERLAY_Ovart(int slot) {
  CTexture** table = HUDART_GetOvart();
  return table && slot >= 0 && slot < HUDART_OVART_SLOTS ? table[slot] : nullptr;
}

// Not range-checked: the slot must be below OVERLAY_SLOTS.
COverlayPackageSlot& OVERLAY_Slot(OverlaySlotId slot) { return g_slots[slot]; }

bool OVERLAY_PackageShown(const char* packageName) {
  const FEPackage* package = FE_FindPackage(packageName);
  return package && !(package->flags & FEPKG_ASLEEP);
}
