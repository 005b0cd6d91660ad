#pragma once
// Parameter text: statements separated by ";", each a name, "=" and
// arguments separated by ","; data modules describe state blocks and texture
// objects with it. Also the symbolic names of state values that its
// arguments use.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace QXGL {

struct ParamStatement {
  const char* name = nullptr;
  std::vector<const char*> arguments;

  // The name matches exactly and the statement has exactly count arguments.
  bool Is(const char* keyword, uint32_t count) const;
  uint32_t ArgumentCount() const { return static_cast<uint32_t>(arguments.size()); }
};

class ParamList {
 public:
  // Copies the text and splits the copy in place: leading ",", ";" and "="
  // are skipped; tokens end at ",", ";", "=" or the end; a token ended by "="
  // opens a statement (inside one it is dropped); inside a statement "," ends
  // an argument and ";" or the end ends the last one and the statement;
  // tokens outside a statement are dropped; empty arguments count.
  void Parse(const char* text);
  void Free();

  uint32_t Count() const { return static_cast<uint32_t>(statements.size()); }
  const ParamStatement& operator[](uint32_t index) const { return statements[index]; }
  const std::vector<ParamStatement>& Statements() const { return statements; }

 private:
  std::vector<char> copy;
  std::vector<ParamStatement> statements;
};

// A symbolic name and its value, for the tables of symbolic names.
struct NamedValue {
  const char* name;
  int32_t value;
};

// The value of the entry whose name is the text exactly; false when none is.
template <size_t n>
bool LookUpName(const NamedValue (&table)[n], const char* text, int32_t* value) {
  if (!text) return false;
  for (const NamedValue& entry : table) {
    if (std::strcmp(entry.name, text) == 0) {
      *value = entry.value;
      return true;
    }
  }
  return false;
}

// The value of a symbolic state-block name ("QXGL::PT_TRIANGLELIST" and its
// families, one shared table); an unknown text prints an internal error and
// gives 0.
int32_t ParseStateName(const char* text);
// The value of a device-only name ("QXGL::PCBF_SRCALPHA" and its families);
// an unknown text prints an internal error and gives 0.
int32_t ParsePCStateName(const char* text);
// True only for the exact text "true".
bool ParseBool(const char* text);

}  // namespace QXGL
