// Least front end: no pages are shown yet. The host walks its states as the
// pages would and ends as GELVARO_FRONTEND says: "quit", or "match" (the default).
#include "platform/frontend.h"

#include <cstring>
#include <ctime>
#include <new>

#include "host/system.h"
#include "platform/print.h"
#include "platform/rand.h"

namespace {

FrontEndHost* frontEndHost = nullptr;

bool scriptQuits() {
  const char* script = host::environment("GELVARO_FRONTEND");
  return script && std::strcmp(script, "quit") == 0;
}

// Automation methods only ever raise the state.
void raiseState(int state) {
  if (frontEndHost->state < state) frontEndHost->state = state;
}

}  // namespace

bool FEHOST_create() {
  if (frontEndHost) return false;
  frontEndHost = new (std::nothrow) FrontEndHost{FEHOST_CREATED, 1};
  return frontEndHost != nullptr;
}

void FEHOST_destroy() {
  delete frontEndHost;
  frontEndHost = nullptr;
}

FrontEndHost* FEHOST_get() { return frontEndHost; }

bool FEHOST_songinfochanged(const char*, const char*, const char*) { return false; }

int FEHOST_runfrontend(bool) {
  frontEndHost->state = FEHOST_TITLE;
  raiseState(FEHOST_MAIN_MENU);
  if (scriptQuits()) {
    raiseState(FEHOST_QUIT);
    PRINT_print(PRINT_GENERAL, "FEHOST_runfrontend - the front end quits\n");
    return 1;
  }
  raiseState(FEHOST_LOADING);
  raiseState(FEHOST_MATCH);
  PRINT_print(PRINT_GENERAL, "FEHOST_runfrontend - the front end starts a match\n");
  return 0;
}

void APP_startfrontend() {}

void APP_endfrontend() {}

bool APP_runfrontend(bool useTitle) {
  RAND_seed(static_cast<uint32_t>(std::time(nullptr)));
  APP_startfrontend();
  bool play = frontEndHost && FEHOST_runfrontend(useTitle) != 1;
  APP_endfrontend();
  return play;
}
