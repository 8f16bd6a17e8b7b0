// The wrapper runtime as the rest of the module uses it: start-up (runtime
// module, types, publishing the type table), pointer conversion through the
// shared table, result objects, proxy-class registration and attach.
#pragma once

#include <Python.h>

#include "runtime/pointer_object.h"  // PointerObject and its functions
#include "runtime/type_records.h"    // TypeRecord, Rec, record()

namespace Quorvelan {
namespace runtime {

// Start-up steps of the exec slot before the constants: the runtime module
// "swig_runtime_data5", the key "this" and the type cache, the three runtime
// types, the type table published and merged into the ring, the key
// "__swig_container". Reports nothing: start-up always succeeds.
void start();

// Process-wide keys (valid after start()).
PyObject* this_key();
PyObject* container_key();

// Pointer conversion: finds the object's pointer object and walks its chain
// for `expected` or a record its equivalence list admits. None gives a null
// address. On a match, *address is the native address (passed through the
// entry's conversion) and *matched the pointer object that matched (null for
// None). Returns false for no match; never leaves a Python error.
bool convert_pointer(PyObject* object, TypeRecord* expected, void** address,
                     PointerObject** matched = nullptr);

// The Python result for a new pointer object (stolen): a raw instance of the
// record's registered proxy class (its initialiser not run) whose "this" is
// the pointer object, or the bare pointer object when no class is
// registered. Null with a Python error on failure; the pointer object is
// then released (an owning one destroys its native object on the way).
PyObject* as_proxy(PyObject* pointer_object);

// A result for a native address: None for null; otherwise a new pointer
// object (reported to the view observer when not owning), made a proxy
// unless `bare`. New reference, or null with a Python error set.
PyObject* make_result(void* address, TypeRecord* record, bool owning, bool bare = false);

// Called with the pointer object of every non-owning result (views), right
// after it is made; the containers use it to detach views whose storage
// moves. One observer; null removes it.
using ViewObserver = void (*)(PyObject* pointer_object);
void set_view_observer(ViewObserver observer);

// Registration of a proxy class for `record` (the one-object entry
// `UnitCell_swigregister`): `argument` is the class, or a 1-tuple holding it.
PyObject* register_class(PyObject* argument, TypeRecord* record);

// The attach entry shared by every class (`UnitCell_swiginit` and the like).
PyObject* attach(PyObject* module, PyObject* args);

}  // namespace runtime
}  // namespace Quorvelan
