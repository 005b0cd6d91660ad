#pragma once
// QXGL::RenderMethod: how one kind of geometry is drawn. A method holds its
// program (one PCode program per technique, see pcode.h), the description of
// its effect object, which picks for each technique slot the first technique
// the device can run, and the names of its arguments. Methods come from data
// modules (module objects of type "RenderMethod", made in place by Bind), are
// built into the program (the four built-in methods) or are copies of another
// method with buffers of their own. Run draws with an argument block.
//
// The record is 13 words, so that a module holds it in place; every address
// in it is a Word32 (address_word.h). Main thread only.

#include <cstdint>

#include "qxgl/methods/address_word.h"

class DynamicLoader;

namespace QXGL {

class ETTObject;

// One argument of an argument block: a count and the address of its data.
struct MethodArgument {
  uint32_t count;
  Word32<void> data;
};

// An argument block: one word, then one argument per parameter name. The
// first argument ("Parameters") leads to the four values below.
struct ArgumentBlock {
  uint32_t reserved;
  MethodArgument arguments[1];  // as many as the method has parameter names
};

struct MethodParameters {
  uint32_t indexCount, vertexCount, primitiveCount;
  uint32_t dataInPlace;  // not 0: the dynamic streams bind without copying
};

class RenderMethod {
 public:
  // A built-in method: the fields as given, selector -1, pushed at the head
  // of the built-in list. The program and description must be preceded by a
  // word holding their size in bytes.
  RenderMethod(const uint32_t* program, const uint32_t* effectDescription, ETTObject* effectObject,
               const Word32<const char>* parameterNames, uint32_t noStreams, const char* name);
  // A copy with dynamic buffers of its own; made at once when the parent has
  // its effect object, else when the device comes up.
  explicit RenderMethod(RenderMethod& parent);
  // A copy releases its buffers, program and technique table; a built-in
  // leaves the built-in list.
  ~RenderMethod();
  RenderMethod(const RenderMethod&) = delete;
  RenderMethod& operator=(const RenderMethod&) = delete;

  // The module-object constructor (module null for built-ins): reads the
  // program (a method whose program is refused stays unusable and draws
  // nothing), gets the effect object, fills the technique table and prepares
  // the static streams. Returns the slot count.
  static int32_t Bind(RenderMethod* method, DynamicLoader* module);
  // The module-object release: static streams, effect object, technique table.
  static void Unbind(RenderMethod* method);
  // True between Bind and Unbind: the record's words are the library's.
  static bool IsBound(const RenderMethod* method);
  // The bytes of the program Bind checked, 0 when unbound or without one:
  // the words a draw may write.
  static uint32_t BoundProgramBytes(const RenderMethod* method);
  // Finishes a copy from its bound parent.
  void CopyFromParent();

  // Draws with the argument block (see the interpreter).
  void Run(ArgumentBlock* arguments);

  // The program of the slot, null when the slot has none.
  uint32_t* TechniqueProgram(int32_t slot) const;
  int32_t SlotCount() const;
  int32_t ParameterCount() const;
  const char* Name() const { return name.get(); }
  ETTObject* Effect() const { return effectObject.get(); }

  // The module-object type "RenderMethod"; the device object registers it.
  static void RegisterType();
  static void UnregisterType();
  // Binds every built-in method, then completes every waiting copy (the first
  // device creation); unbinds them (the window context's destruction).
  static void BindBuiltIns();
  static void UnbindBuiltIns();
  // The built-in list's method of that name, or null.
  static RenderMethod* FindBuiltIn(const char* name);

  Word32<uint32_t> program;
  Word32<Word32<uint32_t>> techniqueTable;  // the word before holds the table's size in bytes
  Word32<const uint32_t> effectDescription;
  Word32<ETTObject> effectObject;
  Word32<RenderMethod> next;
  Word32<Word32<const char>> parameterNames;  // zero-terminated
  uint32_t noStreams;
  uint8_t copy;
  uint8_t reserved[3];
  Word32<RenderMethod> parent;
  Word32<uint32_t> streamBlock;
  int32_t selector;
  Word32<const char> name;
  Word32<DynamicLoader> module;

 private:
  void ReleaseCopy();
  static bool FillTechniques(RenderMethod* method, DynamicLoader* module);
  static void ReleaseStreams(RenderMethod* method);
};
static_assert(sizeof(RenderMethod) == 13 * 4, "a render method fills 13 words of a data module");

// The instance the next runs draw (the model draw sets it for each instance):
// it picks static-stream entries and texture bindings.
void SetRenderMethodInstance(uint32_t instance);
// Someone else set the view and projection: the next method that draws with
// world alone sets the identity pair again.
void ClearIdentityViewProjection();

}  // namespace QXGL
