// Parameter descriptors (in the sense of bind/convert.h) for the container
// kinds: a whole container taken from a wrapped object or any convertible
// Python value, the container of a method inside a dispatcher, an element,
// a slice object and an iterator position. Wrapper files of other classes
// use them too (SymOpVectorRef, DoubleVectorRef, Double9ArrayValue, ...).
#pragma once

#include <Python.h>

#include <memory>  // std::unique_ptr

#include "bind/bind.h"                 // descriptors, Site, messages
#include "containers/conversions.h"    // container_from_python, map_from_python
#include "containers/iterators.h"      // swig::SwigPyIterator_T
#include "containers/slice_rules.h"    // SliceRequest
#include "containers/traits.h"         // the container records

namespace Quorvelan {
namespace containers {

template <class Traits>
int any_container_from_python(PyObject* o, typename Traits::Container** dest) {
  if constexpr (detail::is_std_map<typename Traits::Container>::value)
    return map_from_python<Traits>(o, dest);
  else
    return container_from_python<Traits>(o, dest);
}

// A converted container: the wrapped one used in place, or a new one made
// from a Python value and freed when the wrapper returns.
template <class C>
class ContainerArg {
 public:
  ContainerArg(C* in_place, bool owned) : address_(in_place), owned_(owned ? in_place : nullptr) {}
  C& get() const { return *address_; }
  operator C&() const { return *address_; }

 private:
  C* address_;
  std::unique_ptr<C> owned_;
};

// A container parameter by constant reference (or by value): a wrapped
// container of the class, or any Python value its conversion accepts. A
// check lets None pass; the conversion refuses it as a null reference (by
// value: as a wrong type).
template <class Traits>
struct Sequence {
  using Container = typename Traits::Container;
  using Result = ContainerArg<Container>;
  const char* text;
  bool by_reference = true;

  bool check(PyObject* o) const { return any_container_from_python<Traits>(o, nullptr) >= 0; }
  Result convert(PyObject* o, const bind::Site& site) const {
    if (o == Py_None)
      fail_missing(site);
    Container* c = nullptr;
    const int code = any_container_from_python<Traits>(o, &c);
    if (code < 0) {
      PyErr_Clear();
      bind::fail_argument(site, text);
    }
    if (!c)
      fail_missing(site);
    return Result(c, code == kNewObject);
  }

 private:
  [[noreturn]] void fail_missing(const bind::Site& site) const {
    if (by_reference)
      bind::fail_null_reference(site, text);
    bind::fail_argument(site, text);
  }
};

inline const Sequence<SymOpVectorTraits> SymOpVectorRef{
    "std::vector< Quorvelan::SymOp,std::allocator< Quorvelan::SymOp > > const &"};
inline const Sequence<DoubleVectorTraits> DoubleVectorRef{
    "std::vector< double,std::allocator< double > > const &"};
inline const Sequence<Double3ArrayTraits> Double3ArrayValue{"std::array< double,3 >", false};
inline const Sequence<Double9ArrayTraits> Double9ArrayValue{"std::array< double,9 >", false};

// The container of a method, when the method is overloaded: the dispatcher
// tests it with the container conversion (so a list passes the test), the
// case function then takes only a wrapped container of the class.
template <class Traits>
struct SelfInDispatcher {
  using Container = typename Traits::Container;
  using Result = Container&;
  const char* text;
  bool check(PyObject* o) const { return any_container_from_python<Traits>(o, nullptr) >= 0; }
  Container& convert(PyObject* o, const bind::Site& site) const {
    return bind::Object<Container>{Traits::rec, text}.convert(o, site);
  }
};

// One element: a double, an unsigned int, or a wrapped object of the
// element class (by constant reference).
template <class T>
auto element_arg(const char* text) {
  if constexpr (std::is_same_v<T, double>)
    return bind::Number{text};
  else if constexpr (std::is_integral_v<T>)
    return bind::Integer<T>{text};
  else
    return bind::Reference<T>{Element<T>::rec, text};
}

// A slice object (its type exactly the slice type); the wrapper forms the
// request once it knows the container's length.
struct SliceArg {
  using Result = PyObject*;
  const char* text = "SWIGPY_SLICEOBJECT *";
  bool check(PyObject* o) const { return PySlice_Check(o); }
  PyObject* convert(PyObject* o, const bind::Site& site) const {
    if (!PySlice_Check(o))
      bind::fail_argument(site, text);
    return o;
  }
};
inline constexpr SliceArg Slice{};

// A position of type P, taken from any iterator whose positions are of that
// type (open or closed, of any container of the class, or a copy).
template <class P>
struct PositionArg {
  using Result = P;
  const char* text;
  const swig::SwigPyIterator_T<P>* find(PyObject* o) const {
    void* address = nullptr;
    if (!runtime::convert_pointer(o, runtime::record(runtime::Rec::SwigPyIterator), &address) || !address)
      return nullptr;
    return dynamic_cast<const swig::SwigPyIterator_T<P>*>(static_cast<swig::SwigPyIterator*>(address));
  }
  bool check(PyObject* o) const { return find(o) != nullptr; }
  P convert(PyObject* o, const bind::Site& site) const {
    const swig::SwigPyIterator_T<P>* it = find(o);
    if (!it)
      bind::fail_argument(site, text);
    return it->current;
  }
};

// Slice request from a slice object and the container's length: None takes
// the defaults, other bounds must be ints (or have __index__); ints beyond
// the 64-bit range count as the nearest 64-bit value, which selects the same
// elements.
SliceRequest slice_request(PyObject* slice, std::size_t length);

}  // namespace containers
}  // namespace Quorvelan
