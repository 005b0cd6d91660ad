/*
 * Maps a class id to the function that makes the component; for the browser host,
 * httpFrontEndChosen picks the driver anew at each lookup.
 */
#include "host/components/default_components.h"

#include "host/components/browser_host.h"
#include "host/components/http_browser_host.h"
#include "host/components/online_client.h"

namespace host::com {

ClassFactory defaultClassFactory(ClassId classId) {
  switch (classId) {
    case CLSID_BrowserHost: return httpFrontEndChosen() ? createHttpBrowserHost : createScriptedBrowserHost;
    case CLSID_OnlineClient: return createOnlineClient;
    case CLSID_OnlineCompanion: return createOnlineCompanion;
    default: return nullptr;
  }
}

}  // namespace host::com
