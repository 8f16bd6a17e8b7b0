// Failures inside wrappers. A Python error travels through native code as a
// thrown PythonError (the error itself is already set); native exceptions of
// the core and the containers are turned into Python exceptions by a set of
// handlers tried in a fixed order.
#pragma once

#include <Python.h>

#include <exception>  // std::exception
#include <utility>    // std::forward

namespace Quorvelan {
namespace bind {

// A Python error is set; unwind to the wrapper's entry, which returns null.
struct PythonError : std::exception {
  const char* what() const noexcept override { return "Python error set"; }
};

[[noreturn]] void throw_python_error();                      // the error is already set
[[noreturn]] void raise(PyObject* type, const char* text);   // sets it, then throws

// Which native exceptions a wrapper translates, in front of the standard
// five (StructureError, GridError, SymOpError -> ValueError with the text;
// any other std::exception -> RuntimeError with its text; anything else ->
// RuntimeError "Unknown C++ exception").
struct Handlers {
  bool out_of_range_as_index_error;         // std::out_of_range -> IndexError
  bool invalid_argument_as_value_error;     // std::invalid_argument -> ValueError
  bool invalid_argument_as_object;          // std::invalid_argument -> its copy, wrapped, as the value
};
inline constexpr Handlers kStandard{false, false, false};
inline constexpr Handlers kIndexHandlers{true, false, false};     // pop, index forms of the containers
inline constexpr Handlers kSliceHandlers{true, true, false};      // slice forms, __delitem__
inline constexpr Handlers kIteratorHandlers{false, false, true};  // SwigPyIterator distance, equal

// Sets the Python exception for the exception being handled; call only
// inside a catch block. A PythonError, or any exception met while a Python
// error is already pending, keeps that error.
void set_error_from_current_exception(const Handlers& handlers);

// Runs `f` under `handlers`; a native exception becomes a Python error and
// a thrown PythonError.
template <class F>
decltype(auto) translate(const Handlers& handlers, F&& f) {
  try {
    return std::forward<F>(f)();
  } catch (...) {
    set_error_from_current_exception(handlers);
  }
  throw_python_error();
}

}  // namespace bind
}  // namespace Quorvelan
