// Plain conversions and the string and wrapped-object parameters.
#include "bind/convert.h"

#include <cstring>  // std::strlen

namespace Quorvelan {
namespace bind {

Status as_double(PyObject* o, double* out) {
  if (PyFloat_Check(o)) {
    if (out)
      *out = PyFloat_AsDouble(o);
    return Status::Ok;
  }
  if (PyLong_Check(o)) {
    double v = PyLong_AsDouble(o);
    // A result of -1.0 is ambiguous, so only a pending error marks a failed conversion.
    if (v == -1.0 && PyErr_Occurred()) {
      PyErr_Clear();  // too large for a double: a type mismatch
      return Status::TypeMismatch;
    }
    if (out)
      *out = v;
    return Status::Ok;
  }
  return Status::TypeMismatch;
}

Status as_bool(PyObject* o, bool* out) {
  // This tests identity with the two singletons, so the int 1 or any other truthy object is a
  // mismatch.
  if (o != Py_True && o != Py_False)
    return Status::TypeMismatch;
  if (out)
    *out = o == Py_True;
  return Status::Ok;
}

Status as_long_long(PyObject* o, long long lo, long long hi, long long* out) {
  if (!PyLong_Check(o))
    return Status::TypeMismatch;
  long long v = PyLong_AsLongLong(o);
  // Unlike as_double, an int that does not fit a long long is reported as Overflow, so it raises
  // OverflowError rather than TypeError.
  if (v == -1 && PyErr_Occurred()) {
    PyErr_Clear();
    return Status::Overflow;
  }
  // For int8_t, lo is -128 and hi is 127, so 200 fits a long long but still returns Overflow.
  if (v < lo || v > hi)
    return Status::Overflow;
  if (out)
    *out = v;
  return Status::Ok;
}

Status as_unsigned_long_long(PyObject* o, unsigned long long hi, unsigned long long* out) {
  if (!PyLong_Check(o))
    return Status::TypeMismatch;
  unsigned long long v = PyLong_AsUnsignedLongLong(o);
  // A value equal to the largest unsigned long long with no error pending is a real value and
  // passes on to the range test.
  if (v == static_cast<unsigned long long>(-1) && PyErr_Occurred()) {
    PyErr_Clear();  // negative, or beyond 64 bits
    return Status::Overflow;
  }
  // For uint8_t, hi is 255, so 300 returns Overflow while -1 has already failed above.
  if (v > hi)
    return Status::Overflow;
  if (out)
    *out = v;
  return Status::Ok;
}

void fail_status(Status status, const Site& site, const char* type_text) {
  fail_argument(site, type_text, status == Status::Overflow ? PyExc_OverflowError : PyExc_TypeError);
}

namespace {

// The string a non-str object stands for: a character pointer (copied), or
// a standard string of another module (used in place). False when the object
// is neither; `*is_null` for None.
bool foreign_string(PyObject* o, StringArg* out, bool* is_null) {
  *is_null = false;
  // None is accepted here, so a check passes, and convert decides how to refuse it.
  if (o == Py_None) {
    *is_null = true;
    return true;
  }
  void* address = nullptr;
  // The characters are copied into an owned string, so the result does not depend on the pointer
  // object's lifetime.
  if (runtime::convert_pointer(o, runtime::record(runtime::Rec::Char), &address)) {
    if (!address)
      *is_null = true;
    else if (out)
      *out = StringArg(std::string(static_cast<const char*>(address)));
    return true;
  }
  // The lookup can return null, and then only str, None and character pointers are accepted.
  if (runtime::TypeRecord* std_string = runtime::query_type("std::string *")) {
    if (runtime::convert_pointer(o, std_string, &address)) {
      if (!address)
        *is_null = true;
      else if (out)
        *out = StringArg(static_cast<const std::string*>(address));
      return true;
    }
  }
  return false;
}

// A str as UTF-8 (strict); false, with no error left, when it cannot be encoded.
bool utf8_of(PyObject* o, std::string* out) {
  // In strict mode a str holding lone surrogates fails to encode here; the error is cleared.
  PyObject* bytes = PyUnicode_AsUTF8String(o);
  if (!bytes) {
    PyErr_Clear();
    return false;
  }
  if (out) {
    char* data = nullptr;
    Py_ssize_t size = 0;
    // With a null out, the call is only a check and copies nothing.
    PyBytes_AsStringAndSize(bytes, &data, &size);
    out->assign(data, static_cast<size_t>(size));
  }
  Py_DECREF(bytes);
  return true;
}

}  // namespace

bool String::check(PyObject* o) const {
  if (PyUnicode_Check(o))
    return utf8_of(o, nullptr);
  bool is_null = false;
  return foreign_string(o, nullptr, &is_null);
}

StringArg String::convert(PyObject* o, const Site& site) const {
  if (PyUnicode_Check(o)) {
    std::string s;
    if (!utf8_of(o, &s))
      fail_argument(site, text);
    return StringArg(std::move(s));
  }
  StringArg result;
  bool is_null = false;
  if (!foreign_string(o, &result, &is_null))
    fail_argument(site, text);
  // A null arises from None or from a null character or string pointer.
  if (is_null) {
    // By reference, a null is reported as a null reference; by value, it is reported as an
    // ordinary argument failure.
    if (by_reference)
      fail_null_reference(site, text);
    fail_argument(site, text);
  }
  return result;
}

void* pointer_or_fail(PyObject* o, runtime::Rec rec, const Site& site, const char* text) {
  void* address = nullptr;
  // A null address is returned as it is, so callers that need an object must test for it
  // themselves.
  if (!runtime::convert_pointer(o, runtime::record(rec), &address))
    fail_argument(site, text);
  return address;
}

}  // namespace bind
}  // namespace Quorvelan
