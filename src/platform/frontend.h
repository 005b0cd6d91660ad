#pragma once
// The front-end phase and its host: the HTML pages that either quit or start a match.

enum FrontEndState {
  FEHOST_CREATED = 0,
  FEHOST_TITLE = 1,
  FEHOST_MAIN_MENU = 2,
  FEHOST_LOADING = 3,
  FEHOST_MATCH = 4,
  FEHOST_QUIT = 5,
};

struct FrontEndHost {
  int state;
  int onlineService;
};

// Creates the host once; false when it already exists.
bool FEHOST_create();
void FEHOST_destroy();
FrontEndHost* FEHOST_get();
// Hands the song texts to the front end's audio object; false without one.
bool FEHOST_songinfochanged(const char* text1, const char* text2, const char* text3);
// The whole phase: 1 when the user quit, 0 when a match is to start.
int FEHOST_runfrontend(bool useTitle);

// The shell around it: true when a match is to be played.
bool APP_runfrontend(bool useTitle);
void APP_startfrontend();
void APP_endfrontend();
