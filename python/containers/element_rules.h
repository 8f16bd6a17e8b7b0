// Elements crossing the boundary one at a time: how a Python object becomes
// an element of a container (an unsigned int, a double, a copy of a wrapped
// Residue, SymOp or ScatteringFactorEntry, a key-value pair) and how an
// element becomes a Python object. The container conversions, the container
// classes and the iterators all go through these rules.
//
// Conversions from Python return the status codes the wrappers test: kOk
// (an existing object, or a plain value written), kNewObject (a new pair the
// caller owns), or a negative failure. With a null destination they only
// check, and make nothing.
#pragma once

#include <Python.h>

#include <utility>  // std::pair

#include "bind/bind.h"              // Status, as_double, as_integer, owned
#include "quorvelan/residue.h"      // Residue
#include "quorvelan/scattering.h"   // ScatteringFactorEntry
#include "quorvelan/symop.h"        // SymOp
#include "runtime/type_records.h"   // TypeRecord

namespace Quorvelan {
namespace containers {

inline constexpr int kOk = 0;
inline constexpr int kNewObject = 0x200;
inline constexpr int kFail = static_cast<int>(bind::Status::Fail);
inline constexpr int kTypeMismatch = static_cast<int>(bind::Status::TypeMismatch);
inline constexpr int kOverflow = static_cast<int>(bind::Status::Overflow);

// Type records found by readable name in the shared table, once per process
// (null when no module of the table has one).
runtime::TypeRecord* residue_type_info();
runtime::TypeRecord* symop_type_info();
runtime::TypeRecord* scattering_factor_entry_type_info();
runtime::TypeRecord* uint_double_map_type_info();
runtime::TypeRecord* residue_double_map_type_info();

// Element rules. Element<T> offers
//   type_name                       the element's name in fill errors
//   int from_python(o, T* dest)     check (dest null) or convert
//   PyObject* to_python(const T&)   a new reference; throws bind::PythonError
template <class T>
struct Element;

template <>
struct Element<double> {
  static constexpr const char* type_name = "double";
  static int from_python(PyObject* o, double* dest) {
    return static_cast<int>(bind::as_double(o, dest));
  }
  static PyObject* to_python(double v) { return bind::to_python(v); }
};

template <>
struct Element<unsigned int> {
  static constexpr const char* type_name = "unsigned int";
  static int from_python(PyObject* o, unsigned int* dest) {
    return static_cast<int>(bind::as_integer<unsigned int>(o, dest));
  }
  static PyObject* to_python(unsigned int v) { return bind::to_python(v); }
};

// Wrapped objects of the module's classes, copied in and out: None passes a
// check (a null object) but is refused by the conversion.
template <class T, runtime::TypeRecord* (*Record)(), const char* const& Name, runtime::Rec R>
struct ClassElement {
  static constexpr const char* const& type_name = Name;
  static constexpr runtime::Rec rec = R;  // the module's record of the class
  static int pointer_from_python(PyObject* o, T** dest) {
    void* address = nullptr;
    runtime::TypeRecord* record = Record();
    if (!record || !runtime::convert_pointer(o, record, &address))
      return kFail;
    if (dest)
      *dest = static_cast<T*>(address);
    return kOk;
  }
  static int from_python(PyObject* o, T* dest) {
    T* found = nullptr;
    const int code = pointer_from_python(o, &found);
    if (code < 0 || !dest)
      return code;
    if (!found)
      return kFail;
    *dest = *found;
    return kOk;
  }
  static PyObject* to_python(const T& value) { return bind::owned(new T(value), Record()); }
};

inline constexpr const char* kResidueName = "Quorvelan::Residue";
inline constexpr const char* kSymOpName = "Quorvelan::SymOp";
inline constexpr const char* kScatteringFactorEntryName = "Quorvelan::ScatteringFactorEntry";

template <>
struct Element<Residue> : ClassElement<Residue, residue_type_info, kResidueName, runtime::Rec::Residue> {};
template <>
struct Element<SymOp> : ClassElement<SymOp, symop_type_info, kSymOpName, runtime::Rec::SymOp> {};
template <>
struct Element<ScatteringFactorEntry>
    : ClassElement<ScatteringFactorEntry, scattering_factor_entry_type_info, kScatteringFactorEntryName,
                   runtime::Rec::ScatteringFactorEntry> {};

// A map entry: a new 2-tuple (key, value).
template <class K>
PyObject* entry_to_python(const K& key, double value) {
  PyObject* k = Element<K>::to_python(key);
  PyObject* v = PyFloat_FromDouble(value);
  PyObject* pair = v ? PyTuple_New(2) : nullptr;
  if (!pair) {
    Py_DECREF(k);
    Py_XDECREF(v);
    bind::throw_python_error();
  }
  PyTuple_SetItem(pair, 0, k);
  PyTuple_SetItem(pair, 1, v);
  return pair;
}

// Pairs (key, value) of the two maps, from a key object and a value object,
// or from one object: a 2-tuple or another sequence of length 2.
template <class K>
int pair_from_objects(PyObject* key, PyObject* value, std::pair<K, double>** dest) {
  if (!dest) {
    const int code = Element<K>::from_python(key, nullptr);
    if (code < 0)
      return code;
    return Element<double>::from_python(value, nullptr) < 0 ? kTypeMismatch : kOk;
  }
  auto* pair = new std::pair<K, double>(K(), 0.0);
  const int code = Element<K>::from_python(key, &pair->first);
  if (code < 0) {
    delete pair;
    return code;
  }
  if (Element<double>::from_python(value, &pair->second) < 0) {
    delete pair;
    return kTypeMismatch;
  }
  *dest = pair;
  return kNewObject;
}

// A wrapped pair is never met: the module registers no pair type, so only
// tuples and sequences of length 2 convert.
template <class K>
int pair_from_python(PyObject* o, std::pair<K, double>** dest) {
  if (PyTuple_Check(o)) {
    if (PyTuple_Size(o) != 2)
      return kFail;
    return pair_from_objects<K>(PyTuple_GetItem(o, 0), PyTuple_GetItem(o, 1), dest);
  }
  if (!PySequence_Check(o))
    return kFail;
  const Py_ssize_t size = PySequence_Size(o);
  PyObject* key = size == 2 ? PySequence_GetItem(o, 0) : nullptr;
  PyObject* value = key ? PySequence_GetItem(o, 1) : nullptr;
  const int code = value ? pair_from_objects<K>(key, value, dest) : kFail;
  Py_XDECREF(key);
  Py_XDECREF(value);
  if (code < 0 && !dest)
    PyErr_Clear();  // a check leaves nothing behind
  return code;
}

// The named members of the family.
int residue_pointer_from_python(PyObject* o, Residue** dest);
int symop_pointer_from_python(PyObject* o, SymOp** dest);
int scattering_factor_entry_pointer_from_python(PyObject* o, ScatteringFactorEntry** dest);
int residue_from_python(PyObject* o, Residue* dest);
int uint_double_pair_from_python(PyObject* o, std::pair<unsigned int, double>** dest);
int residue_double_pair_from_python(PyObject* o, std::pair<Residue, double>** dest);
int uint_double_pair_from_objects(PyObject* key, PyObject* value, std::pair<unsigned int, double>** dest);
int residue_double_pair_from_objects(PyObject* key, PyObject* value, std::pair<Residue, double>** dest);
PyObject* residue_to_python(const Residue& value);
PyObject* symop_to_python(const SymOp& value);
PyObject* scattering_factor_entry_to_python(const ScatteringFactorEntry& value);

}  // namespace containers
}  // namespace Quorvelan
