#pragma once
// The pause screens' background, the overlay package
// "Pause_Menu_Background.fng": team logos, the mode and screen titles, and
// messages that call or dismiss its background, side bar and footer. The
// menu panels set it up through the static calls, which keep the values and
// pass them on to the package while it is loaded. Main thread only.

#include "cmn/feng_support/overlay_packages.h"

class CTexture;

struct PauseBackgroundSettings {
  int mode = 1;
  int footer = 0;
  CTexture* homeLogo = nullptr;
  CTexture* awayLogo = nullptr;
  const char* modeTitle = nullptr;
  const char* screenTitle = nullptr;
  void (*appear)(int) = nullptr;
};

class CPauseBackgroundPackage : public COverlayPackage {
 public:
  using Settings = PauseBackgroundSettings;
  explicit CPauseBackgroundPackage(const char* packageName);
  ~CPauseBackgroundPackage() override;
  static CPauseBackgroundPackage* Instance();

  // 0 hides everything; 1 dismisses the background and the side bar; 2 calls
  // both; 3 calls the background without the side bar; other modes are only kept.
  static void SetMode(int mode);
  // 0 dismisses the footer, 1 calls it; other values are only kept.
  static void SetFooter(int footer);
  // A null title shows as an empty one.
  static void SetModeTitle(const char* title);
  static void SetScreenTitle(const char* title);
  static void SetHomeLogo(CTexture* logo);
  static void SetAwayLogo(CTexture* logo);
  // Called with 1 when the package's appear animation ends ("PM_APPEAR_ANIM_DONE").
  static void SetAppearCallback(void (*callback)(int));
  // Mode 1, footer 0, empty titles, no logos and no callback.
  static void Reset();
  static const Settings& Current();

  void OnMessage(uint32_t id, FEObject* sender, uint32_t mask, FEPackage* package) override;

  FEObject *homeLogo, *awayLogo, *modeTitle, *screenTitle;
};
