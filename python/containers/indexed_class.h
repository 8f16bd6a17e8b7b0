// What the vector and the fixed-size array classes share: the container as
// argument 1, its size and truth value, and the iterators over its indexed
// positions. VectorClass and ArrayClass derive from it.
#pragma once

#include <Python.h>

#include <cstddef>  // ptrdiff_t
#include <string>   // texts

#include "bind/bind.h"             // Object, one
#include "containers/iterators.h"  // open_iterator, closed_iterator, positions
#include "containers/traits.h"     // the container records

namespace Quorvelan {
namespace containers {

template <class Traits>
class IndexedClass {
 public:
  using C = typename Traits::Container;
  using T = typename Traits::Element;
  using Forward = IndexPosition<C>;
  using Reverse = ReversePosition<Forward>;
  static constexpr const char* kName = Traits::python_name;

 protected:
  // The container as argument 1: "std::vector< double > *", or with
  // "const" for the functions that only read it.
  static bind::Object<C> self() {
    static const std::string text = std::string(Traits::native) + " *";
    return {Traits::rec, text.c_str()};
  }
  static bind::Object<C> self_const() {
    static const std::string text = std::string(Traits::native) + " const *";
    return {Traits::rec, text.c_str()};
  }

  static Forward at(PyObject* container, std::ptrdiff_t i) {
    return Forward{link_to<C>(container, Traits::rec), i};
  }
  static std::ptrdiff_t end_of(const C& c) { return static_cast<std::ptrdiff_t>(c.size()); }

  static PyObject* iterator(bind::Call c) {
    return bind::one(c, self(), [](const bind::Args& raw, C& v) {
      return closed_iterator<T>(raw[0], at(raw[0], 0), swig::ClosedRange<C>(v));
    });
  }
  static PyObject* nonzero(bind::Call c) {
    return bind::one(c, self_const(), [](C& v) { return !v.empty(); });
  }
  static PyObject* size(bind::Call c) {
    return bind::one(c, self_const(), [](C& v) { return v.size(); });
  }
  static PyObject* empty(bind::Call c) {
    return bind::one(c, self_const(), [](C& v) { return v.empty(); });
  }
  static PyObject* begin(bind::Call c) {
    return bind::one(c, self(), [](const bind::Args& raw, C&) { return open_iterator<T>(raw[0], at(raw[0], 0)); });
  }
  static PyObject* end(bind::Call c) {
    return bind::one(c, self(),
                     [](const bind::Args& raw, C& v) { return open_iterator<T>(raw[0], at(raw[0], end_of(v))); });
  }
  static PyObject* rbegin(bind::Call c) {
    return bind::one(c, self(), [](const bind::Args& raw, C& v) {
      return open_iterator<T>(raw[0], Reverse{at(raw[0], end_of(v))});
    });
  }
  static PyObject* rend(bind::Call c) {
    return bind::one(c, self(),
                     [](const bind::Args& raw, C&) { return open_iterator<T>(raw[0], Reverse{at(raw[0], 0)}); });
  }
  static PyObject* register_class(bind::Call c) { return bind::register_class(c, Traits::rec); }
};

}  // namespace containers
}  // namespace Quorvelan
