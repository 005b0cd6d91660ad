/*
 * Passes settings for the pause screens' backdrop on to its overlay package. g_settings keeps the
 * last values and g_background points at the registered package, or is null. The mode, footer,
 * title and logo setters store first and then send a hashed message or write to a looked-up
 * object, so without a package the value is just kept. In the other direction, OnMessage turns the
 * end of the entrance animation into a call of the stored callback.
 */
#include "gamemenu/pause_background.h"

#include "gamemenu/pause_layout.h"
#include "lib/cmn/feng/fe_package.h"
#include "platform/text/name_hash.h"

namespace {

CPauseBackgroundPackage* g_background = nullptr;
PauseBackgroundSettings g_settings;

void sendToBackground(const char* message) {
  if (g_background) g_background->SendMessage(NameHash(message), nullptr, ~0u);
}

void sendMode(int mode) {
  switch (mode) {
    case 0: sendToBackground("PM_HIDE_ALL"); break;
    case 1:
      sendToBackground("PM_LEAVE_BACKGROUND");
      sendToBackground("PM_LEAVE_SIDE_BAR");
      break;
    case 2:
      sendToBackground("PM_CALL_BACKGROUND");
      sendToBackground("PM_CALL_SIDE_BAR");
      break;
    case 3:
      sendToBackground("PM_CALL_BACKGROUND");
      sendToBackground("PM_HIDE_SIDE_BAR");
      break;
    default: break;
  }
}

void sendFooter(int footer) {
  if (footer == 0) sendToBackground("PM_LEAVE_FOOTER");
  if (footer == 1) sendToBackground("PM_CALL_FOOTER");
}

}  // namespace

// Puts mode, footer and callback back to their defaults without sending a message; titles and
// logos kept earlier stay in g_settings. The layout is read again for each package built.
CPauseBackgroundPackage::CPauseBackgroundPackage(const char* packageName) : COverlayPackage(packageName) {
  homeLogo = Lookup("PM_HOME_LOGO");
  awayLogo = Lookup("PM_AWAY_LOGO");
  modeTitle = Lookup("PM_MODE_TITLE");
  screenTitle = Lookup("PM_SCREEN_TITLE");
  g_settings.mode = 1;
  g_settings.footer = 0;
  g_settings.appear = nullptr;
  g_background = this;
  GMReadPauseLayout();
}

CPauseBackgroundPackage::~CPauseBackgroundPackage() {
  // A newer package may have registered itself before this one goes, and its pointer must survive.
  if (g_background == this) g_background = nullptr;
}

CPauseBackgroundPackage* CPauseBackgroundPackage::Instance() { return g_background; }

void CPauseBackgroundPackage::SetMode(int mode) {
  g_settings.mode = mode;
  sendMode(mode);
}

void CPauseBackgroundPackage::SetFooter(int footer) {
  g_settings.footer = footer;
  sendFooter(footer);
}

// Keeps the pointer itself, not a copy, so the text must outlive its use through Current().
void CPauseBackgroundPackage::SetModeTitle(const char* title) {
  g_settings.modeTitle = title;
  if (g_background) SetText(g_background->modeTitle, title ? title : "");
}

void CPauseBackgroundPackage::SetScreenTitle(const char* title) {
  g_settings.screenTitle = title;
  if (g_background) SetText(g_background->screenTitle, title ? title : "");
}

void CPauseBackgroundPackage::SetHomeLogo(CTexture* logo) {
  g_settings.homeLogo = logo;
  if (g_background) SetTexture(g_background->homeLogo, logo);
}

void CPauseBackgroundPackage::SetAwayLogo(CTexture* logo) {
  g_settings.awayLogo = logo;
  if (g_background) SetTexture(g_background->awayLogo, logo);
}

void CPauseBackgroundPackage::SetAppearCallback(void (*callback)(int)) { g_settings.appear = callback; }

void CPauseBackgroundPackage::Reset() {
  SetMode(1);
  SetFooter(0);
  SetModeTitle(nullptr);
  SetScreenTitle(nullptr);
  SetHomeLogo(nullptr);
  SetAwayLogo(nullptr);
  SetAppearCallback(nullptr);
}

const PauseBackgroundSettings& CPauseBackgroundPackage::Current() { return g_settings; }

void CPauseBackgroundPackage::OnMessage(uint32_t id, FEObject* sender, uint32_t mask, FEPackage* package) {
  static const uint32_t kAppearDone = NameHash("PM_APPEAR_ANIM_DONE");
  COverlayPackage::OnMessage(id, sender, mask, package);
  // The callback may unhook itself while it runs, as the pause menu's does.
  if (id == kAppearDone && package == Package() && g_settings.appear) g_settings.appear(1);
}
