// Least collision library: the contact pool's size and its resets; no shape
// is tested and no contact made yet.
#include "geomlib/geomlib.h"

namespace GEOMLIB {

void CGeomLib::Init(int pool) {
  contactPool = pool > 0 ? pool : 0;
  contactCount = 0;
  initialised = true;
}

void CGeomLib::ResetContacts() {
  contactCount = 0;
  ++resets;
}

CGeomLib* GeomLib() {
  static CGeomLib library;
  return &library;
}

}  // namespace GEOMLIB
