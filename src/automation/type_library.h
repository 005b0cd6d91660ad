#pragma once
// The type library of the front end's automation interface: its 26 dispatch
// interfaces, each with its base, its own members in declaration order and
// whether an object provides it. Dispatch ids follow from the declaration
// order; every provided object's member table is checked against it.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "host/com/dispatch.h"

namespace typelib {

enum Kind : uint8_t { M, G, P };  // method, property get, property put

struct Function {
  const char* name;
  Kind kind;
};

struct Interface {
  const char* name;
  const char* base;  // null: derives from IDispatch
  bool provided;     // false: declared only, no object implements it
  const Function* functions;
  size_t count;
};

constexpr host::com::DISPID TYPELIB_FIRST_OWN = 0x60020000;      // from IDispatch
constexpr host::com::DISPID TYPELIB_FIRST_DERIVED = 0x60030000;  // from another interface

std::span<const Interface> TYPELIB_interfaces();
// The interface of that name (exact case), or null.
const Interface* TYPELIB_find(const char* name);
// The dispatch id of function index of the interface: the first id of its
// base kind plus the position, a put sharing the id of the get before it;
// the audio object's three music members keep 1, 2 and 3.
host::com::DISPID TYPELIB_dispid(const Interface& interface, size_t index);
// The DISPATCH_ kind bit of a function.
uint16_t TYPELIB_invokekind(Kind kind);

// Checks an object's member table against its interface: every entry names a
// function of the interface with its dispatch id and kinds; with whole, every
// function of the interface has an entry. False (each mismatch printed).
bool TYPELIB_checkmembers(const char* interfaceName, const host::com::DispatchObject& object, bool whole);

// One handler of a member table built from the library.
struct Handler {
  const char* name;
  Kind kind;
  decltype(host::com::DispatchObject::Member::call) call;
};
// The member table of an interface (its base's functions first) in
// declaration order with the library's dispatch ids: each function gets the
// handler of its name and kind, else fallback; without a fallback it is left
// out. Empty for an unknown interface.
std::vector<host::com::DispatchObject::Member> TYPELIB_membertable(const char* interfaceName,
                                                                   std::span<const Handler> handlers,
                                                                   decltype(Handler::call) fallback);

}  // namespace typelib
