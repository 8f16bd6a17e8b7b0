// The native iterator family behind the Python class SwigPyIterator. Its
// base class keeps the virtual-function order of the wrapper runtime's
// iterator protocol, so that modules of the same runtime that call these
// functions through a shared pointer object find them where they expect.
// Concrete iterators are open (a position only) or closed (a position within
// the range that existed when they were made); both keep their container's
// Python object alive and check their position at every use.
#pragma once

#include <Python.h>

#include <cstddef>      // size_t, ptrdiff_t
#include <stdexcept>    // std::invalid_argument
#include <type_traits>  // std::remove_const_t
#include <utility>      // std::pair, std::move

#include "bind/errors.h"               // PythonError
#include "bind/results.h"              // owned
#include "containers/element_rules.h"  // Element, entry_to_python
#include "containers/positions.h"      // IndexPosition, KeyPosition, ReversePosition

namespace swig {

class SwigPyIterator {
 protected:
  PyObject* _seq;  // the container's Python object, counted

  explicit SwigPyIterator(PyObject* seq) : _seq(seq) { Py_XINCREF(_seq); }
  SwigPyIterator(const SwigPyIterator& other) : _seq(other._seq) { Py_XINCREF(_seq); }

 public:
  SwigPyIterator& operator=(const SwigPyIterator&) = delete;
  virtual ~SwigPyIterator() { Py_XDECREF(_seq); }

  // A new reference, or null with a Python error set.
  virtual PyObject* value() const = 0;
  // This iterator, or null with a Python error set (StopIteration at the
  // ends of a closed range).
  virtual SwigPyIterator* incr(size_t n = 1) = 0;
  virtual SwigPyIterator* decr(size_t /*n*/ = 1) {
    PyErr_SetNone(PyExc_StopIteration);
    return nullptr;
  }
  virtual ptrdiff_t distance(const SwigPyIterator& /*other*/) const {
    throw std::invalid_argument("operation not supported");
  }
  virtual bool equal(const SwigPyIterator& /*other*/) const {
    throw std::invalid_argument("operation not supported");
  }
  virtual SwigPyIterator* copy() const = 0;

  PyObject* next() {
    PyObject* v = value();
    if (v && !incr()) {
      Py_DECREF(v);
      return nullptr;
    }
    return v;
  }
  PyObject* previous() { return decr() ? value() : nullptr; }
  SwigPyIterator* advance(ptrdiff_t n) {
    return n > 0 ? incr(static_cast<size_t>(n)) : decr(static_cast<size_t>(0) - static_cast<size_t>(n));
  }
};

// An iterator over positions of type P; distance and equality are defined
// between any two iterators of one position type.
template <class P>
class SwigPyIterator_T : public SwigPyIterator {
 public:
  SwigPyIterator_T(PyObject* seq, P position) : SwigPyIterator(seq), current(std::move(position)) {}

  ptrdiff_t distance(const SwigPyIterator& other) const override {
    return current.steps_to(same_kind(other).current);
  }
  bool equal(const SwigPyIterator& other) const override {
    return current.same_place(same_kind(other).current);
  }

  P current;

 private:
  static const SwigPyIterator_T& same_kind(const SwigPyIterator& other) {
    auto* o = dynamic_cast<const SwigPyIterator_T*>(&other);
    if (!o)
      throw std::invalid_argument("bad iterator type");
    return *o;
  }
};

// Conversions of the element at a position: the element itself (a map's
// entry as a tuple), only an entry's key, or only its mapped value.
template <class V>
struct from_oper {
  PyObject* operator()(const V& v) const { return Quorvelan::containers::Element<V>::to_python(v); }
};
template <class K>
struct from_oper<std::pair<const K, double>> {
  PyObject* operator()(const std::pair<const K, double>& e) const {
    return Quorvelan::containers::entry_to_python(e.first, e.second);
  }
};
template <class V>
struct from_key_oper {
  PyObject* operator()(const V& e) const {
    return Quorvelan::containers::Element<std::remove_const_t<typename V::first_type>>::to_python(e.first);
  }
};
template <class V>
struct from_value_oper {
  PyObject* operator()(const V& e) const { return Quorvelan::containers::Element<double>::to_python(e.second); }
};

namespace detail {
// Runs a position operation for a virtual function that reports failures as
// a null result with a Python error set.
template <class Op>
auto guarded(Op op) -> decltype(op()) {
  try {
    return op();
  } catch (const Quorvelan::bind::PythonError&) {
    return nullptr;
  }
}
}  // namespace detail

template <class P, class V, class F>
class SwigPyIteratorOpen_T : public SwigPyIterator_T<P> {
 public:
  using SwigPyIterator_T<P>::SwigPyIterator_T;
  using SwigPyIterator_T<P>::current;

  PyObject* value() const override {
    return detail::guarded([&]() -> PyObject* { return current.read(F()); });
  }
  SwigPyIterator* incr(size_t n = 1) override {
    return detail::guarded([&]() -> SwigPyIterator* {
      current.forward(n);
      return this;
    });
  }
  SwigPyIterator* decr(size_t n = 1) override {
    return detail::guarded([&]() -> SwigPyIterator* {
      current.backward(n);
      return this;
    });
  }
  SwigPyIterator* copy() const override { return new SwigPyIteratorOpen_T(*this); }
};

// The range of a closed iterator over an indexed container: from 0 to the
// size at the time it was made, cut short when the container has shrunk.
template <class Seq>
struct ClosedRange {
  std::int64_t end;
  ClosedRange(const Seq& c) : end(static_cast<std::int64_t>(c.size())) {}

  std::int64_t live_end(const Quorvelan::containers::IndexPosition<Seq>& p) const {
    const std::int64_t size = static_cast<std::int64_t>(p.link.get().size());
    return size < end ? size : end;
  }
  bool at_end(const Quorvelan::containers::IndexPosition<Seq>& p) const { return p.index >= live_end(p); }
  // Moves up to n steps; false when the end stopped it (the position is then the end).
  bool forward(Quorvelan::containers::IndexPosition<Seq>& p, size_t n) const {
    if (n == 0)
      return true;
    const std::int64_t last = live_end(p);
    if (p.index >= last || n > static_cast<size_t>(last - p.index)) {
      p.index = last;
      return false;
    }
    p.index += static_cast<std::int64_t>(n);
    return true;
  }
  bool backward(Quorvelan::containers::IndexPosition<Seq>& p, size_t n) const {
    const std::int64_t last = live_end(p);
    if (p.index > last)
      p.index = last;
    if (n > static_cast<size_t>(p.index)) {
      p.index = 0;
      return false;
    }
    p.index -= static_cast<std::int64_t>(n);
    return true;
  }
};

// The range of a closed iterator over a map: from the entry that was first
// when it was made (or the end, for a map that was empty) to the map's end.
template <class Map>
struct ClosedKeyRange {
  Quorvelan::containers::KeyPosition<Map> first;
  explicit ClosedKeyRange(const Quorvelan::containers::KeyPosition<Map>& p) : first(p) {}

  bool at_end(const Quorvelan::containers::KeyPosition<Map>& p) const { return p.at_end; }
  bool forward(Quorvelan::containers::KeyPosition<Map>& p, size_t n) const {
    for (; n > 0; --n) {
      if (p.at_end)
        return false;
      p.forward(1);
    }
    return true;
  }
  bool backward(Quorvelan::containers::KeyPosition<Map>& p, size_t n) const {
    for (; n > 0; --n) {
      if (!first.before(p))
        return false;
      p.backward(1);
    }
    return true;
  }
};

template <class P>
struct closed_range_of;
template <class Seq>
struct closed_range_of<Quorvelan::containers::IndexPosition<Seq>> {
  using type = ClosedRange<Seq>;
};
template <class Map>
struct closed_range_of<Quorvelan::containers::KeyPosition<Map>> {
  using type = ClosedKeyRange<Map>;
};

template <class P, class V, class F>
class SwigPyIteratorClosed_T : public SwigPyIterator_T<P> {
  using Range = typename closed_range_of<P>::type;

 public:
  SwigPyIteratorClosed_T(PyObject* seq, P position, Range range)
      : SwigPyIterator_T<P>(seq, std::move(position)), range_(std::move(range)) {}
  using SwigPyIterator_T<P>::current;

  PyObject* value() const override {
    return detail::guarded([&]() -> PyObject* {
      if (range_.at_end(current))
        return stop();
      return current.read(F());
    });
  }
  SwigPyIterator* incr(size_t n = 1) override {
    return detail::guarded([&]() -> SwigPyIterator* {
      return range_.forward(current, n) ? this : stop();
    });
  }
  SwigPyIterator* decr(size_t n = 1) override {
    return detail::guarded([&]() -> SwigPyIterator* {
      return range_.backward(current, n) ? this : stop();
    });
  }
  SwigPyIterator* copy() const override { return new SwigPyIteratorClosed_T(*this); }

 private:
  static std::nullptr_t stop() {
    PyErr_SetNone(PyExc_StopIteration);
    return nullptr;
  }
  Range range_;
};

// Map iterators that yield only the key or only the mapped value of each entry.
template <class P, class V = typename P::container_type::value_type>
using SwigPyMapKeyIterator_T = SwigPyIteratorClosed_T<P, V, from_key_oper<V>>;
template <class P, class V = typename P::container_type::value_type>
using SwigPyMapValueIterator_T = SwigPyIteratorClosed_T<P, V, from_value_oper<V>>;

}  // namespace swig

namespace Quorvelan {
namespace containers {

// Owned iterator results for the container operations: open ones at a
// position, closed ones over a range, both referring to `container` (the
// container's Python object).
template <class V, class F = swig::from_oper<V>, class P>
PyObject* open_iterator(PyObject* container, P position) {
  swig::SwigPyIterator* it = new swig::SwigPyIteratorOpen_T<P, V, F>(container, std::move(position));
  return bind::owned(it, runtime::Rec::SwigPyIterator);
}

template <class V, class F = swig::from_oper<V>, class P, class Range>
PyObject* closed_iterator(PyObject* container, P position, Range range) {
  swig::SwigPyIterator* it =
      new swig::SwigPyIteratorClosed_T<P, V, F>(container, std::move(position), std::move(range));
  return bind::owned(it, runtime::Rec::SwigPyIterator);
}

}  // namespace containers
}  // namespace Quorvelan
