// The toolkit's own Python objects as arguments and results: molecules,
// grids, atoms and atom masks come in through the shared type table when the
// toolkit's extension speaks the same runtime version, else by an instance
// test against the toolkit's Python class and the native address in the
// object's `this`; new grids go out inside a fresh toolkit grid object.
#pragma once

#include <Python.h>

#include "bind/messages.h"  // Site
#include "oechem.h"         // OEChem::OEMolBase, OEChem::OEAtomBase
#include "oesystem.h"       // OESystem::OEScalarGrid, OESystem::OEUnaryPredicate

namespace Quorvelan {
namespace interop {

using AtomPredicate = OESystem::OEUnaryPredicate<OEChem::OEAtomBase>;

// The toolkit classes found lazily in openeye.oechem and openeye.oegrid,
// cached after the first successful lookup; a failed lookup is retried at
// the next test.
enum class ToolkitClass { MolBase, ScalarGrid, AtomBase, UnaryAtomPred };

// Instance test: false when the class cannot be found (the lookup's error
// stays pending) or the object is not an instance of it.
bool is_instance(ToolkitClass cls, PyObject* object);

// Descriptors (bind/convert.h) of the toolkit parameters. Their failures are
// TypeErrors with the texts of the toolkit routes ("Null reference.",
// "Expected OEMolBase-derived object.", ...), whatever the position.
struct MoleculeParam {
  using Result = OEChem::OEMolBase&;
  const char* text;
  bool check(PyObject* o) const;
  Result convert(PyObject* o, const bind::Site& site) const;
};
struct GridParam {
  using Result = OESystem::OEScalarGrid&;
  const char* text;
  bool check(PyObject* o) const;
  Result convert(PyObject* o, const bind::Site& site) const;
};
struct OptionalGridParam {  // null when absent
  using Result = const OESystem::OEScalarGrid*;
  const char* text;
  bool check(PyObject* o) const;
  Result convert(PyObject* o, const bind::Site& site) const;
};
struct AtomParam {
  using Result = const OEChem::OEAtomBase&;
  const char* text;
  bool check(PyObject* o) const;
  Result convert(PyObject* o, const bind::Site& site) const;
};
struct MaskParam {  // null for no mask; never tested by a dispatcher
  using Result = const AtomPredicate*;
  const char* text;
  bool check(PyObject*) const { return true; }
  Result convert(PyObject* o, const bind::Site& site) const;
};

inline constexpr MoleculeParam Molecule{"OEChem::OEMolBase &"};
inline constexpr GridParam Grid{"OESystem::OEScalarGrid const &"};
inline constexpr OptionalGridParam OptionalGrid{"OESystem::OEScalarGrid const *"};
inline constexpr AtomParam Atom{"OEChem::OEAtomBase const &"};
inline constexpr MaskParam Mask{"OESystem::OEUnaryPredicate< OEChem::OEAtomBase > const *"};

// Hands a new grid (owned by the caller; may be null) over to a new
// openeye.oegrid.OEScalarGrid object, which owns it from then on. None for
// null. Throws bind::PythonError on failure, the grid destroyed.
PyObject* hand_over_grid(OESystem::OEScalarGrid* grid);

}  // namespace interop
}  // namespace Quorvelan
