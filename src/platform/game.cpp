// Least match start: the render device, the match's memory categories, the
// event-callback dispatcher and the director's state, and one file of the data
// set loaded in the background while the frames run; the rest of the
// initialisation sequence and input pacing are not run yet.
#include "platform/game.h"

#include <cstdio>

#include "cmn/ai/director.h"
#include "host/system.h"
#include "lib/cmn/render_qxgl/render.h"
#include "platform/asyncload.h"
#include "platform/display.h"
#include "platform/event_dispatcher.h"
#include "platform/exit_handlers.h"
#include "platform/input.h"
#include "platform/memory.h"
#include "platform/print.h"
#include "platform/settings.h"
#include "platform/synctask.h"
#include "platform/thread.h"

namespace {

constexpr int kDirectorStartState = 4;
constexpr const char* kBackgroundFile = "README.txt";
constexpr int kBackgroundPriority = 150;

AsyncLoadRequest* backgroundLoad = nullptr;

// Reports the background load once it has stopped, without waiting for it.
void pollBackgroundLoad() {
  if (!backgroundLoad) return;
  int state = backgroundLoad->state.load(std::memory_order_acquire);
  if (state != ASYNCLOAD_DONE && state != ASYNCLOAD_FAILED) return;
  if (state == ASYNCLOAD_DONE)
    PRINT_print(PRINT_FILE, "GAME_frame - %s loaded in the background (%d bytes) by frame %d\n", kBackgroundFile,
                backgroundLoad->fileSize, DIR_FrameCount());
  else
    PRINT_print(PRINT_FILE, "GAME_frame - %s could not be loaded\n", kBackgroundFile);
  ASYNCLOAD_cancel(backgroundLoad);
  backgroundLoad = nullptr;
}

// The graphics failure text by language; the Swedish and French texts put
// their accented letters in through the format.
void formatGraphicsFailure(char* text, size_t size, int language) {
  switch (language) {
    case 1: std::snprintf(text, size, "Initieringsproblem f%cr grafikkort.\n", 246); break;
    case 2: std::snprintf(text, size, "Probleme beim Initialisieren der Grafik-Hardware.\n"); break;
    case 3: std::snprintf(text, size, "Grafiikkalaitteen alustusongelma.\n"); break;
    case 4: std::snprintf(text, size, "Probl%cme d'initialisation de la carte graphique.\n", 232); break;
    default: std::snprintf(text, size, "Graphics Hardware initialization problem.\n"); break;
  }
}

void waitForForeground() {
  while (!hasmainwindow()) {
    SYNCTASK_run(0);
    SLEEP_ms(10);
  }
}

}  // namespace

void GAME_start() {
  char failure[128];
  formatGraphicsFailure(failure, sizeof(failure), g_Settings.language);
  waitForForeground();
  if (!CRender::CreateDevice(!g_DisplayInAWindow)) {
    host::system().messageBox("Gelvaro", failure);
    CRender::Shutdown();
    exitprogram(1);
  }
  CNSMem::Get(2);
  EVInit();
  EVEnable();
  g_MatchOver = 0;
  DIR_SetState(kDirectorStartState);
  backgroundLoad = ASYNCLOAD_start(&g_AsyncLoader, kBackgroundFile, 0, kBackgroundPriority);
  PRINT_print(PRINT_GENERAL, "GAME_start - the match begins\n");
}

void GAME_frame() {
  DIR_GameFrame();
  pollBackgroundLoad();
}

void GAME_end() {
  if (backgroundLoad) ASYNCLOAD_cancel(backgroundLoad);
  backgroundLoad = nullptr;
  DIR_ShutdownMatch();
  while (INPUT_poll() != 0) {
  }
}
