// The pointer object ("swig_runtime_data5.SwigPyObject"): the value of every
// proxy's `this`. It carries a native address, the type record of that
// address and whether Python owns the native object; when an owning pointer
// object dies, the native object is destroyed through the destroy function
// registered with the record's proxy class.
//
// Peers of the same runtime version read these fields directly, so the
// layout up to `weak_references` is fixed; `capsule_hold` is ours alone
// (peers never allocate our type).
#pragma once

#include <Python.h>

#include "runtime/type_records.h"  // TypeRecord

namespace Quorvelan {
namespace runtime {

struct PointerObject {
  PyObject_HEAD
  void* address;
  TypeRecord* record;
  int owns;
  PyObject* next;             // next pointer object of the chain, or null
  PyObject* dict;             // instance dictionary, made on first use
  PyObject* weak_references;
  PyObject* capsule_hold;     // the published capsule, held while made owning
};

// A pointer object of runtime version 5, made by this module or any peer.
bool is_pointer_object(PyObject* object);
// A pointer object of any runtime version (its type is named "SwigPyObject",
// qualified or not); only its address field is common to all versions.
bool is_any_runtime_pointer_object(PyObject* object);

// The object as a runtime-5 pointer object, or null.
PointerObject* as_pointer_object(PyObject* object);

// Address of a runtime-5 pointer object (null for anything else), and its
// replacement (detaching a view, or after the native object was destroyed).
void* pointer_address(PyObject* pointer_object);
void set_pointer_address(PyObject* pointer_object, void* address);

// The pointer object a Python object carries: the object itself, else its
// attribute "this", followed while the value found is not a pointer object.
// New reference; null when there is none (no Python error is left).
PyObject* find_pointer_object(PyObject* object);

// A new bare pointer object (new reference; null with a Python error set).
// An owning one keeps the published capsule alive while it exists.
PyObject* new_pointer_object(void* address, TypeRecord* record, bool owning);

// The address field of a pointer object of any runtime version: the first
// field after the object header in every version.
inline void* any_runtime_address(PyObject* pointer_object) {
  return reinterpret_cast<PointerObject*>(pointer_object)->address;
}
inline void set_any_runtime_address(PyObject* pointer_object, void* address) {
  reinterpret_cast<PointerObject*>(pointer_object)->address = address;
}

// Links `other` into the chain right after `self` (the `append` method and
// the attach function): TypeError "Attempt to append a non SwigPyObject" for
// anything but a pointer object. Returns 0, or -1 with a Python error.
int append_pointer_object(PointerObject* self, PyObject* other);

// Whether a destructor entry may destroy the native object through `p`: it
// owns it, or it is the fresh pointer object an owning one's destroy
// function was called with.
bool may_destroy_through(const PointerObject* p);

// How to destroy the native object of an owning pointer object whose record
// has no destroy function: set for the module's own opaque results that no
// class is ever registered for (a wrapped exception copy), so that releasing
// them frees them instead of leaking with a notice.
using NativeDeleter = void (*)(void* address);
void set_native_deleter(TypeRecord* record, NativeDeleter deleter);

// The pointer-object type of this module (created by start-up).
PyTypeObject* pointer_object_type();

}  // namespace runtime
}  // namespace Quorvelan
