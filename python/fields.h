// The accessor shapes that the value classes and records share: field
// getters and setters, member views, Get/Set accessor pairs and the
// comparison functions. Each entry of a class then names its member once.
#pragma once

#include <Python.h>

#include "bind/bind.h"  // Call, descriptors, one, tuple, view

namespace Quorvelan {
namespace fields {

// `{Class}_{field}_get`: the member, converted.
template <class C, class M>
PyObject* get(bind::Call c, const bind::Object<C>& self, M C::*member) {
  return bind::one(c, self, [member](C& object) { return object.*member; });
}

// `{Class}_{field}_set`: stores the converted value; a null object stores
// nothing. `self` converts to C* (a pointer parameter); the value descriptor
// decides what is accepted (a wrapped source is copied, so no link remains).
template <class C, class M, class S, class D>
PyObject* set(bind::Call c, const S& self, const D& value, M C::*member) {
  return bind::tuple(c, bind::params(self, value), [member](C* object, const auto& v) {
    if (object)
      object->*member = static_cast<const M&>(v);
  });
}

// A getter of a member of class or array type: a view of the member that
// keeps its parent object alive.
template <class C, class M>
PyObject* view(bind::Call c, const bind::Object<C>& self, M C::*member, runtime::Rec rec) {
  return bind::one(c, self, [member, rec](const bind::Args& raw, C& object) {
    return bind::view(&(object.*member), rec, raw[0]);
  });
}

// `{Class}_Get{Member}` of a record with accessor methods.
template <class C, class B, class R>
PyObject* call_get(bind::Call c, const bind::Object<const C>& self, R (B::*getter)() const) {
  return bind::one(c, self, [getter](const C& object) { return (object.*getter)(); });
}

// `{Class}_Set{Member}`: a null object stores nothing, like a field setter.
template <class C, class B, class V, class D>
PyObject* call_set(bind::Call c, const bind::Pointer<C>& self, const D& value, void (B::*setter)(V)) {
  return bind::tuple(c, bind::params(self, value), [setter](C* object, const auto& v) {
    if (object)
      (object->*setter)(v);
  });
}

// A comparison function (`{Class}___eq__` and the like): any TypeError met
// before the comparison (a wrong count, another class, None) gives
// NotImplemented, so that Python falls back to its default comparison.
template <class T, class Op>
PyObject* compare(bind::Call c, const bind::Object<const T>& self, const bind::Reference<const T>& other,
                  Op op) {
  return bind::or_not_implemented([&] {
    return bind::tuple(c, bind::params(self, other), [op](const T& a, const T& b) { return bool(op(a, b)); });
  });
}

// The entries every class has: `new_{Class}()` of a record (a constructor
// result holding a default record), `delete_{Class}` and
// `{Class}_swigregister`.
template <class T, runtime::Rec R>
PyObject* construct(bind::Call c) {
  return bind::none(c, [] { return bind::constructed(new T(), R); });
}
template <const auto& Pointer>
PyObject* destroy(bind::Call c) {
  return bind::destroy(c, Pointer);
}
template <runtime::Rec R>
PyObject* register_class(bind::Call c) {
  return bind::register_class(c, R);
}

}  // namespace fields
}  // namespace Quorvelan
