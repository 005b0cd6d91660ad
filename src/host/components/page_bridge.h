#pragma once
// The pages' JSON bridge to the automation objects, without its transport:
// one session per page. A request is one JSON object {"op": ..., ...}:
//   get      {handle, name, args: [...]}    a property of an object; the optional
//                                           args are its index arguments
//   put      {handle, name, args, value}    writes it (objects by reference first)
//   call     {handle, name, args: [...]}    a method by name
//   newObject {properties: {...}}           a page object: a property bag whose
//                                           objects and arrays are bags too
//   newEventTable {handlers: [names]}       the page functions named after events;
//                                           the program calling one queues an event
//   newGrid  {}                             a grid control
//   readObject {handle}   readGrid {handle}
//   sortGrid {handle, column, descending, byKey}   selectGrid {handle, row, column}
//   release  {handle}
//   key      {code, down}                   a key of the page's keyboard (a browser
//                                           key code) held or let go: the keyboard
//                                           device reads it as pressed (S_FALSE for
//                                           a code without a key)
// Handle 1 is the control object. Values are null, booleans, 32-bit integers,
// texts and {"handle": n} for an object. A reply carries "result" and
// "hresult", the page objects the request changed ("objects", by handle) and
// the events queued for the page ("events": [{event, args}]); a refused
// request gets {"error": text}. Every bound is checked before anything is
// called. The page's objects, event tables and handles are charged to a
// budget of the session's (PAGEBRIDGE_MAX_BYTES) for as long as they live,
// whoever holds them: an object or a text that would pass it is refused.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "host/com/com.h"

namespace host {

constexpr size_t PAGEBRIDGE_MAX_BODY = 64 * 1024;
constexpr int PAGEBRIDGE_MAX_NESTING = 16;
constexpr size_t PAGEBRIDGE_MAX_ARGS = 16;
constexpr size_t PAGEBRIDGE_MAX_NAME = 64;
constexpr size_t PAGEBRIDGE_MAX_TEXT = 4096;  // characters
constexpr size_t PAGEBRIDGE_MAX_HANDLES = 4096;
// Page objects come from the game heap, as every allocation of the program
// once the heap exists: 16 pages at their budget keep to half of it.
constexpr size_t PAGEBRIDGE_MAX_BYTES = 2 * 1024 * 1024;

// Where the bridge's refusals and the page script's results are printed;
// null prints nothing (the default).
using ComponentLog = void (*)(const char* line);
void setComponentLog(ComponentLog log);
void componentLog(const char* format, ...) __attribute__((format(printf, 1, 2)));

class PageBridge {
 public:
  // The session's handle 1 is control (one reference kept).
  explicit PageBridge(com::IDispatch* control);
  ~PageBridge();
  PageBridge(const PageBridge&) = delete;
  PageBridge& operator=(const PageBridge&) = delete;

  // Answers one request; never fails otherwise.
  std::string Handle(std::string_view request);
  // Events queued since the last reply, for a page that waits for them:
  // {"events": [...]}, with "farewell" when one is given; HasEvents says
  // whether any wait.
  bool HasEvents() const;
  std::string TakeEvents(const std::string& farewell = {});
  size_t LiveHandles() const;
  // The bytes charged to the session's budget now.
  size_t BudgetUsed() const;

 private:
  struct Session;
  std::unique_ptr<Session> session;
};

}  // namespace host
