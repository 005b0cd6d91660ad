#pragma once
// The collision library: shapes, their contacts and the contact pool.

namespace GEOMLIB {

class CGeomLib {
 public:
  // Initialises the library with a pool of that many contacts.
  void Init(int contactPool);
  // Clears the collision contacts.
  void ResetContacts();

  bool IsInitialised() const { return initialised; }
  int ContactPool() const { return contactPool; }
  int ContactCount() const { return contactCount; }
  int ResetCount() const { return resets; }

 private:
  bool initialised = false;
  int contactPool = 0;
  int contactCount = 0;
  int resets = 0;
};

// The one collision-library object.
CGeomLib* GeomLib();

}  // namespace GEOMLIB
