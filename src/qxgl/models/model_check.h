#pragma once
// The one check of a model record against its module, run by the "Model"
// constructor before anything of the record is used.

class DynamicLoader;

namespace QXGL {

class Model;

// True when every address the record holds lies inside the module (the
// parameter table, part names and records, the geoprim table with each
// geoprim and its arguments, the texture table with its groups, the
// assignment list, the children), every geoprim names a bound render method
// the module defines or imports, every assignment writes the module or a published
// library variable, and the chains neither loop nor nest deeper than 32.
// False with a debug print naming what was wrong.
bool CheckModelRecord(const Model& model, const DynamicLoader& module);

}  // namespace QXGL
