#pragma once
// The neighbouring services' binding table as rows: each service name with
// its owner's address (calls), its owner's size (records) or neither (names
// bound by other work), and its form. The table is written at build time from
// docs/ARCHITECTURE.md; taking every owner's address here is what makes a
// missing owner fail the link.

#include <cstddef>
#include <vector>

#include "neighbour_bindings_table.inc"

struct NeighbourBinding {
  const char* name;
  const void* address;  // calls
  size_t size;          // records
  const char* form;
};

namespace neighbour_bindings_detail {
// The owner's address as a constant of its own, so that the table refers to
// the owner's symbol whatever kind of function it is.
template <auto Owner>
struct Bound {
  static constexpr auto address = Owner;
};
}  // namespace neighbour_bindings_detail

inline const std::vector<NeighbourBinding>& NeighbourBindings() {
#define NEIGHBOUR_CALL(name, fn, form) {name, &neighbour_bindings_detail::Bound<fn>::address, 0, form},
#define NEIGHBOUR_RECORD(name, type, form) {name, nullptr, sizeof(type), form},
#define NEIGHBOUR_ELSEWHERE(name, form) {name, nullptr, 0, form},
  static const std::vector<NeighbourBinding> rows = {
      NEIGHBOUR_BINDINGS(NEIGHBOUR_CALL, NEIGHBOUR_RECORD, NEIGHBOUR_ELSEWHERE)};
#undef NEIGHBOUR_CALL
#undef NEIGHBOUR_RECORD
#undef NEIGHBOUR_ELSEWHERE
  return rows;
}
