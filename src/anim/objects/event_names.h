#pragma once
// The registry of animation event names: the module loader meets each
// "event." symbol of an animation module and the game registers the name
// here, getting a small id (in order of registration) that becomes the
// symbol's value, so that event keys carry ids. The mapping stays sorted by
// name for the search; names[id] gives the name back.
//
// The table grows (by its growth step) when it is one entry short of full.
// Memory comes from the graphics library's hooks: the name copies tagged
// "eventName", the arrays "eventMapping" and "eventNames".

#include <cstdint>

namespace QXGLAnim {

class EventNameTable {
 public:
  struct Mapping {
    char* name;
    int32_t id;
  };

  EventNameTable(int32_t capacity, int32_t growth);
  virtual ~EventNameTable() { Destroy(); }
  EventNameTable(const EventNameTable&) = delete;
  EventNameTable& operator=(const EventNameTable&) = delete;

  // True and the id for a name that starts with "event." (the text after the
  // prefix is registered once); false for a null or any other name, id untouched.
  bool Register(const char* name, int32_t* id);
  // The id of a name without its prefix, or -1; position receives the index
  // at which the name stands or would be inserted.
  int32_t Find(const char* name, int32_t* position) const;
  // Frees every name copy and both arrays; the table is then empty.
  void Destroy();

  int32_t Count() const { return count; }
  // The name of an id, null outside.
  const char* Name(int32_t id) const { return id >= 0 && id < count ? names[id] : nullptr; }
  const Mapping* Mappings() const { return mapping; }

 private:
  bool Grow();

  uint16_t count = 0;
  Mapping* mapping = nullptr;
  char** names = nullptr;
  int32_t capacity;
  int32_t growth;
};

}  // namespace QXGLAnim
