#pragma once
// The pause screen's background package as the menu panels set it up.
// Least form: the overlay package that draws it is not made yet; the values
// are kept for it.

class CTexture;

struct PauseBackgroundSettings {
  int mode = 0;
  int footer = 0;
  CTexture* homeLogo = nullptr;
  CTexture* awayLogo = nullptr;
  const char* modeTitle = nullptr;
  const char* screenTitle = nullptr;
};

class CPauseBackgroundPackage {
 public:
  using Settings = PauseBackgroundSettings;
  static void SetMode(int mode) { settings.mode = mode; }
  static void SetFooter(int footer) { settings.footer = footer; }
  static void SetHomeLogo(CTexture* logo) { settings.homeLogo = logo; }
  static void SetAwayLogo(CTexture* logo) { settings.awayLogo = logo; }
  static void SetModeTitle(const char* title) { settings.modeTitle = title; }
  static void SetScreenTitle(const char* title) { settings.screenTitle = title; }
  static const Settings& Current() { return settings; }

 private:
  static inline Settings settings;
};
