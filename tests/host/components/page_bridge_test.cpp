/*
 * Drives PageBridge with the JSON requests a page would send and compares the JSON replies. Each
 * bridge is one page's session and gets a Recorder as handle 1; objects the page makes take the
 * numbers from 2 up, and requests name them by handle. The Recorder logs the calls that get
 * through, and it can keep a page's event table and fire events on it later. Around this core the
 * tests cover limits on requests, handles and memory, text conversion, freeing of reference
 * cycles, and page keys that reach the scripted keyboard device.
 */
#include "host/components/page_bridge.h"

#include <gtest/gtest.h>
#include <malloc.h>

#include <memory>
#include <string>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
// AddressSanitizer's count of the bytes its allocator holds for the program.
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

#include "host/com/dispatch.h"
#include "host/input/scripted_input.h"
#include "platform/memory/heap.h"

namespace {

using namespace host;
using namespace host::com;

// The program's side as the pages see it: records every member it runs.
class Recorder final : public DispatchObject {
 public:
  // Constructor and destructor are both private, so a Recorder lives on the heap and ends through
  // Release.
  static Recorder* Create() { return new Recorder(); }
  std::vector<std::string> calls;
  // This is an owned reference: Keep adds it, and the next Keep or the destructor releases it. It
  // can therefore outlive the bridge that passed the object in.
  IDispatch* held = nullptr;  // the last page object handed in

 private:
  Recorder();
  ~Recorder() override {
    if (held) held->Release();
  }
  static const Member kMembers[];
};

std::string narrow(BSTR text) { return WideToUtf8(text, SysStringLen(text)); }

// Each row gives a name, a number, the kinds of use it allows and the code to run. The code has no
// captures and gets the object as its base type, hence the cast at the start of the bodies that
// need the Recorder.
const DispatchObject::Member Recorder::kMembers[] = {
    {"Echo", 1, DISPATCH_METHOD,
     [](DispatchObject& self, uint16_t, const DispParams& params, Variant* result) {
       auto& me = static_cast<Recorder&>(self);
       me.calls.push_back("Echo/" + std::to_string(params.count));
       // Returning the first argument unchanged lets a test check a value's way in and out in a
       // single request. Without arguments the result stays untouched.
       if (params.count && result) VariantCopy(result, &params.args[0]);
       return S_OK;
     }},
    {"Fill", 2, DISPATCH_METHOD,
     [](DispatchObject& self, uint16_t, const DispParams& params, Variant*) {
       auto& me = static_cast<Recorder&>(self);
       me.calls.push_back("Fill");
       IDispatch* page = nullptr;
       HRESULT read = argObject(params, 0, &page);
       // A null object is no failure: the code returned is then the success that argObject gave.
       if (FAILED(read) || !page) return read;
       putProperty(page, "keyboard", variantInt(1));
       // The last character lies outside ASCII, so the read back also proves the conversion from
       // UTF-16 to UTF-8 (C3 A9).
       BSTR name = SysAllocString(u"Left Pad \u00e9");
       putProperty(page, "joystick1Name", variantText(name));
       // The page object was made without this property. The put's result is ignored here, and the
       // test expects no such name in the object afterwards.
       putProperty(page, "notDeclared", variantInt(5));
       // The text is freed before the page object is read back, so the object cannot rely on this
       // string staying alive.
       SysFreeString(name);
       return S_OK;
     }},
    {"Keep", 3, DISPATCH_METHOD,
     [](DispatchObject& self, uint16_t, const DispParams& params, Variant*) {
       auto& me = static_cast<Recorder&>(self);
       me.calls.push_back("Keep");
       IDispatch* table = nullptr;
       HRESULT read = argObject(params, 0, &table);
       if (FAILED(read)) return read;
       // The new reference is taken before the old one is dropped. If the same table is kept
       // twice, the other order could free it in between.
       if (table) table->AddRef();
       if (me.held) me.held->Release();
       me.held = table;
       return S_OK;
     }},
    {"Fire", 4, DISPATCH_METHOD,
     [](DispatchObject& self, uint16_t, const DispParams& params, Variant*) {
       auto& me = static_cast<Recorder&>(self);
       me.calls.push_back("Fire");
       BSTR name = nullptr;
       HRESULT read = argText(params, 0, &name);
       if (FAILED(read) || !me.held) return read;
       // The result is dropped, so Fire succeeds even when the table has no handler of that name.
       callMethod(me.held, narrow(name).c_str(), {});
       return S_OK;
     }},
    {"Value", 5, DISPATCH_PROPERTYGET | DISPATCH_PROPERTYPUT,
     [](DispatchObject& self, uint16_t kind, const DispParams& params, Variant* result) {
       auto& me = static_cast<Recorder&>(self);
       me.calls.push_back(kind == DISPATCH_PROPERTYGET ? "get Value" : "put Value");
       // A put is only logged; its value is not stored, and a get answers 42 whatever was put
       // before.
       if (kind == DISPATCH_PROPERTYGET) resultInt(result, 42);
       (void)params;
       return S_OK;
     }},
    {"Indexed", 7, DISPATCH_PROPERTYGET | DISPATCH_PROPERTYPUT,
     [](DispatchObject& self, uint16_t kind, const DispParams& params, Variant* result) {
       auto& me = static_cast<Recorder&>(self);
       std::string call = kind == DISPATCH_PROPERTYGET ? "get Indexed" : "put Indexed";
       // The arguments are logged in the order they arrive, which shows where a put places its
       // value: indexes 3 and 1 with value 9 give "put Indexed 3 1 9". Reading lVal means callers
       // here pass integers.
       for (uint32_t n = 0; n < params.count; ++n) call += " " + std::to_string(params.args[n].lVal);
       me.calls.push_back(call);
       // The answer depends on the first index, so 3 gives 30, and -1 tells a call without indexes
       // apart.
       if (kind == DISPATCH_PROPERTYGET) resultInt(result, params.count ? params.args[0].lVal * 10 : -1);
       return S_OK;
     }},
    {"Self", 6, DISPATCH_PROPERTYGET,
     [](DispatchObject& self, uint16_t, const DispParams&, Variant* result) {
       // The bridge already knows this object as handle 1 and has to answer with that handle
       // instead of giving out a new one.
       resultObject(result, &self);
       return S_OK;
     }},
};

Recorder::Recorder() : DispatchObject(IID_IDispatch, kMembers, std::size(kMembers)) {}

class PageBridgeTest : public ::testing::Test {
 protected:
  void SetUp() override { recorder = Recorder::Create(); }
  // Bridges are locals of the test bodies, so they are gone before this release. A table still in
  // held goes with the Recorder's last reference.
  void TearDown() override { recorder->Release(); }
  Recorder* recorder = nullptr;
};

// Wraps the number 1 in as many arrays as asked: a depth of 2 gives [[1]].
std::string nested(int depth) {
  std::string open;
  std::string close;
  for (int n = 0; n < depth; ++n) {
    open += "[";
    close += "]";
  }
  return open + "1" + close;
}

TEST_F(PageBridgeTest, HostileRequestsAreRefusedBeforeAnythingRuns) {
  PageBridge bridge(recorder);
  PageBridge other(recorder);
  // Handles count per session. The number 2 is valid in the other bridge, so the requests below
  // that use it check that it means nothing in this one.
  std::string grid = other.Handle(R"({"op":"newGrid"})");  // handle 2 of the other session
  ASSERT_NE(grid.find("\"handle\":2"), std::string::npos);
  // Seventeen arguments are one more than the bounds test below gets accepted.
  std::string args17 = R"({"op":"call","handle":1,"name":"Echo","args":[)";
  for (int n = 0; n < 17; ++n) args17 += (n ? ",1" : "1");
  args17 += "]}";
  const std::string longName(65, 'a');
  const std::string longText(4097, 'x');
  // The request, its properties and 16 further objects make 18 levels. The row with nested(16) has
  // 17, its own object included, while the bounds test passes with 16.
  std::string nestedProperty = R"({"op":"newObject","properties":{"a":)";
  for (int n = 0; n < 16; ++n) nestedProperty += "{\"a\":";
  nestedProperty += "1" + std::string(17, '}') + "}";
  // The rows go from bodies that are not JSON objects, through depth, count, name, text and number
  // limits, to handles of the wrong kind and malformed operations. Several sit one past a limit,
  // such as 2147483648, which does not fit a signed 32-bit integer.
  const std::vector<std::string> requests = {
      "",
      "not json",
      "[]",
      R"({"op":"call","handle":1,"name":"Echo")",
      R"({"handle":1,"name":"Echo"})",
      R"({"op":"dance"})",
      std::string(PAGEBRIDGE_MAX_BODY + 1, ' '),
      R"({"op":"call","handle":1,"name":"Echo","args":)" + nested(16) + "}",
      nestedProperty,
      args17,
      R"({"op":"call","handle":1,"name":")" + longName + R"("})",
      R"({"op":"call","handle":1,"name":""})",
      R"({"op":"call","handle":1,"name":"Echo;rm"})",
      R"({"op":"call","handle":1,"name":7})",
      R"({"op":"call","handle":1,"name":"Echo","args":[")" + longText + R"("]})",
      "{\"op\":\"call\",\"handle\":1,\"name\":\"Echo\",\"args\":[\"\xff\"]}",
      R"({"op":"call","handle":1,"name":"Echo","args":[2147483648]})",
      R"({"op":"call","handle":1,"name":"Echo","args":[-2147483649]})",
      R"({"op":"call","handle":1,"name":"Echo","args":[1.5]})",
      R"({"op":"call","handle":1,"name":"Echo","args":[{"a":1}]})",
      R"({"op":"call","handle":1,"name":"Echo","args":[[1]]})",
      R"({"op":"call","handle":1,"name":"Echo","args":{"a":1}})",
      R"({"op":"call","handle":"1","name":"Echo"})",
      R"({"op":"call","handle":2,"name":"Echo"})",
      R"({"op":"call","handle":1,"name":"Echo","args":[{"handle":2}]})",
      R"({"op":"call","handle":1,"name":"Missing"})",
      R"({"op":"put","handle":1,"name":"Value","value":[1]})",
      R"({"op":"readObject","handle":1})",
      R"({"op":"readGrid","handle":1})",
      R"({"op":"release","handle":1})",
      R"({"op":"release","handle":99})",
      R"({"op":"newObject","properties":{"bad name":1}})",
      R"({"op":"newObject","properties":[1]})",
      R"({"op":"newEventTable","handlers":["Fine","no-dash"]})",
      R"({"op":"sortGrid","handle":1,"column":0})",
  };
  for (const std::string& request : requests) {
    std::string reply = bridge.Handle(request);
    // Finding the text at position 0 means the reply starts with the error, so a successful reply
    // that merely contains the word does not pass.
    EXPECT_EQ(reply.rfind("{\"error\":", 0), 0u) << request.substr(0, 80) << " -> " << reply;
  }
  // The log stays empty although many rows name the existing member Echo, so the refusal came
  // before the call. The one live handle left is the recorder's own.
  EXPECT_TRUE(recorder->calls.empty());
  EXPECT_EQ(bridge.LiveHandles(), 1u);
}

TEST_F(PageBridgeTest, TheBoundsThemselvesAreAccepted) {
  PageBridge bridge(recorder);
  std::string args16 = R"({"op":"call","handle":1,"name":"Echo","args":[)";
  for (int n = 0; n < 16; ++n) args16 += (n ? ",1" : "1");
  args16 += "]}";
  const std::string name64(64, 'a');
  // All rows run on one bridge, so their order matters: the object made last gets handle 2 only if
  // no earlier row, not even the one that returns Self, used up a handle. An empty expectation
  // means that only the absence of an error is checked. The row with "echo" shows that member
  // names match without regard to case.
  const std::vector<std::pair<std::string, std::string>> rows = {
      {args16, R"({"hresult":0,"result":1})"},
      {R"({"op":"call","handle":1,"name":"Echo","args":[")" + std::string(4096, 'x') + R"("]})", ""},
      {R"({"op":"call","handle":1,"name":"echo","args":[2147483647]})", R"({"hresult":0,"result":2147483647})"},
      {R"({"op":"call","handle":1,"name":"Echo","args":[-2147483648]})", R"({"hresult":0,"result":-2147483648})"},
      {R"({"op":"call","handle":1,"name":"Echo","args":["J\u00e4rvi \ud83d\ude00"]})",
       "{\"hresult\":0,\"result\":\"J\xc3\xa4rvi \xf0\x9f\x98\x80\"}"},
      {R"({"op":"call","handle":1,"name":"Echo","args":[true]})", R"({"hresult":0,"result":true})"},
      {R"({"op":"call","handle":1,"name":"Echo","args":[null]})", R"({"hresult":0,"result":null})"},
      {R"({"op":"get","handle":1,"name":"Value"})", R"({"hresult":0,"result":42})"},
      {R"({"op":"put","handle":1,"name":"Value","value":3})", R"({"hresult":0,"result":null})"},
      {R"({"op":"get","handle":1,"name":"Self"})", R"({"hresult":0,"result":{"handle":1}})"},
      {R"({"op":"newObject","properties":{"a":)" + nested(14) + "}}", R"({"hresult":0,"result":{"handle":2}})"},
  };
  for (const auto& [request, expected] : rows) {
    std::string reply = bridge.Handle(request);
    EXPECT_EQ(reply.find("error"), std::string::npos) << request.substr(0, 80) << " -> " << reply.substr(0, 200);
    if (!expected.empty()) {
      EXPECT_EQ(reply, expected) << request.substr(0, 80);
    }
  }
  // 64-character names pass the check (the object has no such member).
  EXPECT_NE(bridge.Handle(R"({"op":"call","handle":1,"name":")" + name64 + R"("})").find("has no member"),
            std::string::npos);
}

// A property with index arguments (a team, a line): the arguments in call
// order, the value put last.
TEST_F(PageBridgeTest, PropertiesTakeTheirIndexArguments) {
  PageBridge bridge(recorder);
  EXPECT_EQ(bridge.Handle(R"({"op":"get","handle":1,"name":"Indexed","args":[3,1]})"), R"({"hresult":0,"result":30})");
  EXPECT_EQ(bridge.Handle(R"({"op":"put","handle":1,"name":"Indexed","args":[3,1],"value":9})"),
            R"({"hresult":0,"result":null})");
  EXPECT_EQ(bridge.Handle(R"({"op":"get","handle":1,"name":"Indexed"})"), R"({"hresult":0,"result":-1})");
  EXPECT_EQ(recorder->calls, (std::vector<std::string>{"get Indexed 3 1", "put Indexed 3 1 9", "get Indexed"}));
  // The value of a put counts as an argument too. Sixteen indexes and the value make 17, so this
  // is refused although a call with 16 arguments is accepted.
  std::string args16 = R"({"op":"put","handle":1,"name":"Indexed","value":1,"args":[)";
  for (int n = 0; n < 16; ++n) args16 += (n ? ",1" : "1");
  args16 += "]}";
  EXPECT_NE(bridge.Handle(args16).find("at most 16 arguments"), std::string::npos);
  EXPECT_NE(bridge.Handle(R"({"op":"get","handle":1,"name":"Indexed","args":3})").find("args is an array"),
            std::string::npos);
  // Neither refused request reached the recorder, so the count is still that of the three calls
  // above.
  EXPECT_EQ(recorder->calls.size(), 3u);
}

TEST_F(PageBridgeTest, PageObjectsAreReadBackAfterTheCall) {
  PageBridge bridge(recorder);
  std::string made = bridge.Handle(
      R"({"op":"newObject","properties":{"keyboard":0,"joystick1Name":"","list":[1,"two"],"inner":{"x":1}}})");
  ASSERT_EQ(made, R"({"hresult":0,"result":{"handle":2}})");
  // The program changes the page's object during the call. The reply carries the changed object
  // under its handle, so the page need not ask for it.
  std::string reply = bridge.Handle(R"({"op":"call","handle":1,"name":"Fill","args":[{"handle":2}]})");
  EXPECT_EQ(reply,
            "{\"hresult\":0,\"objects\":{\"2\":{\"inner\":{\"x\":1},\"joystick1Name\":\"Left Pad \xc3\xa9\","
            "\"keyboard\":1,\"list\":[1,\"two\"]}},\"result\":null}");
  // Read back again: nothing changed since, so no objects in the reply.
  EXPECT_EQ(bridge.Handle(R"({"op":"readObject","handle":2})"),
            "{\"hresult\":0,\"result\":{\"inner\":{\"x\":1},\"joystick1Name\":\"Left Pad \xc3\xa9\",\"keyboard\":1,"
            "\"list\":[1,\"two\"]}}");
  EXPECT_EQ(bridge.Handle(R"({"op":"release","handle":2})"), R"({"hresult":0,"result":null})");
  // Once released, the handle is refused like one that was never given out.
  EXPECT_EQ(bridge.Handle(R"({"op":"readObject","handle":2})").rfind("{\"error\":", 0), 0u);
  EXPECT_EQ(recorder->calls, std::vector<std::string>{"Fill"});
}

TEST_F(PageBridgeTest, EventsAreQueuedForThePageInOrder) {
  {
    PageBridge bridge(recorder);
    ASSERT_EQ(bridge.Handle(R"({"op":"newEventTable","handlers":["FrontEndLoaded","SongInfoChanged"]})"),
              R"({"hresult":0,"result":{"handle":2}})");
    // Keep takes its own reference to the table, which is what makes the release on the next line
    // harmless to the events that follow.
    bridge.Handle(R"({"op":"call","handle":1,"name":"Keep","args":[{"handle":2}]})");
    bridge.Handle(R"({"op":"release","handle":2})");  // the program still holds it
    // An event fired while a request runs travels in the reply to that same request, ahead of the
    // result in key order.
    EXPECT_EQ(bridge.Handle(R"({"op":"call","handle":1,"name":"Fire","args":["SongInfoChanged"]})"),
              R"({"events":[{"args":[],"event":"SongInfoChanged"}],"hresult":0,"result":null})");
    bridge.Handle(R"({"op":"call","handle":1,"name":"Fire","args":["Unknown"]})");
    // The unknown event before this one left nothing in the queue. The name matches without regard
    // to case, and the page gets the spelling it registered.
    EXPECT_EQ(bridge.Handle(R"({"op":"call","handle":1,"name":"Fire","args":["frontendloaded"]})"),
              R"({"events":[{"args":[],"event":"FrontEndLoaded"}],"hresult":0,"result":null})");
  }
  // The table outlives its session: the program may still call it.
  EXPECT_EQ(callMethod(recorder->held, "FrontEndLoaded", {}), S_OK);
}

TEST_F(PageBridgeTest, GridsAreMadeSortedSelectedAndRead) {
  PageBridge bridge(recorder);
  ASSERT_EQ(bridge.Handle(R"({"op":"newGrid"})"), R"({"hresult":0,"result":{"handle":2}})");
  EXPECT_EQ(bridge.Handle(R"({"op":"readGrid","handle":2})"),
            R"({"hresult":0,"result":{"columns":[],"iconFolder":"","icons":{},"rows":[],"selection":[-1,-1],"sort":[-1,0]}})");
  // This is E_INVALIDARG (0x80070057) as a signed number. The request was well formed and the grid
  // itself said no, so the reply has an hresult instead of an error, right after the opening
  // brace.
  EXPECT_EQ(bridge.Handle(R"({"op":"sortGrid","handle":2,"column":0})").find("\"hresult\":-2147024809"),
            1u);  // no such column
  // A number where a boolean is wanted makes the request malformed, so the bridge refuses it
  // before the missing column matters.
  EXPECT_EQ(bridge.Handle(R"({"op":"sortGrid","handle":2,"column":0,"byKey":1})").rfind("{\"error\":", 0), 0u);
  // A row and column of -1 is also what a new grid reports as its selection, so it is accepted
  // even with no rows.
  EXPECT_EQ(bridge.Handle(R"({"op":"selectGrid","handle":2,"row":-1,"column":-1})"), R"({"hresult":0,"result":null})");
  EXPECT_EQ(bridge.Handle(R"({"op":"readObject","handle":2})").rfind("{\"error\":", 0), 0u);
}

TEST_F(PageBridgeTest, NoMoreThanTheHandleLimitLive) {
  PageBridge bridge(recorder);
  // Counting starts at 1 because the recorder's handle takes up one place of the limit.
  for (size_t n = 1; n < PAGEBRIDGE_MAX_HANDLES; ++n)
    ASSERT_EQ(bridge.Handle(R"({"op":"newObject"})").find("error"), std::string::npos) << n;
  EXPECT_EQ(bridge.LiveHandles(), PAGEBRIDGE_MAX_HANDLES);
  EXPECT_EQ(bridge.Handle(R"({"op":"newGrid"})").rfind("{\"error\":", 0), 0u);
  bridge.Handle(R"({"op":"release","handle":2})");
  // Releasing one handle makes room for exactly the kind of request that was just refused.
  EXPECT_EQ(bridge.Handle(R"({"op":"newGrid"})").find("error"), std::string::npos);
}

// The bytes the program's allocations hold: the game heap's, where operator
// new serves once the heap exists, and AddressSanitizer's where it runs (its
// quarantine keeps freed blocks) or else the C library's.
int64_t heldBytes() {
#if defined(__SANITIZE_ADDRESS__)
  const size_t library = __sanitizer_get_current_allocated_bytes();
#else
  const struct mallinfo2 info = mallinfo2();
  // Large blocks are mapped separately by the C library and counted in hblkhd, so uordblks alone
  // would miss them.
  const size_t library = info.uordblks + info.hblkhd;
#endif
  // Subtracting the game heap's free bytes makes the sum rise as that heap fills: 1000 bytes fewer
  // free count as 1000 more held. The size of the heap itself is not included, so only the
  // difference between two readings means anything, and it may be compared only while the heap
  // keeps its size.
  return static_cast<int64_t>(library) - MEM_totalfree(0);
}

bool refused(const std::string& reply) { return reply.rfind("{\"error\":", 0) == 0; }

// Sixteen pages, each making objects of one kind until it is refused: many
// small values, long texts, event tables of long names. All of them together
// stay well under 512 MiB, and each within its budget.
TEST_F(PageBridgeTest, PagesThatMakeObjectsUntilRefusedStayWithinTheirBudgets) {
  std::string numbers = R"({"op":"newObject","properties":{"a":[)";
  for (int n = 0; n < 20000; ++n) numbers += "0,";
  numbers += "0]}}";
  std::string texts = R"({"op":"newObject","properties":{)";
  for (int n = 0; n < 14; ++n)
    texts += (n ? ",\"t" : "\"t") + std::to_string(n) + "\":\"" + std::string(4096, 'x') + "\"";
  texts += "}}";
  std::string tables = R"({"op":"newEventTable","handlers":[)";
  // Sixty letters and a number from 1000 to 1255 make each name 64 characters long, the most a
  // name may have, and keep all 256 distinct.
  for (int n = 0; n < 256; ++n) tables += (n ? ",\"" : "\"") + std::string(60, 'E') + std::to_string(1000 + n) + "\"";
  tables += "]}";
  // Shared by 16 pages, this leaves 32 MiB of real memory for each, well above the 2 MiB that the
  // refusal names, since small values cost more in allocations than their content.
  constexpr int64_t kLimit = int64_t{512} << 20;
  for (const std::string* request : {&numbers, &texts, &tables}) {
    SCOPED_TRACE(request->substr(0, 40));
    const int64_t before = heldBytes();
    // The pages stay in this vector until the round ends, so the final reading covers all 16 at
    // their fullest. They are freed before the next kind of object is measured.
    std::vector<std::unique_ptr<PageBridge>> pages;
    for (int page = 0; page < 16; ++page) {
      pages.push_back(std::make_unique<PageBridge>(recorder));
      std::string reply;
      size_t made = 0;
      // The condition stores each reply before testing it, so after the loop reply holds the
      // refusal itself.
      for (; !refused(reply = pages.back()->Handle(*request)); ++made) {
        if (made % 16 == 0) {
          // Without this check a budget that never refuses would let the loop run until memory is
          // gone.
          ASSERT_LT(heldBytes() - before, kLimit) << "page " << page << " unrefused";
        }
      }
      EXPECT_EQ(reply, R"({"error":"this page's objects hold 2 MiB"})");
      // The first object has to fit, or a bridge that refuses everything would pass.
      EXPECT_GT(made, 0u);
      EXPECT_LE(pages.back()->BudgetUsed(), PAGEBRIDGE_MAX_BYTES);
    }
    EXPECT_LT(heldBytes() - before, kLimit);
    // A released object makes room again.
    pages.back()->Handle(R"({"op":"release","handle":2})");
    EXPECT_FALSE(refused(pages.back()->Handle(*request)));
  }
}

TEST_F(PageBridgeTest, ATextPutPastTheBudgetIsRefusedAndTheObjectKept) {
  PageBridge bridge(recorder);
  ASSERT_EQ(bridge.Handle(R"({"op":"newObject","properties":{"t":"short"}})"),
            R"({"hresult":0,"result":{"handle":2}})");
  std::string numbers = R"({"op":"newObject","properties":{"a":[)";
  for (int n = 0; n < 2000; ++n) numbers += "0,";
  numbers += "0]}}";
  // Large objects fill most of the budget and the tiny ones below take up the rest, so that a text
  // of full length has no room left.
  while (!refused(bridge.Handle(numbers))) {
  }
  while (!refused(bridge.Handle(R"({"op":"newObject","properties":{"s":"x"}})"))) {
  }
  const std::string put =
      R"({"op":"put","handle":2,"name":"t","value":")" + std::string(PAGEBRIDGE_MAX_TEXT, 'y') + "\"}";
  // Either form of refusal passes here, an error or a failing hresult; only a success would not.
  EXPECT_EQ(bridge.Handle(put).find("\"hresult\":0"), std::string::npos) << "refused by the object";
  // The failed put must leave the old text in place, not an empty or partial one.
  EXPECT_EQ(bridge.Handle(R"({"op":"readObject","handle":2})"), R"({"hresult":0,"result":{"t":"short"}})");
  // Handle 3 is the first of the objects with 2001 numbers, and its share is enough for the same
  // put to succeed.
  bridge.Handle(R"({"op":"release","handle":3})");
  EXPECT_NE(bridge.Handle(put).find("\"hresult\":0"), std::string::npos);
}

TEST(PageBridgeText, Utf8ConversionsRoundTrip) {
  // These cover sequences of one, two, three and four bytes, and the empty text, which must
  // convert with ok set.
  const std::vector<std::string> valid = {"", "plain", "J\xc3\xa4rvi", "\xe2\x82\xac", "\xf0\x9f\x98\x80"};
  for (const std::string& text : valid) {
    bool ok = false;
    BSTR wide = Utf8ToWide(text, &ok);
    EXPECT_TRUE(ok) << text;
    EXPECT_EQ(WideToUtf8(wide, SysStringLen(wide)), text);
    SysFreeString(wide);
    EXPECT_TRUE(IsUtf8(text));
  }
  // In order: a byte that never occurs in UTF-8, an overlong zero, an encoded surrogate, a code
  // point past U+10FFFF, a sequence cut short, and a continuation byte with no lead.
  const std::vector<std::string> invalid = {"\xff", "\xc0\x80", "\xed\xa0\x80", "\xf4\x90\x80\x80", "\xe2\x82",
                                            "a\x80"};
  for (const std::string& text : invalid) {
    // The flag starts out true here and false above, so a conversion that leaves it alone fails
    // both loops.
    bool ok = true;
    EXPECT_EQ(Utf8ToWide(text, &ok), nullptr);
    EXPECT_FALSE(ok);
    EXPECT_FALSE(IsUtf8(text));
  }
  const char16_t lone[] = {u'a', 0xD800, u'b'};
  // An unpaired surrogate becomes U+FFFD, bytes EF BF BD, instead of failing. The literal is split
  // because the b would otherwise be read as another digit of the hex escape.
  EXPECT_EQ(WideToUtf8(lone, 3), "a\xef\xbf\xbd" "b");
}

}  // namespace

namespace {

TEST_F(PageBridgeTest, PageObjectsThatReferToEachOtherAreFreedWithTheirPage) {
  {
    PageBridge bridge(recorder);
    // The property other is declared as null so that it can be put later.
    bridge.Handle(R"({"op":"newObject","properties":{"other":null,"inner":{"back":null}}})");
    bridge.Handle(R"({"op":"newObject","properties":{"other":null}})");
    EXPECT_EQ(bridge.Handle(R"({"op":"put","handle":2,"name":"other","value":{"handle":3}})").find("error"),
              std::string::npos);
    // Objects 2 and 3 now hold each other, a ring that reference counts alone would never free.
    bridge.Handle(R"({"op":"put","handle":3,"name":"other","value":{"handle":2}})");
    // This replaces the reference from 2 to 3, so object 2 now holds itself while 3 still holds 2.
    // The self-reference is what the end of the session has to break.
    bridge.Handle(R"({"op":"put","handle":2,"name":"other","value":{"handle":2}})");
    // Read back: a page object holding an object of the page shows its handle.
    EXPECT_EQ(bridge.Handle(R"({"op":"readObject","handle":3})"),
              R"({"hresult":0,"result":{"other":{"handle":2}}})");
  }
  // LeakSanitizer reports the bags if the cycle outlived the session.
}

}  // namespace

namespace {

// The keyboard's state as a keyboard device of the scripted input system reads it.
std::vector<uint8_t> pageKeyboardState(ScriptedInputSystem& machine) {
  // Each call makes a new device, so a key it reports comes from state outside the device, where
  // the bridge put it.
  std::unique_ptr<InputDevice> keyboard = machine.createSystemKeyboard();
  // As in DirectInput, the data format is set before the device is acquired, and the state can be
  // read only after that.
  keyboard->setDataFormat(DEVICE_KEYBOARD);
  keyboard->acquire();
  std::vector<uint8_t> state(KEYBOARD_STATE_BYTES);
  EXPECT_EQ(keyboard->getState(state.data(), KEYBOARD_STATE_BYTES), DI_OK);
  return state;
}

TEST_F(PageBridgeTest, APagesKeysReachTheKeyboardDeviceUntilLetGo) {
  ScriptedInputSystem machine;
  struct Row {
    int code;  // the browser's key code
    int index;  // the keyboard device's key index
  };
  // The pairs are space, right arrow, A, F1, 0 and Enter. The two numberings have no simple offset
  // between them, so each needs its own entry in a table.
  for (const Row& row : {Row{32, 57}, Row{39, 205}, Row{65, 30}, Row{112, 59}, Row{48, 11}, Row{13, 28}}) {
    PageBridge bridge(recorder);
    EXPECT_EQ(bridge.Handle(R"({"op":"key","code":)" + std::to_string(row.code) + R"(,"down":true})"),
              R"({"hresult":0,"result":null})");
    std::vector<uint8_t> state = pageKeyboardState(machine);
    // The high bit marks a key that is down, as DirectInput reports it.
    EXPECT_EQ(state[static_cast<size_t>(row.index)], 0x80) << row.code;
    int pressed = 0;
    for (uint8_t key : state) pressed += key != 0;
    // Counting all pressed keys catches a code that sets a second key besides the right one.
    EXPECT_EQ(pressed, 1) << row.code;
    bridge.Handle(R"({"op":"key","code":)" + std::to_string(row.code) + R"(,"down":false})");
    EXPECT_EQ(pageKeyboardState(machine)[static_cast<size_t>(row.index)], 0) << row.code;
  }
  {
    // A page that goes lets its keys go.
    PageBridge bridge(recorder);
    // No key-up is sent for the up arrow, so the release seen after this block can only come from
    // the bridge's end.
    bridge.Handle(R"({"op":"key","code":38,"down":true})");
    EXPECT_EQ(pageKeyboardState(machine)[200], 0x80);
  }
  EXPECT_EQ(pageKeyboardState(machine)[200], 0);
  PageBridge bridge(recorder);
  // A code without a key changes nothing; malformed requests are refused.
  EXPECT_EQ(bridge.Handle(R"({"op":"key","code":255,"down":true})"), R"({"hresult":1,"result":null})");
  // In turn these lack the code, lack the state, give the state as a number and give the code as
  // text.
  for (const char* request : {R"({"op":"key","down":true})", R"({"op":"key","code":32})",
                              R"({"op":"key","code":32,"down":1})", R"({"op":"key","code":"32","down":true})"})
    EXPECT_NE(bridge.Handle(request).find("\"error\""), std::string::npos) << request;
  // The refused requests name key 32 as well, so this shows that none of them pressed it halfway.
  for (uint8_t key : pageKeyboardState(machine)) EXPECT_EQ(key, 0);
}

}  // namespace
