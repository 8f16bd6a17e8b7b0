// The kinds of wrapper: one-object, no-argument and tuple wrappers of one
// form, and dispatchers that choose among forms by argument count and
// check-only conversions. Each runs its parameters' conversions left to
// right, calls the body under the exception handlers and converts the
// body's result.
#pragma once

#include <Python.h>

#include <algorithm>    // std::max
#include <array>        // unpacked arguments
#include <cstddef>      // size_t
#include <tuple>        // converted arguments
#include <type_traits>  // body signature tests
#include <utility>      // std::index_sequence

#include "bind/convert.h"   // descriptors
#include "bind/errors.h"    // Handlers, translate
#include "bind/messages.h"  // Site, Overloads, count messages
#include "bind/results.h"   // to_python

namespace Quorvelan {
namespace bind {

// What a method-table entry receives: its Python name (every message names
// it) and its argument: the single object (one-object entries), the
// argument tuple (tuple entries) or null (no-argument entries).
struct Call {
  const char* name;
  PyObject* arg;
};

// The raw Python arguments, for bodies that need an argument's object
// itself (the parent of a view, the container of an element).
struct Args {
  PyObject* const* items;
  size_t size;
  PyObject* operator[](size_t i) const { return items[i]; }
};

// The items of an argument tuple of `min`..`max` entries (borrowed); raises
// the count messages ("at most "/"at least " when min != max) and SystemError
// "UnpackTuple() argument list is not a tuple".
Py_ssize_t unpack(Call c, Py_ssize_t min, Py_ssize_t max, PyObject** items);

// A parameter list.
template <class... D>
struct Params {
  std::tuple<D...> descriptors;
  static constexpr size_t arity = sizeof...(D);
};
template <class... D>
constexpr Params<D...> params(const D&... descriptors) {
  return Params<D...>{std::tuple<D...>(descriptors...)};
}

namespace detail {

template <class R>
PyObject* result_to_python(R&& r) {
  return to_python(std::forward<R>(r));
}

// Calls body(converted...) or body(raw, converted...) under the handlers and
// converts what it returns.
template <class F, class Tuple, size_t... I>
PyObject* invoke(const Args& raw, const F& body, Tuple& values, const Handlers& handlers,
                 std::index_sequence<I...>) {
  auto call = [&]() -> decltype(auto) {
    if constexpr (std::is_invocable_v<const F&, const Args&, decltype(std::get<I>(values))...>)
      return body(raw, std::get<I>(values)...);
    else
      return body(std::get<I>(values)...);
  };
  using R = decltype(call());
  if constexpr (std::is_void_v<R>) {
    translate(handlers, call);
    return none();
  } else {
    return result_to_python(translate(handlers, call));
  }
}

template <class... D, size_t... I>
auto convert_all(const Params<D...>& ps, const char* name, PyObject* const* items,
                 int first_position, std::index_sequence<I...>) {
  (void)name, (void)items, (void)first_position;  // unused without parameters
  // Braced initialisation converts left to right.
  return std::tuple<typename D::Result...>{std::get<I>(ps.descriptors).convert(
      items[I], Site{name, first_position + static_cast<int>(I)})...};
}

template <class... D, size_t... I>
bool check_all(const Params<D...>& ps, PyObject* const* items, std::index_sequence<I...>) {
  (void)ps, (void)items;
  return (std::get<I>(ps.descriptors).check(items[I]) && ...);
}

}  // namespace detail

// Converts items[0..arity) as positions 1.. of `name` and runs the body.
template <class... D, class F>
PyObject* run(const char* name, PyObject* const* items, const Params<D...>& ps, const F& body,
              const Handlers& handlers = kStandard) {
  using Seq = std::index_sequence_for<D...>;
  auto values = detail::convert_all(ps, name, items, 1, Seq{});
  return detail::invoke(Args{items, sizeof...(D)}, body, values, handlers, Seq{});
}

// A one-object wrapper: the single argument is argument 1.
template <class D, class F>
PyObject* one(Call c, const D& descriptor, F body, const Handlers& handlers = kStandard) {
  PyObject* items[1] = {c.arg};
  return run(c.name, items, params(descriptor), body, handlers);
}

// A no-argument wrapper.
template <class F>
PyObject* none(Call c, F body, const Handlers& handlers = kStandard) {
  (void)c;
  return run(c.name, nullptr, Params<>{}, body, handlers);
}

// A tuple wrapper of one form: exactly `arity` arguments.
template <class... D, class F>
PyObject* tuple(Call c, const Params<D...>& ps, F body, const Handlers& handlers = kStandard) {
  constexpr Py_ssize_t n = sizeof...(D);
  PyObject* items[n > 0 ? n : 1];
  unpack(c, n, n, items);
  return run(c.name, items, ps, body, handlers);
}

// One form of a dispatcher: its parameters and its case body.
template <class P, class F>
struct Form {
  P ps;
  F body;
  Handlers handlers;
  static constexpr size_t arity = P::arity;
  bool check(PyObject* const* items) const {
    return detail::check_all(ps, items, std::make_index_sequence<P::arity>());
  }
  PyObject* call(const char* name, PyObject* const* items) const {
    return run(name, items, ps, body, handlers);
  }
};
template <class P, class F>
Form<P, F> form(const P& ps, F body, const Handlers& handlers = kStandard) {
  return Form<P, F>{ps, body, handlers};
}

namespace detail {
// Tries the forms of arity n in order; the first whose checks all pass runs.
// An error left by a check is kept aside, and restored before the no-match
// message if no form matches.
class PendingCheckError {
 public:
  ~PendingCheckError();
  void take();      // stash a pending error, replacing an older one
  void restore();   // put the stashed error back
 private:
  PyObject* type_ = nullptr;
  PyObject* value_ = nullptr;
  PyObject* traceback_ = nullptr;
};

template <class Fm>
bool try_form(const Fm& fm, Call c, PyObject* const* items, Py_ssize_t n, PendingCheckError& pending,
              PyObject** result) {
  if (*result || static_cast<Py_ssize_t>(Fm::arity) != n)
    return false;
  bool ok = fm.check(items);
  pending.take();
  if (!ok)
    return false;
  *result = fm.call(c.name, items);
  return true;
}
}  // namespace detail

// A dispatcher: unpacks 0..longest arguments, runs the first form of that
// count whose check-only conversions all pass, else raises the no-match
// message (joined with the "at most" count message when there were too
// many arguments). Whatever the chosen case raises is the result.
template <class... Fm>
PyObject* dispatch(Call c, const Overloads& overloads, const Fm&... forms) {
  constexpr Py_ssize_t longest = static_cast<Py_ssize_t>(std::max({Fm::arity...}));
  PyObject* items[longest > 0 ? longest : 1];
  Py_ssize_t n = 0;
  if (!c.arg || !PyTuple_Check(c.arg)) {
    unpack(c, 0, longest, items);  // raises
  } else if (PyTuple_Size(c.arg) > longest) {
    set_count_error(c.name, "at most ", longest, PyTuple_Size(c.arg));
    overloads.fail_no_match(c.name);
  } else {
    n = unpack(c, 0, longest, items);
  }
  detail::PendingCheckError pending;
  PyObject* result = nullptr;
  bool chosen = (detail::try_form(forms, c, items, n, pending, &result) || ...);
  if (chosen) {
    if (!result)
      throw_python_error();
    return result;
  }
  pending.restore();
  overloads.fail_no_match(c.name);
}

// A comparison function's rule: a TypeError met while taking the arguments
// (or anywhere before the comparison) becomes NotImplemented.
template <class F>
PyObject* or_not_implemented(F&& f) {
  try {
    return f();
  } catch (const PythonError&) {
    if (!PyErr_ExceptionMatches(PyExc_TypeError))
      throw;
    PyErr_Clear();
    Py_RETURN_NOTIMPLEMENTED;
  }
}

// The destructor entry `delete_X` (one object): None does nothing; an
// owning pointer object of the record gives up its flag and its address
// (so that nothing reads through it later), then the native object is
// destroyed; a view (not owning) is left alone.
void* release_for_destroy(Call c, runtime::Rec rec, const char* text);
template <class T>
PyObject* destroy(Call c, const Pointer<T>& p) {
  void* address = release_for_destroy(c, p.rec, p.text);
  if (address)
    translate(kStandard, [&] { delete static_cast<T*>(address); });
  return none();
}

// The registration entry `X_swigregister` (one object: the proxy class).
inline PyObject* register_class(Call c, runtime::Rec rec) {
  return checked(runtime::register_class(c.arg, runtime::record(rec)));
}

}  // namespace bind
}  // namespace Quorvelan
