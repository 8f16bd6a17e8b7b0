// Results of wrappers: plain values, tuples, and the kinds of wrapped native
// objects (owned result, constructor result, view that keeps its parent or
// container alive, plain view of constant storage).
#pragma once

#include <Python.h>

#include <cstddef>      // size_t
#include <memory>       // std::unique_ptr
#include <string>       // std::string
#include <type_traits>  // result dispatch

#include "bind/errors.h"           // throw_python_error
#include "runtime/runtime.h"       // make_result
#include "runtime/type_records.h"  // Rec, record()

namespace Quorvelan {
namespace bind {

// Plain values -> new Python objects (throw PythonError on failure).
PyObject* checked(PyObject* result);  // null -> throw
inline PyObject* to_python(PyObject* already_made) { return checked(already_made); }
inline PyObject* to_python(bool v) { return checked(PyBool_FromLong(v)); }
inline PyObject* to_python(double v) { return checked(PyFloat_FromDouble(v)); }
PyObject* to_python(const std::string& s);  // UTF-8 with "surrogateescape"
template <class T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>, int> = 0>
PyObject* to_python(T v) {
  if constexpr (std::is_signed_v<T>)
    return checked(PyLong_FromLongLong(static_cast<long long>(v)));
  else
    return checked(PyLong_FromUnsignedLongLong(static_cast<unsigned long long>(v)));
}
template <class E, std::enable_if_t<std::is_enum_v<E>, int> = 0>
PyObject* to_python(E v) {
  return to_python(static_cast<std::underlying_type_t<E>>(v));
}
inline PyObject* none() { Py_RETURN_NONE; }

// A new tuple of the elements of `seq`, each converted by `element` (which
// returns a new reference or throws); OverflowError "sequence size not valid
// in python" for more elements than a tuple can index.
template <class Seq, class F>
PyObject* tuple_of(const Seq& seq, F element) {
  if (seq.size() > static_cast<size_t>(PY_SSIZE_T_MAX))
    raise(PyExc_OverflowError, "sequence size not valid in python");
  PyObject* tuple = checked(PyTuple_New(static_cast<Py_ssize_t>(seq.size())));
  Py_ssize_t i = 0;
  try {
    for (const auto& item : seq)
      PyTuple_SetItem(tuple, i++, element(item));
  } catch (...) {
    Py_DECREF(tuple);
    throw;
  }
  return tuple;
}
template <class Seq>
PyObject* tuple_of(const Seq& seq) {
  return tuple_of(seq, [](const auto& item) { return to_python(item); });
}

// An owned result: `p` (made for the caller) wrapped with the owning flag;
// destroyed when its Python object dies, through the destroy function
// registered with the record's class. Null gives None. If the pointer object
// cannot be made, `p` is deleted here; once it exists, it owns `p`.
template <class T>
PyObject* owned(T* p, runtime::TypeRecord* record, bool bare = false) {
  if (!p)
    return none();
  PyObject* pointer_object = runtime::new_pointer_object(p, record, true);
  if (!pointer_object) {
    delete p;
    throw_python_error();
  }
  return bare ? pointer_object : checked(runtime::as_proxy(pointer_object));
}
template <class T>
PyObject* owned(T* p, runtime::Rec rec) {
  return owned(p, runtime::record(rec));
}
template <class T>
PyObject* owned_copy(const T& value, runtime::Rec rec) {
  return owned(new T(value), runtime::record(rec));
}

// A constructor result: a bare owning pointer object, which the proxy's
// constructor attaches to its new instance.
template <class T>
PyObject* constructed(T* p, runtime::Rec rec) {
  return owned(p, runtime::record(rec), /*bare=*/true);
}

// A view: native storage owned by something else, wrapped without the
// owning flag. `keep_alive` (the parent object of a member, the container
// of an element) is stored as the view's attribute "__swig_container", so
// the storage lives at least as long as the view; null for storage that
// lives as long as the module (rows of the constant table).
PyObject* view(const void* address, runtime::TypeRecord* record, PyObject* keep_alive);
inline PyObject* view(const void* address, runtime::Rec rec, PyObject* keep_alive) {
  return view(address, runtime::record(rec), keep_alive);
}

// Detaches (nulls the address of) every view made with `pointer_object`'s
// Python object as keep-alive, and the views made from those: called when
// its native object is destroyed explicitly.
void detach_views(PyObject* pointer_object, int depth = 0);

}  // namespace bind
}  // namespace Quorvelan
