// Slice requests from Python slice objects.
#include "containers/arguments.h"

#include <climits>  // LLONG_MAX, LLONG_MIN

namespace Quorvelan {
namespace containers {
namespace {

// A bound or step of a slice: None gives `fallback`; an int (or an object
// with __index__) its value, clamped to the 64-bit range.
std::int64_t slice_value(PyObject* value, std::int64_t fallback) {
  if (value == Py_None)
    return fallback;
  PyObject* number = PyNumber_Index(value);
  if (!number) {
    PyErr_Clear();
    bind::raise(PyExc_TypeError, "slice indices must be integers or None or have an __index__ method");
  }
  int overflow = 0;
  const long long v = PyLong_AsLongLongAndOverflow(number, &overflow);
  Py_DECREF(number);
  if (overflow)
    return overflow > 0 ? LLONG_MAX : LLONG_MIN;
  return v;
}

struct SliceParts {
  PyObject* start;
  PyObject* stop;
  PyObject* step;
  SliceParts(PyObject* slice)
      : start(PyObject_GetAttrString(slice, "start")),
        stop(PyObject_GetAttrString(slice, "stop")),
        step(PyObject_GetAttrString(slice, "step")) {
    if (!start || !stop || !step) {
      release();
      bind::throw_python_error();
    }
  }
  ~SliceParts() { release(); }
  void release() {
    Py_XDECREF(start);
    Py_XDECREF(stop);
    Py_XDECREF(step);
    start = stop = step = nullptr;
  }
};

}  // namespace

SliceRequest slice_request(PyObject* slice, std::size_t length) {
  const SliceParts parts(slice);
  const auto n = static_cast<std::int64_t>(length);
  SliceRequest r;
  r.step = slice_value(parts.step, 1);
  r.start = slice_value(parts.start, r.step < 0 ? n - 1 : 0);
  if (parts.start != Py_None && r.start < 0)
    r.start += n;
  r.stop = slice_value(parts.stop, r.step < 0 ? -1 : n);
  if (parts.stop != Py_None && r.stop < 0)
    r.stop += n;
  return r;
}

}  // namespace containers
}  // namespace Quorvelan
