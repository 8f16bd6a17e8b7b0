// The argument-failure texts.
#include "bind/messages.h"

#include "bind/errors.h"  // throw_python_error

namespace Quorvelan {
namespace bind {

// Formats the text from the site's function name and 1-based position, then throws through
// throw_python_error so the error set here is the one the caller reports; for example, site
// {"DensityCalculator_Calculate", 2} with type text "double" gives "in method
// 'DensityCalculator_Calculate', argument 2 of type 'double'".
void fail_argument(const Site& site, const char* type_text, PyObject* exception) {
  PyErr_Format(exception, "in method '%s', argument %d of type '%s'", site.function, site.position,
               type_text);
  throw_python_error();
}

void fail_null_reference(const Site& site, const char* type_text) {
  PyErr_Format(PyExc_TypeError, "invalid null reference in method '%s', argument %d of type '%s'",
               site.function, site.position, type_text);
  throw_python_error();
}

// Both counts are cast to int because %d in PyErr_Format reads an int. Only the error is set, and
// nothing is thrown, so the caller decides when to throw.
void set_count_error(const char* function, const char* qualifier, Py_ssize_t expected, Py_ssize_t given) {
  PyErr_Format(PyExc_TypeError, "%s expected %s%d arguments, got %d", function, qualifier,
               static_cast<int>(expected), static_cast<int>(given));
}

void set_count_error_none(const char* function, const char* qualifier, Py_ssize_t expected) {
  PyErr_Format(PyExc_TypeError, "%s expected %s%d arguments, got none", function, qualifier,
               static_cast<int>(expected));
}

// The header line and each prototype, indented four spaces and ended by a newline, are built once
// here, so message only adds the first line in front.
Overloads::Overloads(std::initializer_list<const char*> prototypes)
    : prototypes_("  Possible C/C++ prototypes are:\n") {
  for (const char* p : prototypes)
    prototypes_.append("    ").append(p).append("\n");
}

std::string Overloads::message(const char* function) const {
  return std::string("Wrong number or type of arguments for overloaded function '") + function + "'.\n" +
         prototypes_;
}

void Overloads::fail_no_match(const char* function) const {
  const std::string text = message(function);
  // Only a pending TypeError is kept, as the head of the new text; any other pending error, or
  // none, is cleared and replaced.
  if (PyErr_Occurred() && PyErr_ExceptionMatches(PyExc_TypeError)) {
    PyObject* type, *value, *traceback;
    PyErr_Fetch(&type, &value, &traceback);
    // Normalising makes value an exception instance that %S can turn into its text, rather than a
    // raw argument or null.
    PyErr_NormalizeException(&type, &value, &traceback);
    PyObject* joined = PyUnicode_FromFormat("%S\nAdditional information:\n%s", value, text.c_str());
    Py_XDECREF(type);
    Py_XDECREF(value);
    Py_XDECREF(traceback);
    // If the joined string cannot be made, PyUnicode_FromFormat's own error stays pending and is
    // the one thrown below.
    if (joined) {
      PyErr_SetObject(PyExc_TypeError, joined);
      Py_DECREF(joined);
    }
  } else {
    PyErr_Clear();
    PyErr_SetString(PyExc_TypeError, text.c_str());
  }
  throw_python_error();
}

}  // namespace bind
}  // namespace Quorvelan
