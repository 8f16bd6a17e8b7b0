// The two routes of the toolkit's objects (shared type table, instance test
// with the `this` address) and the grid hand-over.
#include "interop/interop.h"

#include <memory>  // std::unique_ptr

#include "bind/errors.h"           // raise, throw_python_error
#include "runtime/runtime.h"       // convert_pointer, pointer objects
#include "runtime/type_records.h"  // Rec

namespace Quorvelan {
namespace interop {
namespace {

using runtime::Rec;

struct ClassLookup {
  const char* module;
  const char* name;
  PyObject* cached;  // held for the life of the process once found
};

ClassLookup& lookup(ToolkitClass cls) {
  static ClassLookup lookups[] = {
      {"openeye.oechem", "OEMolBase", nullptr},
      {"openeye.oegrid", "OEScalarGrid", nullptr},
      {"openeye.oechem", "OEAtomBase", nullptr},
      {"openeye.oechem", "OEUnaryAtomPred", nullptr},
  };
  return lookups[static_cast<int>(cls)];
}

// The class, or null with the lookup's error pending.
PyObject* toolkit_class(ToolkitClass cls) {
  ClassLookup& l = lookup(cls);
  if (!l.cached) {
    PyObject* module = PyImport_ImportModule(l.module);
    if (!module)
      return nullptr;
    l.cached = PyObject_GetAttrString(module, l.name);
    Py_DECREF(module);
  }
  return l.cached;
}

// The native address the instance route may take from the object's `this`:
// only a pointer object of another runtime version, whose address field is
// the first after its header. A runtime-5 pointer object there is the
// pointer route's to judge, and it did not match.
bool this_address(PyObject* object, void** address) {
  PyObject* value = PyObject_GetAttr(object, runtime::this_key());
  if (!value) {
    PyErr_Clear();
    return false;
  }
  bool usable = runtime::is_any_runtime_pointer_object(value) && !runtime::is_pointer_object(value);
  if (usable)
    *address = runtime::any_runtime_address(value);
  Py_DECREF(value);
  return usable && *address;
}

// A required molecule, grid or atom.
void* required(PyObject* o, Rec rec, ToolkitClass cls, const char* wrong_kind) {
  if (o == Py_None)
    bind::raise(PyExc_TypeError, "Null reference.");
  void* address = nullptr;
  if (runtime::convert_pointer(o, runtime::record(rec), &address)) {
    if (!address)
      bind::raise(PyExc_TypeError, "Null reference.");
    return address;
  }
  if (is_instance(cls, o) && this_address(o, &address))
    return address;
  bind::raise(PyExc_TypeError, wrong_kind);
}

// The dispatcher's test of a required molecule or grid (`this` not read).
bool accepts(PyObject* o, Rec rec, ToolkitClass cls) {
  if (o == Py_None)
    return false;
  void* address = nullptr;
  return runtime::convert_pointer(o, runtime::record(rec), &address) || is_instance(cls, o);
}

}  // namespace

bool is_instance(ToolkitClass cls, PyObject* object) {
  PyObject* c = toolkit_class(cls);
  if (!c)
    return false;
  int result = PyObject_IsInstance(object, c);
  if (result < 0)
    PyErr_Clear();
  return result == 1;
}

bool MoleculeParam::check(PyObject* o) const { return accepts(o, Rec::OEMolBase, ToolkitClass::MolBase); }

OEChem::OEMolBase& MoleculeParam::convert(PyObject* o, const bind::Site&) const {
  return *static_cast<OEChem::OEMolBase*>(
      required(o, Rec::OEMolBase, ToolkitClass::MolBase, "Expected OEMolBase-derived object."));
}

bool GridParam::check(PyObject* o) const { return accepts(o, Rec::OEScalarGrid, ToolkitClass::ScalarGrid); }

OESystem::OEScalarGrid& GridParam::convert(PyObject* o, const bind::Site&) const {
  return *static_cast<OESystem::OEScalarGrid*>(
      required(o, Rec::OEScalarGrid, ToolkitClass::ScalarGrid, "Expected OEScalarGrid-derived object."));
}

bool OptionalGridParam::check(PyObject* o) const {
  void* address = nullptr;
  return o == Py_None || runtime::convert_pointer(o, runtime::record(Rec::OEScalarGrid), &address) ||
         is_instance(ToolkitClass::ScalarGrid, o);
}

const OESystem::OEScalarGrid* OptionalGridParam::convert(PyObject* o, const bind::Site&) const {
  void* address = nullptr;
  if (runtime::convert_pointer(o, runtime::record(Rec::OEScalarGrid), &address))
    return static_cast<const OESystem::OEScalarGrid*>(address);  // None, or a null address: absent
  if (is_instance(ToolkitClass::ScalarGrid, o) && this_address(o, &address))
    return static_cast<const OESystem::OEScalarGrid*>(address);
  bind::raise(PyExc_TypeError, "Expected OEScalarGrid or None.");
}

bool AtomParam::check(PyObject* o) const { return accepts(o, Rec::OEAtomBase, ToolkitClass::AtomBase); }

const OEChem::OEAtomBase& AtomParam::convert(PyObject* o, const bind::Site&) const {
  return *static_cast<const OEChem::OEAtomBase*>(
      required(o, Rec::OEAtomBase, ToolkitClass::AtomBase, "Expected OEAtomBase-derived object."));
}

// Only the toolkit's predicates reach the core as a mask: through the
// shared table, or as instances of its OEUnaryAtomPred class.
const AtomPredicate* MaskParam::convert(PyObject* o, const bind::Site&) const {
  void* address = nullptr;
  if (runtime::convert_pointer(o, runtime::record(Rec::OEUnaryAtomPred), &address))
    return static_cast<const AtomPredicate*>(address);  // None, or a null address: no mask
  if (is_instance(ToolkitClass::UnaryAtomPred, o) && this_address(o, &address))
    return static_cast<const AtomPredicate*>(address);
  bind::raise(PyExc_TypeError, "Expected OEUnaryAtomPred or None for mask parameter.");
}

PyObject* hand_over_grid(OESystem::OEScalarGrid* grid) {
  std::unique_ptr<OESystem::OEScalarGrid> owned(grid);
  if (!grid)
    Py_RETURN_NONE;
  PyObject* module = PyImport_ImportModule("openeye.oegrid");
  if (!module)
    bind::throw_python_error();
  PyObject* cls = PyObject_GetAttrString(module, "OEScalarGrid");  // not the cached class
  Py_DECREF(module);
  if (!cls)
    bind::throw_python_error();
  PyObject* result = PyObject_CallObject(cls, nullptr);
  Py_DECREF(cls);
  if (!result)
    bind::throw_python_error();
  // The fresh object's pointer object must be one we may write: runtime 5
  // through the grid record itself, or a pointer object of another version.
  void* placeholder = nullptr;
  runtime::PointerObject* matched = nullptr;
  PyObject* value = nullptr;
  if (runtime::convert_pointer(result, runtime::record(Rec::OEScalarGrid), &placeholder, &matched) && matched &&
      matched->address == placeholder) {
    Py_INCREF(reinterpret_cast<PyObject*>(matched));
    value = reinterpret_cast<PyObject*>(matched);
  } else {
    value = PyObject_GetAttr(result, runtime::this_key());
    if (!value)
      PyErr_Clear();
    else if (!runtime::is_any_runtime_pointer_object(value) || runtime::is_pointer_object(value))
      Py_CLEAR(value);
  }
  if (!value) {
    Py_DECREF(result);
    bind::raise(PyExc_TypeError, "Expected OEScalarGrid-derived object.");
  }
  delete static_cast<OESystem::OEScalarGrid*>(runtime::any_runtime_address(value));
  runtime::set_any_runtime_address(value, owned.release());
  Py_DECREF(value);
  return result;
}

}  // namespace interop
}  // namespace Quorvelan
