#pragma once
// bhvasm's text language for behaviour libraries and graphs, and its
// assembler into library images (".blb") and graph files (".mgd"):
//
//   library FIRST LAST                 starts a library (element numbers)
//   entity ID SIZE...                  an entity type and its attribute sizes
//   event ID SIZE...                   an event type and its parameter sizes
//   behaviour NAME ID events IN OUT [in SIZE...] [out SIZE...]
//   function NAME ID args FIXED result SIZE
//   extern behaviour ... | extern function ...   another source's declaration
//   graph BEHAVIOUR                    a graph implementing a declared behaviour
//     node NAME BEHAVIOUR [xevin N] [xevout N] [xin SIZE...] [xout SIZE...]
//     expr NAME FUNCTION REF...        a call; arguments past the fixed ones are extra
//     const NAME int V | float V | bytes HEX...
//     input K -> TARGET                graph event input K
//     on NODE OUT -> TARGET            a node's event output
//     value NODE IN = REF              a node's input value
//     output J = REF                   the graph's output value J
//   end
// TARGET: NODE INPUT | fire J | set J | #KIND.A.B. REF: null | NODE:K |
// EXPR | CONST | $K (the graph's input value K) | #KIND.A.B. Behaviours and
// functions are named by NAME or by numeric id (decimal or 0x); '#' starts
// a comment. Fields the engine does not read are written as 0.

#include <cstdint>
#include <string>
#include <vector>

namespace bhvasm {

enum class Output { kLibrary, kGraphFile };

// Assembles `text`; false with a message naming the line on error. A library
// image takes exactly one library without graphs; a graph file takes every
// library of the source as one block each.
bool Assemble(const std::string& text, Output output, std::vector<uint8_t>* bytes, std::string* error);

}  // namespace bhvasm
