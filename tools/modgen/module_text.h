#pragma once
// A data module described as text, one statement a line; '#' starts a comment
// outside quotes. Names and texts with blanks or '#' stand in double quotes
// (\" \\ \n \t \0 \xHH inside).
//
//   section NAME              starts (or resumes) a data section; data lines below fill it
//   align N                   zero bytes up to a multiple of N
//   object NAME [TYPE]        a global object symbol here; with TYPE it is stored as "__TYPE:::NAME"
//   local NAME [TYPE]         the same, local
//   word V...                 32-bit words; V is a number, or SYMBOL, SYMBOL+N or SYMBOL-N:
//                             a 32-bit relocation against SYMBOL with N stored in the word
//   half N...   byte N...     16-bit and 8-bit numbers
//   float F...                32-bit floats
//   string TEXT               the text's bytes and a NUL
//   zero N                    N zero bytes
//   reloc KIND SYMBOL [N]     a word holding N (default 0) with a relocation of KIND against
//                             SYMBOL; KIND is a number or a name (32, hi16, lo16, 26, gprel16,
//                             gprel32, literal, got16, none, 16, rel32, pc16, call16)
//   import NAME [TYPE]        an undefined symbol, found at load in other modules or the program
//   pcode ARGUMENT...         a render-method program up to "endpcode" (see pcode_assembler.h)
//   runtime TYPE TEXT         the import "RUNTIME_ALLOC::TEXT" of TYPE: an object the loader makes
//                             from the parameter text TEXT
//   shader                    the lines below, up to a line "end", are shader assembly
//                             (shader_assembler.h); writes the word count N, then the N
//                             token words (as effects store a shader after its kind word)
//   stageblock HIGHEST [STAGE:STATE=VALUE]...
//                             a texture-stage block (as effects store one after its kind word 4):
//                             the library's defaults, HIGHEST its highest stage, each setting one
//                             state of one stage; STATE is colorop, colorarg0-2, alphaop,
//                             alphaarg0-2, resultarg, texcoordindex or texturetransformflags;
//                             VALUE a number or disable, selectarg1, selectarg2, modulate, add,
//                             diffuse, current, texture, tfactor, count2
//
// SYMBOL is a symbol's NAME (without its type), an import's full name, or a data
// section's name (its section symbol). A name may be used before its definition.

#include <string>
#include <string_view>

#include "modgen/module_writer.h"

namespace modgen {

// Reads a description; false with a message naming the source and line.
bool parseModuleText(std::string_view text, const std::string& source, Module* module, std::string* error);

}  // namespace modgen
