/*
 * Splits parameter text into statements and turns the symbolic words in their arguments into
 * numbers. Parse writes terminators over the separators of its own copy and leaves the statements
 * pointing into it, so the copy must stay unchanged while they are read. Is picks a statement by
 * name and argument count; the look-ups and ParseBool each read one argument. An unknown name is
 * printed and becomes 0.
 */
#include "qxgl/state/param_list.h"

#include <cstring>

#include "qxgl/core/library_hooks.h"

namespace QXGL {

namespace {

// Names with this value are still found, so they give -1 without the error message.
constexpr int32_t kNoSuchPrimitive = -1;

const NamedValue kStateNames[] = {
    {"QXGL::PT_POINTLIST", 1}, {"QXGL::PT_LINELIST", 2}, {"QXGL::PT_LINESTRIP", 3}, {"QXGL::PT_TRIANGLELIST", 4},
    {"QXGL::PT_TRIANGLESTRIP", 5}, {"QXGL::PT_TRIANGLEFAN", 6}, {"QXGL::PT_LINELOOP", kNoSuchPrimitive},
    {"QXGL::PT_QUADLIST", kNoSuchPrimitive}, {"QXGL::PT_QUADSTRIP", kNoSuchPrimitive},
    {"QXGL::PT_POLYGON", kNoSuchPrimitive}, {"QXGL::PT_SPRITE", kNoSuchPrimitive},
    {"QXGL::S_FLAT", 0}, {"QXGL::S_GOURAUD", 1}, {"QXGL::S_SPECULAR", 2},
    {"QXGL::ABM_OFF", 0}, {"QXGL::ABM_BLEND", 1}, {"QXGL::ABM_ADD", 2}, {"QXGL::ABM_ATTENUATE", 3},
    {"QXGL::ABM_MODULATE", 4}, {"QXGL::ABM_SUBTRACT", 5}, {"QXGL::ABM_CUSTOM", 6},
    {"QXGL::ATM_NEVER", 1}, {"QXGL::ATM_LESS", 2}, {"QXGL::ATM_EQUAL", 3}, {"QXGL::ATM_LEQUAL", 4},
    {"QXGL::ATM_GREATER", 5}, {"QXGL::ATM_NOTEQUAL", 6}, {"QXGL::ATM_GEQUAL", 7}, {"QXGL::ATM_ALWAYS", 8},
    {"QXGL::TM_OPAQUE", 0}, {"QXGL::TM_ALPHA", 1}, {"QXGL::TM_CHROMAKEY", 2},
    {"QXGL::DTM_NEVER", 1}, {"QXGL::DTM_LESS", 2}, {"QXGL::DTM_EQUAL", 3}, {"QXGL::DTM_LEQUAL", 4},
    {"QXGL::DTM_GREATER", 5}, {"QXGL::DTM_NOTEQUAL", 6}, {"QXGL::DTM_GEQUAL", 7}, {"QXGL::DTM_ALWAYS", 8},
    {"QXGL::TCT_STQ", 0}, {"QXGL::TCT_UV", 1},
    {"QXGL::CD_CLOCKWISE", 2}, {"QXGL::CD_COUNTERCLOCKWISE", 3},
    {"QXGL::DBT_NONE", 0}, {"QXGL::DBT_Z", 1}, {"QXGL::DBT_W", 2},
};

const NamedValue kPCStateNames[] = {
    {"QXGL::PCFM_POINT", 1}, {"QXGL::PCFM_WIREFRAME", 2}, {"QXGL::PCFM_SOLID", 3},
    {"QXGL::PCCD_CW", 0}, {"QXGL::PCCD_CCW", 1},
    {"QXGL::PCBO_ADD", 1}, {"QXGL::PCBO_SUBTRACT", 2}, {"QXGL::PCBO_REVSUBTRACT", 3}, {"QXGL::PCBO_MIN", 4},
    {"QXGL::PCBO_MAX", 5},
    {"QXGL::PCBF_ZERO", 1}, {"QXGL::PCBF_ONE", 2}, {"QXGL::PCBF_SRCCOLOR", 3}, {"QXGL::PCBF_INVSRCCOLOR", 4},
    {"QXGL::PCBF_SRCALPHA", 5}, {"QXGL::PCBF_INVSRCALPHA", 6}, {"QXGL::PCBF_DESTALPHA", 7},
    {"QXGL::PCBF_INVDESTALPHA", 8}, {"QXGL::PCBF_DESTCOLOR", 9}, {"QXGL::PCBF_INVDESTCOLOR", 10},
    {"QXGL::PCBF_SRCALPHASAT", 11}, {"QXGL::PCBF_BOTHSRCALPHA", 12}, {"QXGL::PCBF_BOTHINVSRCALPHA", 13},
};

bool IsSeparator(char c) { return c == ',' || c == ';' || c == '='; }

}  // namespace

bool ParamStatement::Is(const char* keyword, uint32_t count) const {
  return name && std::strcmp(name, keyword) == 0 && ArgumentCount() == count;
}

void ParamList::Parse(const char* text) {
  Free();
  if (!text) return;
  // The copied terminator stops the scans below and ends the last token.
  copy.assign(text, text + std::strlen(text) + 1);
  char* cursor = copy.data();
  while (*cursor && IsSeparator(*cursor)) ++cursor;
  ParamStatement* open = nullptr;
  while (*cursor) {
    char* token = cursor;
    while (*cursor && !IsSeparator(*cursor)) ++cursor;
    // Kept because the separator is overwritten next; at the end of the text the cursor stays on
    // the terminator, so the loop finishes.
    const char end = *cursor;
    if (end) *cursor++ = '\0';
    if (!open) {
      if (end == '=') {
        statements.push_back({token, {}});
        // The pointer stays valid because no statement is added while one is open.
        open = &statements.back();
      }
      continue;
    }
    // "A=b=c;" therefore gives A the single argument c.
    if (end == '=') continue;
    open->arguments.push_back(token);
    // A comma keeps the statement open: "A=1,,2;" has three arguments, the middle one empty, while
    // "A=1," at the end of the text has one.
    if (end != ',') open = nullptr;
  }
}

// Names and arguments point into the copy, so none may be used after this or after a new Parse.
void ParamList::Free() {
  statements.clear();
  copy.clear();
}

// 0 is also a real value, such as that of QXGL::S_FLAT, so the result alone does not show a
// failure.
int32_t ParseStateName(const char* text) {
  int32_t value = 0;
  if (LookUpName(kStateNames, text, &value)) return value;
  Print(0, "INTERNAL ERROR: Invalid GeoPrimState function parameter '%s'\n", text ? text : "");
  return 0;
}

int32_t ParsePCStateName(const char* text) {
  int32_t value = 0;
  if (LookUpName(kPCStateNames, text, &value)) return value;
  Print(0, "INTERNAL ERROR: Invalid GeoPrimState value %s\n", text ? text : "");
  return 0;
}

bool ParseBool(const char* text) { return text && std::strcmp(text, "true") == 0; }

}  // namespace QXGL
