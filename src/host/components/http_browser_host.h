#pragma once
// The browser-host driver that serves the front end's pages to a real
// browser (http_front_end.h): one browser tab stands for the named browsers,
// "/" sends it to the page of the browser shown (title, main menu, load
// pages). Closing the host tells the pages the match is starting or
// goodbye, and the server stops; the program goes on without pages.

#include "host/com/com.h"

namespace host {

// GELVARO_FRONTEND=http picks this driver over the scripted one.
bool httpFrontEndChosen();

// Listens on 127.0.0.1 at httpFrontEndPort() and prints
// "front end at http://127.0.0.1:PORT/" on stdout; E_FAIL when it cannot.
com::HRESULT createHttpBrowserHost(com::InterfaceId id, void** object);

}  // namespace host
