// Positions inside the containers, as the iterator family holds them: an
// element index or a map key, together with a link to the container's
// pointer object. Every use resolves the container afresh and checks the
// position against it, so a position outlives any change of its container
// (growth, reallocation, removal, swap, destruction) without ever touching
// storage that is no longer there: the worst it meets is a Python error.
#pragma once

#include <Python.h>

#include <cstddef>     // size_t, ptrdiff_t
#include <cstdint>     // int64_t
#include <functional>  // std::less
#include <iterator>    // std::prev
#include <utility>     // std::move

#include "bind/errors.h"              // raise
#include "runtime/runtime.h"           // pointer objects, convert_pointer

namespace Quorvelan {
namespace containers {

// A counted reference to the pointer object that holds a container. The
// address is read at every use: a destroyed container reads as null.
template <class C>
class ContainerLink {
 public:
  explicit ContainerLink(PyObject* pointer_object) : object_(pointer_object) { Py_XINCREF(object_); }
  ContainerLink(const ContainerLink& other) : object_(other.object_) { Py_XINCREF(object_); }
  ContainerLink& operator=(const ContainerLink& other) {
    Py_XINCREF(other.object_);
    Py_XDECREF(object_);
    object_ = other.object_;
    return *this;
  }
  ~ContainerLink() { Py_XDECREF(object_); }

  C* address() const { return object_ ? static_cast<C*>(runtime::pointer_address(object_)) : nullptr; }
  C& get() const {
    C* c = address();
    if (!c)
      bind::raise(PyExc_RuntimeError, "the iterator's container no longer exists");
    return *c;
  }

 private:
  PyObject* object_;
};

// The link to the pointer object through which `object` (a wrapped
// container that the wrapper has just converted) holds its container.
template <class C>
ContainerLink<C> link_to(PyObject* object, runtime::Rec rec) {
  void* address = nullptr;
  runtime::PointerObject* matched = nullptr;
  runtime::convert_pointer(object, runtime::record(rec), &address, &matched);
  return ContainerLink<C>(reinterpret_cast<PyObject*>(matched));
}

inline void raise_out_of_range() { bind::raise(PyExc_IndexError, "iterator out of range"); }

// An element position of a vector or fixed-size array: 0 … size, size being
// the end. Moves that would leave 0 … size are refused.
template <class Seq>
struct IndexPosition {
  using container_type = Seq;
  ContainerLink<Seq> link;
  std::int64_t index;

  static std::int64_t size_of(const Seq& c) { return static_cast<std::int64_t>(c.size()); }

  void forward(std::size_t n) {
    if (n == 0)
      return;
    const std::int64_t size = size_of(link.get());
    if (index > size || n > static_cast<std::size_t>(size - index))
      raise_out_of_range();
    index += static_cast<std::int64_t>(n);
  }
  void backward(std::size_t n) {
    if (n == 0)
      return;
    const std::int64_t size = size_of(link.get());
    if (index < 0 || n > static_cast<std::size_t>(index) ||
        index - static_cast<std::int64_t>(n) > size)
      raise_out_of_range();
    index -= static_cast<std::int64_t>(n);
  }
  template <class F>
  PyObject* read(F convert) const {
    Seq& c = link.get();
    if (index < 0 || index >= size_of(c))
      raise_out_of_range();
    return convert(c[static_cast<std::size_t>(index)]);
  }
  template <class F>
  PyObject* read_before(F convert) const {
    Seq& c = link.get();
    if (index <= 0 || index > size_of(c))
      raise_out_of_range();
    return convert(c[static_cast<std::size_t>(index - 1)]);
  }
  bool same_place(const IndexPosition& other) const {
    return link.address() == other.link.address() && index == other.index;
  }
  std::ptrdiff_t steps_to(const IndexPosition& other) const { return other.index - index; }
};

// A position in an ordered map: an entry's key, or the end. The key stays
// valid whatever happens to the map; an entry that was removed reads as an
// error, and moving from it goes to its neighbours in key order.
template <class Map>
struct KeyPosition {
  using container_type = Map;
  using key_type = typename Map::key_type;
  using iterator = typename Map::iterator;
  ContainerLink<Map> link;
  bool at_end;
  key_type key;

  KeyPosition(ContainerLink<Map> l, Map& m, iterator it) : link(std::move(l)), at_end(true), key() {
    place(m, it);
  }

  void place(Map& m, iterator it) {
    at_end = it == m.end();
    if (!at_end)
      key = it->first;
  }
  // Where the position stands in the map: its entry, or where that entry would be.
  iterator locate(Map& m) const { return at_end ? m.end() : m.lower_bound(key); }

  void forward(std::size_t n) {
    Map& m = link.get();
    for (; n > 0; --n) {
      if (at_end)
        raise_out_of_range();
      place(m, m.upper_bound(key));
    }
  }
  void backward(std::size_t n) {
    Map& m = link.get();
    for (; n > 0; --n) {
      iterator it = locate(m);
      if (it == m.begin())
        raise_out_of_range();
      place(m, std::prev(it));
    }
  }
  iterator entry(Map& m) const {
    if (at_end)
      raise_out_of_range();
    iterator it = m.find(key);
    if (it == m.end())
      bind::raise(PyExc_IndexError, "iterator entry was removed");
    return it;
  }
  template <class F>
  PyObject* read(F convert) const {
    Map& m = link.get();
    return convert(*entry(m));
  }
  template <class F>
  PyObject* read_before(F convert) const {
    Map& m = link.get();
    iterator it = locate(m);
    if (it == m.begin())
      raise_out_of_range();
    return convert(*std::prev(it));
  }
  // Order of positions within one map: the end comes after every key.
  bool before(const KeyPosition& other) const {
    if (at_end)
      return false;
    return other.at_end || std::less<key_type>()(key, other.key);
  }
  bool same_place(const KeyPosition& other) const {
    return link.address() == other.link.address() && !before(other) && !other.before(*this);
  }
  std::ptrdiff_t steps_to(const KeyPosition& other) const {
    Map& m = link.get();
    if (link.address() != other.link.address())
      bind::raise(PyExc_ValueError, "iterators of different containers");
    if (other.before(*this))
      return -other.steps_to(*this);
    std::ptrdiff_t steps = 0;
    for (iterator it = locate(m), last = other.locate(m); it != last; ++it)
      ++steps;
    return steps;
  }
};

// The reverse of a position: it designates the element just before the
// position it wraps, and moves the other way.
template <class P>
struct ReversePosition {
  using container_type = typename P::container_type;
  P base;

  void forward(std::size_t n) { base.backward(n); }
  void backward(std::size_t n) { base.forward(n); }
  template <class F>
  PyObject* read(F convert) const {
    return base.read_before(convert);
  }
  bool same_place(const ReversePosition& other) const { return base.same_place(other.base); }
  std::ptrdiff_t steps_to(const ReversePosition& other) const { return other.base.steps_to(base); }
};

}  // namespace containers
}  // namespace Quorvelan
