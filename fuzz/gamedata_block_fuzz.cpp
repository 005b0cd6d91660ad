// The game-data object over any bytes as the set-up block (up to 10,164): every
// member that reads the block, into a page object that takes every property.
// No read leaves the block, whatever its line numbers, names or counts hold.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "automation/zyv_gamedata.h"
#include "automation/type_library.h"
#include "cmn/ai/game_setup.h"
#include "host/com/dispatch.h"
#include "platform/memory/memory.h"
#include "platform/runtime/print.h"

using namespace host::com;

namespace {

void ignore(const char*, ...) {}

// Takes every property: names get ids, puts free nothing (the caller owns the values).
class AnyPage final : public RuntimeDispatch {
 public:
  static AnyPage* Make() { return new AnyPage(); }
  HRESULT QueryInterface(InterfaceId id, void** object) override {
    return answerInterface(static_cast<IDispatch*>(this), id, {IID_IUnknown, IID_IDispatch}, object);
  }
  HRESULT GetIDsOfNames(const char16_t* const*, uint32_t, LCID, DISPID* ids) override {
    ids[0] = 1;
    return S_OK;
  }
  HRESULT Invoke(DISPID, LCID, uint16_t, const DispParams* params, Variant*) override {
    if (!params || params->count == 0) std::abort();
    return S_OK;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  PRINT_seterroroutput(ignore);
  if (!NSMEM_ensureinit()) return 0;
  // Shorter inputs fill the block's start; the rest stays zero.
  static GameSetupBlock block;
  std::memset(&block, 0, sizeof block);
  std::memcpy(&block, data, std::min(size, sizeof block));
  CZYVGameData* gameData = CZYVGameData::Create(&block);
  AnyPage* page = AnyPage::Make();
  const typelib::Interface* own = typelib::TYPELIB_find("IZYVGameData");
  const typelib::Interface* inherited = typelib::TYPELIB_find("IZYVSettings");
  for (const typelib::Interface* interface : {inherited, own}) {
    for (size_t n = 0; n < interface->count; ++n) {
      if (interface->functions[n].kind != typelib::G) continue;
      DISPID id = 0;
      if (dispatchIdOf(gameData, interface->functions[n].name, LOCALE_USER_DEFAULT, &id) != S_OK) continue;
      for (int32_t side : {0, 1}) {
        Variant arg = variantInt(side);
        DispParams params{&arg, 1};
        Variant result;
        VariantInit(&result);
        gameData->Invoke(id, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYGET, &params, &result);
        VariantClear(&result);
      }
    }
  }
  for (int32_t side : {0, 1}) {
    gameData->GetTeamInfo(side, page);
    for (int32_t player = 0; player < 20; ++player) gameData->GetPlayerInfo(side, player, page);
    gameData->GetLineInfo(side, page);
    BSTR list = nullptr;
    gameData->GetKeyPlayers(side, &list);
    SysFreeString(list);
  }
  gameData->GetSlotControllers(page);
  page->Release();
  gameData->Release();
  return 0;
}
