/*
 * Serves pages a provider object that hands out two data objects and opens or closes a local
 * set-up session. Create builds both data objects before returning the provider, so the two
 * getters use them without a null check. Calls by name arrive through the member table, whose
 * handlers forward to the methods here. EnterSetup and ExitSetup share the inSetup flag, which
 * makes a repeated call of either harmless.
 */
#include "automation/setup_provider.h"

#include <new>
#include <vector>

#include "automation/setup_block_view.h"
#include "automation/type_library.h"
#include "automation/zyv_gamedata.h"
#include "net/play/con_client.h"
#include "platform/runtime/print.h"

using namespace host::com;

namespace {

SetupProvider& providerOf(DispatchObject& self) { return static_cast<SetupProvider&>(self); }

// Adapts a getter that returns an object to the handler signature. The getter's reference is
// dropped here once the result has been filled, and a failed getter leaves object null, so nothing
// is released.
template <HRESULT (SetupProvider::*get)(IDispatch**)>
HRESULT objectGet(DispatchObject& self, uint16_t, const DispParams&, Variant* result) {
  IDispatch* object = nullptr;
  const HRESULT status = (providerOf(self).*get)(&object);
  resultObject(result, object);
  if (object) object->Release();
  return status;
}

const std::vector<DispatchObject::Member>& providerMembers() {
  static const typelib::Handler kHandlers[] = {
      {"GameDataInterface", typelib::G, objectGet<&SetupProvider::get_GameDataInterface>},
      {"GleanDataInterface", typelib::G, objectGet<&SetupProvider::get_GleanDataInterface>},
      {"EnterSetup", typelib::M, memberHandler<&SetupProvider::EnterSetup>},
      {"IsInSetup", typelib::M, memberHandler<&SetupProvider::IsInSetup>},
      {"IsOnlineSetup", typelib::M, memberHandler<&SetupProvider::IsOnlineSetup>},
      {"ExitSetup", typelib::M, memberHandler<&SetupProvider::ExitSetup>},
  };
  static const std::vector<DispatchObject::Member> table =
      typelib::TYPELIB_membertable("IZYVProvider", kHandlers, nullptr);
  return table;
}

}  // namespace

SetupProvider::SetupProvider(GameSetupBlock* setupBlock)
    : DispatchObject(IID_IZYVProvider, providerMembers().data(), providerMembers().size()),
      block(setupBlock ? setupBlock : &g_GameSetup) {}

SetupProvider::~SetupProvider() {
  if (gameData) gameData->Release();
  if (gleanData) gleanData->Release();
}

SetupProvider* SetupProvider::Create(GameSetupBlock* block) {
  SetupProvider* provider = new (std::nothrow) SetupProvider(block);
  if (!provider) return nullptr;
  provider->gleanData = CZYVGleanData::Create();
  // Uses the provider's block, not the parameter, because the constructor has already replaced a
  // null with g_GameSetup.
  provider->gameData = CZYVGameData::Create(provider->block);
  if (!provider->gleanData || !provider->gameData) {
    PRINT_error("SetupProvider::Create - the game-data objects could not be made\n");
    // The destructor accepts a null for either object, so a half-built provider can be given up by
    // the same release.
    provider->Release();
    return nullptr;
  }
  return provider;
}

HRESULT SetupProvider::get_GameDataInterface(IDispatch** object) {
  if (!object) return E_POINTER;
  return gameData->QueryInterface(IID_IZYVGameData, reinterpret_cast<void**>(object));
}

HRESULT SetupProvider::get_GleanDataInterface(IDispatch** object) {
  if (!object) return E_POINTER;
  return gleanData->QueryInterface(IID_IZYVGleanData, reinterpret_cast<void**>(object));
}

HRESULT SetupProvider::EnterSetup() {
  if (inSetup) return S_OK;
  ConClient::AttachExecutor(block, 0);
  setupview::View view(*block);
  // Home and away team ids, then whether each side is the local peer's team.
  const uint8_t creator[CONCLIENT_CREATOR_BYTES] = {
      static_cast<uint8_t>(view.TeamId(0)), static_cast<uint8_t>(view.TeamId(1)),
      static_cast<uint8_t>(view.Selectable(0)), static_cast<uint8_t>(view.Selectable(1))};
  // A refusal is only logged: the flag is still set, and a later ExitSetup then destroys the
  // session that was already open.
  if (!ConClient::Create(CONCLIENT_LOCAL, block, creator))
    PRINT_print(PRINT_GENERAL, "SetupProvider::EnterSetup - a set-up session was already open\n");
  inSetup = true;
  return S_OK;
}

HRESULT SetupProvider::IsInSetup(int32_t* value) {
  if (!value) return E_POINTER;
  *value = inSetup ? 1 : 0;
  return S_OK;
}

HRESULT SetupProvider::IsOnlineSetup(int32_t* value) {
  if (!value) return E_POINTER;
  *value = 0;
  return S_OK;
}

HRESULT SetupProvider::ExitSetup(int32_t) {
  // Destroys a session only after this provider has entered set-up; the argument plays no part.
  if (inSetup) ConClient::Destroy();
  inSetup = false;
  return S_OK;
}
