// A page's call through the JSON bridge (nlohmann-json parses the request,
// the bounds are checked, the control object's GetLocalizedText is called by
// name and the reply is written) beside the same call made directly on the
// control object through its dispatch id (the floor: no JSON, no lookup by
// name). Both answers are checked against each other before timing.
#include <benchmark/benchmark.h>

#include <string>

#include "automation/zyv_control.h"
#include "host/com/dispatch.h"
#include "host/components/page_bridge.h"

namespace {

using namespace host::com;

constexpr const char* kRequest = R"({"op":"call","handle":1,"name":"GetLocalizedText","args":[0,7,1]})";

struct Session {
  CZYVControl* control = CZYVControl::Create();
  host::PageBridge bridge{control};
  ~Session() {
    if (control) control->Release();
  }
};

// The word as the direct call answers it, written as the bridge writes it.
std::string directReply(CZYVControl* control) {
  BSTR text = nullptr;
  if (FAILED(control->GetLocalizedText(0, 7, 1, &text))) return "";
  std::string utf8 = WideToUtf8(text, SysStringLen(text));
  SysFreeString(text);
  return R"({"hresult":0,"result":")" + utf8 + R"("})";
}

void BM_LocalizedText_PageBridge_nlohmann(benchmark::State& state) {
  Session session;
  if (!session.control || session.bridge.Handle(kRequest) != directReply(session.control)) {
    state.SkipWithError("the bridge's answer differs from the direct call's");
    return;
  }
  for (auto _ : state) {
    std::string reply = session.bridge.Handle(kRequest);
    benchmark::DoNotOptimize(reply);
  }
}
BENCHMARK(BM_LocalizedText_PageBridge_nlohmann);

void BM_LocalizedText_DirectDispatch_floor(benchmark::State& state) {
  Session session;
  DISPID id = DISPID_UNKNOWN;
  if (!session.control || FAILED(dispatchIdOf(session.control, "GetLocalizedText", LOCALE_USER_DEFAULT, &id))) {
    state.SkipWithError("no control object");
    return;
  }
  Variant args[3] = {variantInt(0), variantInt(7), variantInt(1)};
  DispParams params = {args, 3};
  Variant result;
  VariantInit(&result);
  session.control->Invoke(id, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &params, &result);
  std::string answer = R"({"hresult":0,"result":")" + WideToUtf8(result.bstrVal, SysStringLen(result.bstrVal)) + R"("})";
  VariantClear(&result);
  if (answer != directReply(session.control)) {
    state.SkipWithError("the dispatch answer differs from the direct call's");
    return;
  }
  for (auto _ : state) {
    session.control->Invoke(id, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &params, &result);
    benchmark::DoNotOptimize(result.bstrVal);
    VariantClear(&result);
  }
}
BENCHMARK(BM_LocalizedText_DirectDispatch_floor);

}  // namespace
