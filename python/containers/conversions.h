// Whole containers from Python and back. A wrapped container of the class is
// used in place; any other iterable (for the maps: a dict) is copied into a
// new native container that the caller owns. Each conversion checks only
// when no destination is given, and then makes nothing.
#pragma once

#include <Python.h>

#include <array>      // std::array
#include <cstddef>    // size_t
#include <exception>  // std::exception
#include <map>        // std::map
#include <memory>     // std::unique_ptr
#include <stdexcept>  // std::invalid_argument
#include <type_traits>  // std::false_type
#include <vector>     // std::vector

#include "bind/bind.h"                // PythonError, tuple_of
#include "containers/element_rules.h" // Element, pair conversions, status codes
#include "containers/traits.h"        // the container records
#include "runtime/runtime.h"          // query_type, convert_pointer, find_pointer_object

namespace Quorvelan {
namespace containers {

// The container's record, found by its readable name once per process.
template <class Traits>
runtime::TypeRecord* container_type_info() {
  static runtime::TypeRecord* const record = runtime::query_type(Traits::query);
  return record;
}

template <class C>
struct is_std_array : std::false_type {};
template <class T, std::size_t N>
struct is_std_array<std::array<T, N>> : std::true_type {};

// Carries a pointer object, itself or through its "this".
inline bool is_wrapped(PyObject* o) {
  PyObject* pointer_object = runtime::find_pointer_object(o);
  Py_XDECREF(pointer_object);
  return pointer_object != nullptr;
}

namespace detail {

// Iterates `o` (a new iterator each pass), calling `item(object)` for each
// item; stops early when `item` returns false. Throws PythonError when the
// iteration itself fails.
template <class F>
void for_each_item(PyObject* o, F item) {
  PyObject* it = PyObject_GetIter(o);
  if (!it)
    bind::throw_python_error();
  for (PyObject* x; (x = PyIter_Next(it));) {
    bool go_on = false;
    try {
      go_on = item(x);
    } catch (...) {
      Py_DECREF(x);
      Py_DECREF(it);
      throw;
    }
    Py_DECREF(x);
    if (!go_on)
      break;
  }
  Py_DECREF(it);
  if (PyErr_Occurred())
    bind::throw_python_error();
}

[[noreturn]] inline void fail_element(const char* type_name) {
  if (!PyErr_Occurred())
    PyErr_SetString(PyExc_TypeError, type_name);
  throw std::invalid_argument("bad type");
}

template <class T>
T element_or_fail(PyObject* o) {
  T value{};
  if (Element<T>::from_python(o, &value) < 0)
    fail_element(Element<T>::type_name);
  return value;
}

}  // namespace detail

// Fill procedures: the items of `o`, in order, appended to a vector, written
// into an array (exactly N of them), or inserted into a map (the first
// occurrence of a key wins).
template <class T>
void fill_from_iterable(PyObject* o, std::vector<T>& out) {
  detail::for_each_item(o, [&](PyObject* x) {
    out.push_back(detail::element_or_fail<T>(x));
    return true;
  });
}

template <class T, std::size_t N>
void fill_from_iterable(PyObject* o, std::array<T, N>& out) {
  std::size_t count = 0;
  detail::for_each_item(o, [&](PyObject* x) {
    if (count == N) {
      ++count;  // one item too many: fetched, not converted
      return false;
    }
    out[count++] = detail::element_or_fail<T>(x);
    return true;
  });
  if (count != N)
    throw std::invalid_argument("std::array size does not match source container size");
}

template <class K>
void fill_from_iterable(PyObject* o, std::map<K, double>& out, const char* pair_name) {
  detail::for_each_item(o, [&](PyObject* x) {
    std::pair<K, double>* pair = nullptr;
    if (pair_from_python<K>(x, &pair) < 0)
      detail::fail_element(pair_name);
    std::unique_ptr<std::pair<K, double>> owned(pair);
    out.emplace_hint(out.end(), std::move(owned->first), owned->second);
    return true;
  });
}

namespace detail {

template <class C>
struct is_std_map : std::false_type {};
template <class K, class V>
struct is_std_map<std::map<K, V>> : std::true_type {};

template <class C>
int check_item(PyObject* x) {
  if constexpr (is_std_map<C>::value)
    return pair_from_python<typename C::key_type>(x, nullptr);
  else
    return Element<typename C::value_type>::from_python(x, nullptr);
}

// The check-only pass over a plain iterable: every item converts (and an
// array gets exactly N of them).
template <class C>
int check_items(PyObject* o) {
  std::size_t count = 0;
  bool ok = true;
  try {
    for_each_item(o, [&](PyObject* x) {
      if constexpr (is_std_array<C>::value)
        ok = count < std::tuple_size<C>::value;
      ok = ok && check_item<C>(x) >= 0;
      ++count;
      return ok;
    });
  } catch (const bind::PythonError&) {
    PyErr_Clear();
    return kFail;
  }
  if constexpr (is_std_array<C>::value)
    ok = ok && count == std::tuple_size<C>::value;
  return ok ? kOk : kFail;
}

template <class Traits>
void fill(PyObject* o, typename Traits::Container& out) {
  if constexpr (is_std_map<typename Traits::Container>::value)
    fill_from_iterable(o, out, Traits::pair_name);
  else
    fill_from_iterable(o, out);
}

template <class C>
C* new_container() {
  if constexpr (is_std_array<C>::value)
    return new C{};  // N zeros
  else
    return new C();
}

}  // namespace detail

// A wrapped container of the class, used in place (None: no container).
template <class Traits>
int wrapped_container(PyObject* o, typename Traits::Container** dest) {
  runtime::TypeRecord* record = container_type_info<Traits>();
  void* address = nullptr;
  if (!record || !runtime::convert_pointer(o, record, &address))
    return kFail;
  if (dest)
    *dest = static_cast<typename Traits::Container*>(address);
  return kOk;
}

// Step 1: None or a wrapped object, by pointer conversion only. Step 2: any
// other iterable, checked or copied. Anything else fails.
template <class Traits>
int container_from_python(PyObject* o, typename Traits::Container** dest) {
  using C = typename Traits::Container;
  if (o == Py_None || is_wrapped(o))
    return wrapped_container<Traits>(o, dest);
  PyObject* probe = PyObject_GetIter(o);
  if (!probe) {
    PyErr_Clear();
    return kFail;
  }
  const bool one_shot = probe == o;  // an iterator or generator: one pass uses it up
  Py_DECREF(probe);
  if (!dest)  // a check must leave a one-shot iterable to the real conversion, which checks every item
    return one_shot ? kOk : detail::check_items<C>(o);
  std::unique_ptr<C> made(detail::new_container<C>());
  try {
    detail::fill<Traits>(o, *made);
  } catch (const bind::PythonError&) {
    return kFail;
  } catch (const std::exception& e) {
    if (!PyErr_Occurred())
      PyErr_SetString(PyExc_TypeError, e.what());
    return kFail;
  }
  if (PyErr_Occurred())
    return kFail;
  *dest = made.release();
  return kNewObject;
}

// Maps: from a dict (through its items) or a wrapped map of the class only.
template <class Traits>
int map_from_pairs(PyObject* o, typename Traits::Container** dest) {
  return container_from_python<Traits>(o, dest);
}

template <class Traits>
int map_from_python(PyObject* o, typename Traits::Container** dest) {
  if (!PyDict_Check(o))
    return wrapped_container<Traits>(o, dest);
  PyObject* items = PyObject_CallMethod(o, "items", nullptr);
  PyObject* sequence = items ? PySequence_Fast(items, ".items() didn't return a sequence!") : nullptr;
  Py_XDECREF(items);
  if (!sequence)
    return kFail;
  const int code = map_from_pairs<Traits>(sequence, dest);
  Py_DECREF(sequence);
  return code;
}

// The named members of the family.
int unsigned_int_vector_from_python(PyObject* o, std::vector<unsigned int>** dest);
int double_vector_from_python(PyObject* o, std::vector<double>** dest);
int symop_vector_from_python(PyObject* o, std::vector<SymOp>** dest);
int scattering_factor_entry_vector_from_python(PyObject* o, std::vector<ScatteringFactorEntry>** dest);
int double3_array_from_python(PyObject* o, std::array<double, 3>** dest);
int double9_array_from_python(PyObject* o, std::array<double, 9>** dest);
int uint_double_map_from_pairs(PyObject* o, std::map<unsigned int, double>** dest);
int residue_double_map_from_pairs(PyObject* o, std::map<Residue, double>** dest);
int uint_double_map_from_python(PyObject* o, std::map<unsigned int, double>** dest);
int residue_double_map_from_python(PyObject* o, std::map<Residue, double>** dest);

// Native to Python: tuples of floats.
PyObject* double_vector_to_python(const std::vector<double>& v);
PyObject* double3_array_to_python(const std::array<double, 3>& a);

}  // namespace containers
}  // namespace Quorvelan
