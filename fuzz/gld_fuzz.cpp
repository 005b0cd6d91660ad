// Geometry images: the reader must refuse or read any bytes without reading
// or writing outside them, and the shapes it makes must survive a sweep
// through the geometric tests.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>

#include "geomlib/core/geomlib.h"
#include "geomlib/shapes/shapes.h"

namespace {

struct HeapAllocator : GEOMLIB::IAllocator {
  void* Allocate(std::size_t size, const char*) override { return ::operator new(size ? size : 1, std::nothrow); }
  void Free(void* block) override { ::operator delete(block); }
};

bool resolve(int kind, const char* name, int32_t* value, const GEOMLIB::CGeomMaterial**) {
  if (kind == 0) *value = static_cast<uint8_t>(name[0]) % 70 - 3;  // some bones outside the skeleton
  if (kind == 2) *value = static_cast<uint8_t>(name[0]);
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static HeapAllocator allocator;
  static bool started = false;
  if (!started) {
    GEOMLIB::GeomLib()->Init(&allocator, 200);
    started = true;
  }
  // The image in the game heap, below 2 GB, as the game loads it.
  uint8_t* image = static_cast<uint8_t*>(::operator new(size ? size : 1, std::nothrow));
  if (!image) return 0;  // the game heap is shared with the fuzzer's own corpus
  if (size) std::memcpy(image, data, size);
  GEOMLIB::CGeomShape* shape = GEOMLIB::GeomLib()->LoadImage(image, size, true, resolve);
  if (shape) {
    GEOMLIB::CGeomRay ray;
    ray.SetSegment({-50, 1, -40, 1}, {1, 0.02f, 0.8f, 0}, 3.0f, 200.0f);
    ray.Transform(g_IdentityMatrix4, true);
    GEOMLIB::CContactList list;
    GEOMLIB::CGeomShape::Intersect(&ray, shape, &list);
    GEOMLIB::CGeomShape::Intersect(shape, &ray, &list);
    GEOMLIB::GeomLib()->ResetContacts();
    if (GEOMLIB::CGeomShape* clone = shape->Clone({1.5f, 0.5f, 1.0f})) GEOMLIB::DestroyShape(clone);
    GEOMLIB::DestroyShape(shape);
  }
  ::operator delete(image);
  return 0;
}
