#pragma once
// The front-end phase and its host: the HTML pages of the menus, shown in
// browser windows over the main window by the browser-host component, drive
// the program through the control object; the host keeps the phase's state,
// opens and closes the browsers, shows the load pages while the match loads
// and copies them into the load screen, and holds the online-service client
// and its companion for the network layer.

#include <cstdint>

#include "host/com/com.h"

namespace host {
struct Window;
class IOnlineClient;
}  // namespace host
class CZYVControl;

enum FrontEndState {
  FEHOST_CREATED = 0,
  FEHOST_TITLE = 1,
  FEHOST_MAIN_MENU = 2,
  FEHOST_LOADING = 3,
  FEHOST_MATCH = 4,
  FEHOST_QUIT = 5,
};

// The event-argument text: one terminated string ("BrowserState").
constexpr int FEHOST_EVENTARG_BYTES = 1024;

struct FrontEndHost {
  host::Window* pageWindow;  // receives the keyboard focus; null when unknown
  int32_t state;             // FrontEndState
  int32_t onlineService;     // 1 while both online components exist
};

// Creates the host once (FEHOST_init); false when it already exists.
bool FEHOST_create();
// State 0, no page window, online service on; starts the component library
// and creates the online-service client, then its companion.
void FEHOST_init();
// Releases the client and the companion, ends the component library and
// frees the host; nothing when there is none.
void FEHOST_destroy();
FrontEndHost* FEHOST_get();
// The online-service client for the network layer's match report, or null.
host::IOnlineClient* FEHOST_getobject();
// The control object while the pages are open, or null.
CZYVControl* FEHOST_getcontrol();

// Fires the named event into the pages; nothing without a control object.
void FEHOST_fireevent(const char* name);
// Copies text into the event-argument buffer, cut to fit it; returns the
// address just past text's terminator (the next text of a packed list).
const char* FEHOST_seteventarg(const char* text);
const char* FEHOST_eventarg();
// Hands the song texts to the audio object, fires "SongInfoChanged" and lets
// the object tell its song callback; false without an audio object.
bool FEHOST_songinfochanged(const char* text1, const char* text2, const char* text3);

// The whole phase: 1 when the user quit, 0 when a match is to start.
int FEHOST_runfrontend(bool useTitle);
// Creates the control object and the browser host with the main and title browsers.
void FEHOST_open(bool useTitle);
// The page window of the title (state 1) or main (state 2) browser.
void FEHOST_findpagewindow();
// From the title to the main browser.
void FEHOST_showmain();
// Opens the load pages of the set-up's game type and mode.
void FEHOST_showloadpages();
// Copies the load pages into the load screen's pictures and closes them.
void FEHOST_captureloadpages();
// Closes the browser host and drops the control object.
void FEHOST_close();

// Loads the front end's word tables in the current language: table 0 from
// the member "front", table 2 from "plat".
void FEHOST_loadwords();

// The shell around it: true when a match is to be played.
bool APP_runfrontend(bool useTitle);
void APP_startfrontend();
void APP_endfrontend();

// A new BSTR of an ANSI text; null for null.
host::com::BSTR AnsiToBstr(const char* text);
