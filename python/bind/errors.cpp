// Translation of native exceptions into Python exceptions.
#include "bind/errors.h"

#include <new>        // std::bad_alloc
#include <stdexcept>  // std::out_of_range, std::invalid_argument

#include "quorvelan/errors.h"      // StructureError, GridError, SymOpError
#include "runtime/runtime.h"       // new_pointer_object, as_proxy
#include "runtime/type_records.h"  // Rec::InvalidArgument

namespace Quorvelan {
namespace bind {
namespace {

// The iterator comparisons' rule: a copy of the exception, wrapped as an
// owned object of its record, is the value; the class registered for that
// record is the exception class, RuntimeError when there is none.
void raise_wrapped(const std::invalid_argument& e) {
  runtime::TypeRecord* record = runtime::record(runtime::Rec::InvalidArgument);
  // No class is registered for the record: the copy is freed with its value.
  static const bool deleter_set = (runtime::set_native_deleter(record, [](void* address) {
    delete static_cast<std::invalid_argument*>(address);
  }), true);
  (void)deleter_set;
  auto* copy = new std::invalid_argument(e);
  PyObject* value = runtime::new_pointer_object(copy, record, true);
  if (!value) {
    delete copy;
    return;
  }
  auto* data = static_cast<runtime::ClassData*>(record->class_data);
  PyErr_SetObject(data ? data->proxy_class : PyExc_RuntimeError, value);
  Py_DECREF(value);
}

}  // namespace

void throw_python_error() { throw PythonError(); }

void raise(PyObject* type, const char* text) {
  PyErr_SetString(type, text);
  throw PythonError();
}

void set_error_from_current_exception(const Handlers& h) {
  try {
    throw;
  } catch (const PythonError&) {
    if (!PyErr_Occurred())
      PyErr_SetString(PyExc_SystemError, "a wrapper failed without setting an error");
  } catch (...) {
    if (PyErr_Occurred())
      return;  // the Python error that caused the unwinding stands
    try {
      throw;
    } catch (const std::out_of_range& e) {
      PyErr_SetString(h.out_of_range_as_index_error ? PyExc_IndexError : PyExc_RuntimeError, e.what());
    } catch (const std::invalid_argument& e) {
      if (h.invalid_argument_as_object)
        raise_wrapped(e);
      else
        PyErr_SetString(h.invalid_argument_as_value_error ? PyExc_ValueError : PyExc_RuntimeError, e.what());
    } catch (const StructureError& e) {
      PyErr_SetString(PyExc_ValueError, e.what());
    } catch (const GridError& e) {
      PyErr_SetString(PyExc_ValueError, e.what());
    } catch (const SymOpError& e) {
      PyErr_SetString(PyExc_ValueError, e.what());
    } catch (const std::exception& e) {
      PyErr_SetString(PyExc_RuntimeError, e.what());
    } catch (...) {
      PyErr_SetString(PyExc_RuntimeError, "Unknown C++ exception");
    }
  }
}

}  // namespace bind
}  // namespace Quorvelan
