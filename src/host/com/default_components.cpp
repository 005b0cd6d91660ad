/*
 * Maps a class id to the factory function that makes its object, and answers null for an id
 * without a case.
 */
#include "host/com/default_components.h"

#include "host/browser_host.h"
#include "host/online_client.h"

namespace host::com {

ClassFactory defaultClassFactory(ClassId classId) {
  switch (classId) {
    case CLSID_BrowserHost: return createScriptedBrowserHost;
    case CLSID_OnlineClient: return createOnlineClient;
    case CLSID_OnlineCompanion: return createOnlineCompanion;
    default: return nullptr;
  }
}

}  // namespace host::com
