/*
 * Binds render methods to their effects: checks a method's program, maps the effect's slots to
 * technique programs and prepares their static streams. Bind finds or makes the effect and passes
 * on to FillTechniques; a copied method gets there through CopyFromParent, at once if the parent
 * has its effect, otherwise it waits in the pending list. Bound methods are kept in one registry,
 * and Unbind acts only on those found in it, releasing buffers, then effect, then slot table. A
 * copy borrows its parent's effect, so the parent must stay bound while the copy uses it.
 */
#include "qxgl/methods/render_method.h"

#include <cstring>
#include <unordered_map>

#include "qxgl/core/library_hooks.h"
#include "qxgl/core/runtime_types.h"
#include "qxgl/effects/effect.h"
#include "qxgl/loader/dynamic_loader.h"
#include "qxgl/methods/method_lists.h"
#include "qxgl/methods/method_streams.h"
#include "qxgl/methods/pcode.h"
#include "qxgl/methods/skinning.h"
#include "qxgl/methods/run_registers.h"

namespace QXGL {

namespace {

constexpr const char* kTypeName = "RenderMethod";
constexpr const char* kTableTag = "Pcode to Use";
constexpr const char* kCopyTag = "QXGL::RenderMethod(RenderMethod &parent) allocating PCode block";

// Methods bound and not yet unbound, each with the bytes of the program it
// checked (0 when it has none): a module record its constructor refused is
// never unbound.
std::unordered_map<const RenderMethod*, uint32_t>& BoundMethods() {
  static std::unordered_map<const RenderMethod*, uint32_t> bound;
  return bound;
}

// True when the program's words lie over another bound method's program: the
// binding and the draws of each would write the other's buffer words.
bool SharesProgram(const RenderMethod* method, const uint32_t* program, uint32_t bytes) {
  const auto* start = reinterpret_cast<const uint8_t*>(program);
  for (const auto& [other, otherBytes] : BoundMethods()) {
    const auto* otherStart = reinterpret_cast<const uint8_t*>(other->program.get());
    // The ranges are half-open, so programs that merely touch do not count: 40 bytes at 1000 and a
    // program at 1040 are apart. Methods registered with 0 bytes are skipped, having no accepted
    // program.
    if (other != method && otherBytes && otherStart < start + bytes && start < otherStart + otherBytes) return true;
  }
  return false;
}

// Does nothing when the method is not in the list; the destructor relies on this for copies that
// never waited for their parent.
void Unlink(RenderMethod*& head, RenderMethod* method) {
  if (head == method) {
    head = method->next.get();
    method->next.Clear();
    return;
  }
  for (RenderMethod* at = head; at; at = at->next.get()) {
    if (at->next.get() != method) continue;
    at->next.Set(method->next.get());
    method->next.Clear();
    return;
  }
}

// Words of a block made for a method without a module: the word before it
// holds its size in bytes.
// Clears the buffer words of every technique of a program, so that binding
// makes buffers of its own.
void ClearProgramBufferWords(uint32_t* program, int32_t techniques) {
  for (int32_t technique = 0; technique < techniques; ++technique)
    ClearBufferWords(const_cast<uint32_t*>(PCode::FindTechniqueProgram(program, technique)));
}

uint32_t SizedWords(const void* block) {
  if (!block) return 0;
  return static_cast<const uint32_t*>(block)[-1] / 4;
}

// Bytes a method may read at address: the module's bytes there, or for a
// method without a module the sized block's.
uint32_t WordsAt(const DynamicLoader* module, const void* block) {
  if (!block) return 0;
  return module ? module->BytesAt(block) / 4 : SizedWords(block);
}

// Counts the zero-terminated name table, every name read within the module
// when there is one; -1 when a name or the table runs out of it.
int32_t CountNames(const RenderMethod* method, const DynamicLoader* module) {
  const Word32<const char>* names = method->parameterNames.get();
  if (!names) return 0;
  if (reinterpret_cast<uintptr_t>(names) % 4 != 0) return -1;
  const uint32_t limit = module ? module->BytesAt(names) / 4 : UINT32_MAX;
  for (uint32_t i = 0;; ++i) {
    if (i >= limit) return -1;
    if (names[i].word == 0) return static_cast<int32_t>(i);
    const char* text = names[i].get();
    if (!text) return -1;
    // The name's terminating zero has to lie in the module too, or reading the name would run out
    // of it.
    if (module) {
      const uint32_t bytes = module->BytesAt(text);
      if (!bytes || !std::memchr(text, 0, bytes)) return -1;
    }
  }
}

}  // namespace

RenderMethod*& BuiltInListHead() {
  static RenderMethod* head = nullptr;
  return head;
}

RenderMethod*& PendingCopiesHead() {
  static RenderMethod* head = nullptr;
  return head;
}

RenderMethod::RenderMethod(const uint32_t* programWords, const uint32_t* description, ETTObject* effect,
                           const Word32<const char>* names, uint32_t noStreamsFlag, const char* methodName) {
  program.word = techniqueTable.word = effectDescription.word = effectObject.word = 0;
  next.word = parameterNames.word = parent.word = streamBlock.word = name.word = module.word = 0;
  program.Set(programWords);
  effectDescription.Set(description);
  effectObject.Set(effect);
  parameterNames.Set(names);
  noStreams = noStreamsFlag;
  copy = 0;
  std::memset(reserved, 0, sizeof reserved);
  selector = -1;
  name.Set(methodName);
  next.Set(BuiltInListHead());
  BuiltInListHead() = this;
}

RenderMethod::RenderMethod(RenderMethod& from) {
  program.word = techniqueTable.word = effectDescription.word = effectObject.word = 0;
  next.word = parameterNames.word = parent.word = streamBlock.word = name.word = module.word = 0;
  noStreams = 0;
  copy = 1;
  std::memset(reserved, 0, sizeof reserved);
  selector = -1;
  parent.Set(&from);
  name.Set(from.name.get());
  // A bound parent has its effect. Before that there is nothing to borrow, so the copy waits in
  // the pending list without a program.
  if (from.effectObject) {
    CopyFromParent();
  } else {
    next.Set(PendingCopiesHead());
    PendingCopiesHead() = this;
  }
}

// A copy frees its own program block through ReleaseCopy, which also unbinds it. Other methods are
// only unlinked and dropped from the registry, so their buffers, slot table and effect need an
// Unbind beforehand.
RenderMethod::~RenderMethod() {
  if (copy) {
    Unlink(PendingCopiesHead(), this);
    if (program) ReleaseCopy();
  } else {
    Unlink(BuiltInListHead(), this);
  }
  BoundMethods().erase(this);
  for (uint32_t* word : {&program.word, &effectDescription.word, &effectObject.word, &parameterNames.word, &parent.word,
                         &streamBlock.word, &name.word, &module.word})
    ForgetAddressWord(*word);
}

// The size word in front of the table counts itself, unlike a copied program's: 3 slots store 16,
// and (16 - 4) / 4 gives 3.
int32_t RenderMethod::SlotCount() const {
  const Word32<uint32_t>* table = techniqueTable.get();
  return table ? static_cast<int32_t>((reinterpret_cast<const uint32_t*>(table)[-1] - 4) / 4) : 0;
}

int32_t RenderMethod::ParameterCount() const { return CountNames(this, module.get()); }

uint32_t* RenderMethod::TechniqueProgram(int32_t slot) const {
  if (slot < 0 || slot >= SlotCount()) return nullptr;
  return techniqueTable.get()[slot].get();
}

// The table is attached before the checks, so a refused method still reports its slots, with null
// programs in them. patchModule is the module the method was loaded from, null for a built-in
// method or a copy.
bool RenderMethod::FillTechniques(RenderMethod* method, DynamicLoader* patchModule) {
  ETTObject* effect = method->effectObject.get();
  const int32_t slots = effect ? effect->GetSlotCount() : 0;
  DynamicLoader* owner = method->module.get();
  const char* name = method->name.get() ? method->name.get() : "";
  auto* block = static_cast<uint32_t*>(Alloc(static_cast<size_t>(slots) * 4 + 4, kTableTag));
  if (!block) {
    Print(0, "QXGL::RenderMethod::Bind - no room for the technique table of '%s'\n", name);
    return false;
  }
  std::memset(block, 0, static_cast<size_t>(slots) * 4 + 4);
  block[0] = static_cast<uint32_t>(slots) * 4 + 4;
  auto* table = reinterpret_cast<Word32<uint32_t>*>(block + 1);
  method->techniqueTable.Set(table);

  const int32_t arguments = CountNames(method, owner);
  PCode::ProgramShape shape;
  uint32_t* program = method->program.get();
  if (!program) return true;
  if (arguments < 0) {
    Print(0, "QXGL::RenderMethod::Bind - the parameter names of '%s' run out of its module\n", name);
    return false;
  }
  if (method->selector < -1 || method->selector >= arguments) {
    Print(0, "QXGL::RenderMethod::Bind - the technique selector %d of '%s' is no argument\n", method->selector, name);
    return false;
  }
  // A copy inherits its parent's module, but its program lies in a block of its own, so the size
  // word has to give the limit.
  const uint32_t limit = method->copy ? SizedWords(program) : WordsAt(owner, program);
  if (!PCode::CheckProgram(program, limit, arguments, name, &shape)) return false;
  const uint32_t programBytes = shape.words * 4;
  // Binding writes buffer words into the program, which would overwrite a record lying there.
  if (owner && owner->OverlapsTypedRecord(program, programBytes)) {
    Print(0, "QXGL::RenderMethod::Bind - the program of '%s' lies over an object of its module\n", name);
    return false;
  }
  if (SharesProgram(method, program, programBytes)) {
    Print(0, "QXGL::RenderMethod::Bind - the program of '%s' lies over another method's program\n", name);
    return false;
  }
  BoundMethods()[method] = programBytes;
  // Has to precede PrepareStreams: file contents left in the buffer words could be taken for live
  // buffers, there or on release.
  if (patchModule) ClearProgramBufferWords(program, shape.techniques);
  for (int32_t technique = 0; technique < shape.techniques; ++technique)
    RewriteSkinningVariants(const_cast<uint32_t*>(PCode::FindTechniqueProgram(program, technique)));
  if (method->streamBlock && method->streamBlock.get() != program) {
    Print(0, "QXGL::RenderMethod::Bind - the stream block of '%s' is not its program; no static streams\n", name);
    method->streamBlock.Clear();
  }
  const bool streams = !method->noStreams && method->streamBlock;
  for (int32_t slot = 0; slot < slots; ++slot) {
    const int32_t technique = effect->GetSelectedTechniqueIndex(slot);
    if (table[slot] || technique < 0) continue;
    if (technique >= shape.techniques) {
      Print(0, "QXGL::RenderMethod::Bind - '%s' has no program for technique %d\n", name, technique);
      continue;
    }
    table[slot].Set(const_cast<uint32_t*>(PCode::FindTechniqueProgram(program, technique)));
    if (patchModule) patchModule->AddPatchAddress(&table[slot]);
    if (!streams) continue;
    // Sharing needs slot 0's program. With techniques 0, -1 and 2 selected, slot 0 prepares its
    // own streams, slot 1 stays empty and slot 2 shares with slot 0; if slot 0 were empty, slot 2
    // would prepare its own.
    if (slot == 0 || !table[0]) PrepareStreams(table[slot].get(), owner);
    else ShareStreams(table[slot].get(), table[0].get(), owner);
  }
  return true;
}

bool RenderMethod::IsBound(const RenderMethod* method) { return BoundMethods().count(method) != 0; }

uint32_t RenderMethod::BoundProgramBytes(const RenderMethod* method) {
  const auto bound = BoundMethods().find(method);
  return bound == BoundMethods().end() ? 0 : bound->second;
}

// The result is the slot count even when FillTechniques refused the program; a refusal shows only
// as a print and null slots.
int32_t RenderMethod::Bind(RenderMethod* method, DynamicLoader* loader) {
  // Entered with 0 bytes before anything is made, so that Unbind will clean up even if the program
  // is refused. A method already bound is unbound first, else its old table and buffers would be
  // lost.
  if (!BoundMethods().emplace(method, 0).second) {
    Unbind(method);
    BoundMethods().emplace(method, 0);
  }
  if (loader) {
    // A module's record holds none of what binding makes.
    method->techniqueTable.word = method->effectObject.word = method->next.word = method->parent.word = 0;
    method->copy = 0;
  }
  method->module.Set(loader);
  RenderMethod* from = method->parent.get();
  const char* name = method->name.get() ? method->name.get() : "";
  if (from && !method->noStreams) {
    // An effect made here for an unbound parent is stored in the parent, which owns it; the copy
    // only borrows it.
    if (!from->effectObject) {
      const uint32_t* description = from->effectDescription.get();
      from->effectObject.Set(new ETTObject(description, WordsAt(from->module.get(), description)));
    }
    method->effectObject.Set(from->effectObject.get());
  } else if (!method->effectObject) {
    const uint32_t* description = method->effectDescription.get();
    if (!description) Print(0, "QXGL::RenderMethod::Bind - '%s' has no effect description\n", name);
    method->effectObject.Set(new ETTObject(description, WordsAt(loader, description)));
  }
  FillTechniques(method, loader);
  return method->SlotCount();
}

// Static streams are skipped under noStreams, since FillTechniques made none; dynamic buffers come
// from runs and are released either way. The QXGL:: prefix is needed because this member hides the
// free function of the same name.
void RenderMethod::ReleaseStreams(RenderMethod* method) {
  const int32_t slots = method->SlotCount();
  for (int32_t slot = 0; slot < slots; ++slot) {
    uint32_t* technique = method->TechniqueProgram(slot);
    if (!technique) continue;
    if (!method->noStreams) QXGL::ReleaseStreams(technique);
    ReleaseDynamicBuffers(technique);
  }
}

void RenderMethod::Unbind(RenderMethod* method) {
  // The registry decides: a second Unbind, or one for a record that was never bound, returns
  // before touching its words.
  if (!BoundMethods().erase(method)) return;
  // Goes first, as it reaches the programs through the table freed below.
  ReleaseStreams(method);
  method->streamBlock.Clear();
  if (!method->parent && method->effectObject) delete method->effectObject.get();
  method->effectObject.Clear();
  if (Word32<uint32_t>* table = method->techniqueTable.get()) {
    const int32_t slots = method->SlotCount();
    for (int32_t slot = 0; slot < slots; ++slot) table[slot].Clear();
    uint32_t* block = reinterpret_cast<uint32_t*>(table) - 1;
    Free(block, block[0]);
  }
  method->techniqueTable.Clear();
  ForgetRunState();
}

// Names and module are taken over before FillTechniques, which counts the names within that module
// to check argument indexes. If the parent's program is refused or memory runs out, the copy has
// no program and its slots stay empty.
void RenderMethod::CopyFromParent() {
  RenderMethod* from = parent.get();
  if (!from) return;
  effectDescription.Set(from->effectDescription.get());
  noStreams = from->noStreams;
  parameterNames.Set(from->parameterNames.get());
  effectObject.Set(from->effectObject.get());
  selector = from->selector;
  module.Set(from->module.get());
  const uint32_t* source = from->program.get();
  PCode::ProgramShape shape;
  const int32_t arguments = CountNames(from, from->module.get());
  const char* methodName = name.get() ? name.get() : "";
  if (source && arguments >= 0 &&
      PCode::CheckProgram(source, WordsAt(from->module.get(), source), arguments, methodName, &shape)) {
    // One extra word in front holds the size without itself: 25 program words take 104 bytes and
    // store 100, from which SizedWords gets 25 again.
    auto* block = static_cast<uint32_t*>(Alloc(size_t{shape.words} * 4 + 4, kCopyTag));
    if (block) {
      block[0] = shape.words * 4;
      std::memcpy(block + 1, source, size_t{shape.words} * 4);
      program.Set(block + 1);
      // The parent's buffers stay the parent's: the copy makes its own.
      ClearProgramBufferWords(block + 1, shape.techniques);
    }
  }
  // Has to name the copy's own program, or FillTechniques would drop it and prepare no static
  // streams.
  if (from->streamBlock && from->streamBlock.get() == from->program.get()) streamBlock.Set(program.get());
  // Without this entry Unbind would ignore the copy if FillTechniques refused it early.
  BoundMethods().emplace(this, 0);
  FillTechniques(this, nullptr);
}

// Needs a program. Unbind comes before the free because it walks the techniques inside the block;
// the added 4 is the size word, which block[0] leaves out.
void RenderMethod::ReleaseCopy() {
  Unbind(this);
  uint32_t* block = program.get() - 1;
  program.Clear();
  Free(block, size_t{block[0]} + 4);
}

}  // namespace QXGL

namespace Constructors {

// A refused record never enters the registry, so a later RenderMethodRelease leaves it alone. The
// size is tested only when there is a module to measure it against.
void RenderMethodConstructor(void* object, DynamicLoader* loader, const char* symbolName) {
  if (reinterpret_cast<uintptr_t>(object) % alignof(QXGL::RenderMethod) != 0) {
    QXGL::Print(0, "Constructors::RenderMethodConstructor() -- ERROR: the record of '%s' is not word-aligned\n",
                symbolName ? symbolName : "");
    return;
  }
  if (loader && loader->BytesAt(object) < sizeof(QXGL::RenderMethod)) {
    QXGL::Print(0, "Constructors::RenderMethodConstructor() -- ERROR: the record of '%s' is cut short\n",
                symbolName ? symbolName : "");
    return;
  }
  QXGL::RenderMethod::Bind(static_cast<QXGL::RenderMethod*>(object), loader);
}

void RenderMethodRelease(void* object) { QXGL::RenderMethod::Unbind(static_cast<QXGL::RenderMethod*>(object)); }

}  // namespace Constructors

namespace QXGL {

// Pairs Bind and Unbind for module records under one name, by which UnregisterType takes them out
// again.
void RenderMethod::RegisterType() {
  RegisterRuntimeType(ModuleObjectTypeTable(), kTypeName, &Constructors::RenderMethodConstructor,
                      &Constructors::RenderMethodRelease, sizeof(RenderMethod));
}

void RenderMethod::UnregisterType() { UnregisterRuntimeType(ModuleObjectTypeTable(), kTypeName); }

}  // namespace QXGL
