// Argument unpacking, the dispatcher's handling of errors left by checks,
// and the destructor entries' release of ownership.
#include "bind/call.h"

namespace Quorvelan {
namespace bind {

Py_ssize_t unpack(Call c, Py_ssize_t min, Py_ssize_t max, PyObject** items) {
  // The qualifier is empty when exactly one count is allowed (min 2, max 2 gives "2 arguments");
  // when a range is allowed it stays null until the direction of the mismatch is known.
  const char* qualifier = min == max ? "" : nullptr;
  // A null argument reaches this point from a dispatcher given no tuple, and is reported against
  // the minimum count.
  if (!c.arg) {
    set_count_error_none(c.name, qualifier ? qualifier : "at least ", min);
    throw_python_error();
  }
  if (!PyTuple_Check(c.arg))
    raise(PyExc_SystemError, "UnpackTuple() argument list is not a tuple");
  Py_ssize_t n = PyTuple_Size(c.arg);
  // For example, with min 1 and max 3, five items give "at most " 3 with 5 given, and zero items
  // give "at least " 1.
  if (n < min || n > max) {
    if (!qualifier)
      qualifier = n < min ? "at least " : "at most ";
    set_count_error(c.name, qualifier, n < min ? min : max, n);
    throw_python_error();
  }
  // The items are borrowed from the tuple, and the caller's array must hold at least max entries.
  for (Py_ssize_t i = 0; i < n; ++i)
    items[i] = PyTuple_GetItem(c.arg, i);
  return n;
}

namespace detail {

PendingCheckError::~PendingCheckError() {
  Py_XDECREF(type_);
  Py_XDECREF(value_);
  Py_XDECREF(traceback_);
}

void PendingCheckError::take() {
  if (!PyErr_Occurred())
    return;
  // A newer pending error replaces the older one, so a later no-match reports the last check's
  // error.
  Py_XDECREF(type_);
  Py_XDECREF(value_);
  Py_XDECREF(traceback_);
  // Fetching also clears the error indicator, so the next form's check starts with no error
  // pending.
  PyErr_Fetch(&type_, &value_, &traceback_);
}

void PendingCheckError::restore() {
  if (!type_)
    return;
  PyErr_Restore(type_, value_, traceback_);
  // The references pass to the interpreter; nulling them keeps the destructor from releasing them
  // a second time.
  type_ = value_ = traceback_ = nullptr;
}

}  // namespace detail

void* release_for_destroy(Call c, runtime::Rec rec, const char* text) {
  void* address = nullptr;
  runtime::PointerObject* matched = nullptr;
  if (!runtime::convert_pointer(c.arg, runtime::record(rec), &address, &matched))
    fail_argument(Site{c.name, 1}, text);
  if (!runtime::may_destroy_through(matched))
    return nullptr;  // None, or a view: nothing of ours to destroy
  // The flag and the address are cleared before the caller deletes the object, so neither this
  // pointer object nor its views can reach the freed memory.
  matched->owns = 0;
  matched->address = nullptr;
  detach_views(reinterpret_cast<PyObject*>(matched));
  return address;
}

}  // namespace bind
}  // namespace Quorvelan
