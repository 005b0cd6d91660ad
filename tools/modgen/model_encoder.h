#pragma once
// Model modules: a model text becomes the module text (module_text.h) of its
// "Model" objects: each record with its bounding box and sphere computed from
// its vertices, its parts, geoprims (argument blocks of named render methods),
// texture groups over "QXGL::TAR" objects, child chains and assignments.
//
// One statement a line, '#' starting a comment; the statements after "model"
// describe that model, those after "geoprim" that geoprim:
//
//   model NAME [local]          a model; "local": a record without a symbol (a child only)
//   variations N                TARs in each texture entry, one per variation (default 1)
//   variation I                 the variation index the model draws with
//   drawable 0|1                (default 1)
//   matrix F x16                the local matrix (rows; default identity), used by child chains
//   part NAME [off]             a part: the geoprims below belong to it; "off" clears its enable flag
//   geoprim METHOD              a geoprim drawn by the render method METHOD (of this module or imported);
//                               its first argument ("Parameters") is made from the arguments below
//   primitives N                its primitive count (default: indices / 3, else vertices / 3)
//   state TEXT                  an argument: a drawing-state block made at load from TEXT
//   vertices                    an argument of the vertex lines that follow
//   vertex V...                 one vertex: floats, and words written 0x...; its first three
//                               values are its position (the box and sphere)
//   indices I...                an argument of 16-bit indices
//   floats F...  words W...     an argument of those values
//   library NAME                an argument: the library variable NAME (imported)
//   parameter NAME              the argument above (floats or words) is the value of the model's
//                               parameter NAME, which render objects find by name (instance arrays
//                               fill it per instance)
//   parameter GeoPrimState      after a state (of a geoprim or a skinned mesh): that block is the
//                               model's own (not shared with other models of the module, released
//                               with it) and its parameter "GeoPrimState", through which render
//                               objects set the model's drawing states; each state of the model
//                               so named must have the first one's text, and they share its block
//   tars GROUP                  an argument: the TARs (one per variation, 48 bytes apart) of the
//                               first entry of texture group GROUP, written above
//   texture GROUP SHAPE...      an entry of texture group GROUP: a TAR per variation over the
//                               shape entries named (the last one repeats)
//   skinned NAME software|device [textured]   a skinned mesh drawn by a method NAME of its own
//                               (skinned_method.h), written into this module; its statements, each once but "entry":
//     palette THREE TWO ONE     its palette's three-, two- and one-matrix entries
//     entry BONE WEIGHT...      the next entry: three, two or one bone and weight pairs
//     bones NAME COUNT          the library variable holding its COUNT bone matrices
//     state TEXT  vertices  indices I...   as for a geoprim; a vertex is X Y Z ENTRY 0xCOLOUR
//     tars GROUP                a textured mesh's texture; its vertices add U V
//                               A software-skinned mesh is written lit: each face gets its own
//                               corners with the face's normal (mesh_normals.h)
//   child same|local|product NAME   the model NAME (of this text, not yet a child) joins a chain
//   assign NAME VALUE           at every draw, the word VALUE into the library variable NAME

#include <string>
#include <string_view>

namespace modgen {

// The module text of a model text; false with a message naming the source and line.
bool ModelModuleText(std::string_view text, const std::string& source, std::string* moduleText, std::string* error);

// True when the text's first statement is "model".
bool IsModelText(std::string_view text);

}  // namespace modgen
