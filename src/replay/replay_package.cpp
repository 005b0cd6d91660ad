// The automatic replays' calls on the banner package, forwarded to it while
// its package is loaded; what the replay last asked of the message text is
// kept either way.
#include "replay/replay_package.h"

#include "cmn/feng_support/overlay_banner.h"

namespace {
bool messageShown = false;
}

void REPLAYPKG_ExpireBanner() {
  if (CMasterOverlayPackage* banner = CMasterOverlayPackage::Instance()) banner->ExpireBanner();
}

void REPLAYPKG_ShowMessageText() {
  messageShown = true;
  if (CMasterOverlayPackage* banner = CMasterOverlayPackage::Instance()) banner->ShowMessageText();
}

void REPLAYPKG_HideMessageText() {
  messageShown = false;
  if (CMasterOverlayPackage* banner = CMasterOverlayPackage::Instance()) banner->HideMessageText();
}

bool REPLAYPKG_MessageShown() { return messageShown; }
