// The texts of argument failures, written once: the count message, the
// per-argument conversion and null-reference messages, and the no-match
// message of a dispatcher with its prototype lines and the "Additional
// information" joining.
#pragma once

#include <Python.h>

#include <initializer_list>  // prototype lists
#include <string>            // the prepared no-match tail

namespace Quorvelan {
namespace bind {

// Where an argument stands: the wrapper's Python name and its position
// (from 1; the object of a method is argument 1).
struct Site {
  const char* function;
  int position;
};

// "in method '<function>', argument <n> of type '<type>'" as TypeError (or
// the given class, OverflowError for a number out of range).
[[noreturn]] void fail_argument(const Site& site, const char* type_text,
                                PyObject* exception = PyExc_TypeError);
// "invalid null reference in method ..." as TypeError.
[[noreturn]] void fail_null_reference(const Site& site, const char* type_text);

// "%s expected %s%d arguments, got %d" (TypeError); `qualifier` is "",
// "at most " or "at least ". Sets the error without throwing.
void set_count_error(const char* function, const char* qualifier, Py_ssize_t expected,
                     Py_ssize_t given);
// "%s expected %s%d arguments, got none" (no argument list at all).
void set_count_error_none(const char* function, const char* qualifier, Py_ssize_t expected);

// The prototype lines of an overloaded name, in listing order.
class Overloads {
 public:
  Overloads(std::initializer_list<const char*> prototypes);
  // Raises the no-match message for `function`; a pending TypeError becomes
  // "<its text>\nAdditional information:\n<no-match message>", any other
  // pending error is replaced.
  [[noreturn]] void fail_no_match(const char* function) const;
  std::string message(const char* function) const;

 private:
  std::string prototypes_;  // "  Possible C/C++ prototypes are:\n    ...\n"
};

}  // namespace bind
}  // namespace Quorvelan
