// The fixed-size array classes (Double3Array, Double9Array): the sequence
// protocol of the vectors without anything that would change the length.
// Slices are accepted only when they cover the whole array, in order or
// reversed; deletion is always refused. The storage of an array never
// moves, so nothing is detached here (an array inside a vector's element is
// detached by that vector).
#pragma once

#include <Python.h>

#include <algorithm>  // std::reverse
#include <cstddef>    // size_t, ptrdiff_t
#include <stdexcept>  // std::invalid_argument
#include <string>     // texts

#include "bind/bind.h"               // the rule book
#include "containers/arguments.h"    // Sequence, SelfInDispatcher, Slice
#include "containers/entries.h"      // EntrySpec, EntryTable, overloads_of
#include "containers/indexed_class.h"  // IndexedClass
#include "containers/iterators.h"    // open_iterator, closed_iterator
#include "containers/slice_rules.h"  // clamp_slice_bounds, resolve_index

namespace Quorvelan {
namespace containers {

// Fixed-length arrays of doubles get the read and element-write protocol of the vectors here,
// while every operation that would change the length throws std::invalid_argument, which the
// handlers passed with each form then report.
template <class Traits>
class ArrayClass : public IndexedClass<Traits> {
  using Base = IndexedClass<Traits>;
  using Arr = typename Traits::Container;
  using Base::self;
  using Base::self_const;
  // The compile-time length bounds every index and decides which slices are accepted.
  static constexpr std::size_t N = std::tuple_size<Arr>::value;

  // The type texts are derived from Traits::native and feed both the descriptors' failure messages
  // and the no-match prototype lists.
  struct Texts {
    std::string n = Traits::native;
    std::string ptr = n + " *", const_ptr = n + " const *";
    std::string difference = n + "::difference_type", value = n + "::value_type";
    std::string source = n + " const &", partner = n + " &", slice = "SWIGPY_SLICEOBJECT *";
    bind::Overloads construct = overloads_of({n + "::array()", n + "::array(" + source + ")"});
    bind::Overloads getitem = overloads_of(
        {n + "::__getitem__(" + slice + ")", n + "::__getitem__(" + difference + ") const"});
    bind::Overloads setitem = overloads_of({n + "::__setitem__(" + slice + "," + source + ")",
                                            n + "::__setitem__(" + slice + ")",
                                            n + "::__setitem__(" + difference + "," + value + " const &)"});
    bind::Overloads delitem =
        overloads_of({n + "::__delitem__(" + difference + ")", n + "::__delitem__(" + slice + ")"});
    bind::Overloads setslice =
        overloads_of({n + "::__setslice__(" + difference + "," + difference + ")",
                      n + "::__setslice__(" + difference + "," + difference + "," + source + ")"});
  };
  // A function-local static builds the strings once, so the c_str pointers that the descriptor
  // factories below hand out stay valid for the rest of the program.
  static const Texts& texts() {
    static const Texts t;
    return t;
  }

  // Inside a dispatcher, the check accepts anything the container conversion accepts, so a list
  // picks this form, but convert then requires a wrapped array and reports that list as the wrong
  // type.
  static SelfInDispatcher<Traits> self_checked() { return {texts().ptr.c_str()}; }
  static SelfInDispatcher<Traits> self_checked_const() { return {texts().const_ptr.c_str()}; }
  static bind::Integer<std::ptrdiff_t> index() { return {texts().difference.c_str()}; }
  static bind::Number value() { return {texts().value.c_str()}; }
  static Sequence<Traits> source() { return {texts().source.c_str()}; }

  [[noreturn]] static void refuse_deletion() {
    throw std::invalid_argument("std::array object does not support item deletion");
  }
  // Whether a slice request covers the whole array reversed (else in
  // order); any other slice is refused with `message`.
  static bool whole_reversed(const SliceRequest& r, const char* message) {
    // Bounds are checked after clamping. For a 3-element array, slice_request turns a[:] into
    // start 0, stop 3, step 1 and a[::-1] into 2, -1, -1, which are the two accepted shapes;
    // a[0:2] is refused with the given message.
    const SliceBounds b = clamp_slice_bounds(r, static_cast<std::int64_t>(N));
    const auto n = static_cast<std::int64_t>(N);
    if (b.step == 1 && b.first == 0 && b.limit == n)
      return false;
    if (b.step == -1 && b.first == n - 1 && b.limit == -1)
      return true;
    throw std::invalid_argument(message);
  }
  static constexpr const char* kGetting =
      "std::array object only supports getting a slice that is the size of the array";
  static constexpr const char* kSetting =
      "std::array object only supports setting a slice that is the size of the array";

  // The result is a new owned copy rather than a view, so it does not track later changes to the
  // array.
  static PyObject* read(const Arr& a, const SliceRequest& r) {
    const bool reversed = whole_reversed(r, kGetting);
    Arr* out = new Arr(a);
    if (reversed)
      std::reverse(out->begin(), out->end());
    return bind::owned(out, Traits::rec);
  }
  static void write(Arr& a, const SliceRequest& r, const Arr& source) {
    const bool reversed = whole_reversed(r, kSetting);
    // Without the copy, a[::-1] = a on [1,2,3] would read elements that are already overwritten
    // and give [3,2,3] instead of [3,2,1].
    const Arr copy = source;  // the source may be this very array
    for (std::size_t i = 0; i < N; ++i)
      a[i] = copy[reversed ? N - 1 - i : i];
  }
  // __getslice__ and __setslice__ pass plain bounds with step 1, so negative values get none of
  // the length adjustment that slice_request applies.
  static SliceRequest raw(std::ptrdiff_t i, std::ptrdiff_t j) { return SliceRequest{i, j, 1}; }

  // With no argument, the array is value-initialised, giving all zeros; with one argument, it is
  // copied from any value that source() converts.
  static PyObject* construct(bind::Call c) {
    auto make = [](Arr* a) { return bind::constructed(a, Traits::rec); };
    return bind::dispatch(c, texts().construct, bind::form(bind::params(), [make] { return make(new Arr{}); }),
                          bind::form(bind::params(source()), [make](const Arr& s) { return make(new Arr(s)); }));
  }
  // The slice form is tried first. An element is returned as a double by value, so no view or
  // keep-alive is involved.
  static PyObject* getitem(bind::Call c) {
    return bind::dispatch(
        c, texts().getitem,
        bind::form(bind::params(self_checked(), Slice),
                   [](Arr& a, PyObject* s) { return read(a, slice_request(s, N)); }, bind::kSliceHandlers),
        bind::form(bind::params(self_checked_const(), index()),
                   [](Arr& a, std::ptrdiff_t i) { return a[resolve_index(i, N)]; }, bind::kIndexHandlers));
  }
  // The forms differ in their argument count. A slice with no value, which is how deletion arrives
  // here, is refused, while a slice with a source goes to write, which accepts only a whole-array
  // slice.
  static PyObject* setitem(bind::Call c) {
    return bind::dispatch(
        c, texts().setitem,
        bind::form(bind::params(self_checked(), Slice), [](Arr&, PyObject*) { refuse_deletion(); },
                   bind::kSliceHandlers),
        bind::form(bind::params(self_checked(), Slice, source()),
                   [](Arr& a, PyObject* s, const Arr& from) { write(a, slice_request(s, N), from); },
                   bind::kSliceHandlers),
        bind::form(bind::params(self_checked(), index(), value()),
                   [](Arr& a, std::ptrdiff_t i, double x) { a[resolve_index(i, N)] = x; }, bind::kIndexHandlers));
  }
  static PyObject* delitem(bind::Call c) {
    return bind::dispatch(
        c, texts().delitem,
        bind::form(bind::params(self_checked(), Slice), [](Arr&, PyObject*) { refuse_deletion(); },
                   bind::kSliceHandlers),
        bind::form(bind::params(self_checked(), index()),
                   [](Arr&, std::ptrdiff_t i) {
                     // The index is resolved first, so an invalid index reports its own error
                     // before deletion is refused.
                     resolve_index(i, N);
                     refuse_deletion();
                   },
                   bind::kSliceHandlers));
  }
  // This has a single form and no dispatcher, so self() takes only a wrapped array.
  static PyObject* getslice(bind::Call c) {
    return bind::tuple(
        c, bind::params(self(), index(), index()),
        [](Arr& a, std::ptrdiff_t i, std::ptrdiff_t j) { return read(a, raw(i, j)); }, bind::kSliceHandlers);
  }
  // Without a source, a zero-filled array is written, so a[0:3] on a 3-element array clears it;
  // any other bounds are refused.
  static PyObject* setslice(bind::Call c) {
    return bind::dispatch(
        c, texts().setslice,
        bind::form(bind::params(self_checked(), index(), index()),
                   [](Arr& a, std::ptrdiff_t i, std::ptrdiff_t j) { write(a, raw(i, j), Arr{}); },
                   bind::kSliceHandlers),
        bind::form(bind::params(self_checked(), index(), index(), source()),
                   [](Arr& a, std::ptrdiff_t i, std::ptrdiff_t j, const Arr& from) { write(a, raw(i, j), from); },
                   bind::kSliceHandlers));
  }
  // Deletion is refused whatever the bounds are.
  static PyObject* delslice(bind::Call c) {
    return bind::tuple(
        c, bind::params(self(), index(), index()), [](Arr&, std::ptrdiff_t, std::ptrdiff_t) { refuse_deletion(); },
        bind::kSliceHandlers);
  }
  static PyObject* front(bind::Call c) {
    return bind::one(c, self_const(), [](Arr& a) { return a.front(); });
  }
  static PyObject* back(bind::Call c) {
    return bind::one(c, self_const(), [](Arr& a) { return a.back(); });
  }
  static PyObject* fill(bind::Call c) {
    return bind::tuple(c, bind::params(self(), value()), [](Arr& a, double x) { a.fill(x); });
  }
  static PyObject* swap(bind::Call c) {
    // The partner must be a wrapped array of the same class, since a Reference descriptor converts
    // no other Python value, and the swap exchanges the contents of the two arrays in place.
    const bind::Reference<Arr> partner{Traits::rec, texts().partner.c_str()};
    return bind::tuple(c, bind::params(self(), partner), [](Arr& a, Arr& b) { a.swap(b); });
  }
  // The non-const pointer text names the type in failure messages for the delete entry.
  static PyObject* destroy(bind::Call c) {
    return bind::destroy(c, bind::Pointer<Arr>{Traits::rec, texts().ptr.c_str()});
  }

 public:
  // These are shorthands for the entry table: O is one object (METH_O) and V is an argument tuple
  // (METH_VARARGS).
  static constexpr int O = bind::kOneObject, V = bind::kTuple;
  // Each entry gives a prefix and a suffix for the class's entry name, its calling convention and
  // its body. __nonzero__ and __bool__ share one body, as do __len__ and size, and the shared
  // attach entry comes last.
  static constexpr EntrySpec kEntries[] = {
      {"new_", "", V, &construct},
      {"", "_iterator", O, &Base::iterator},
      {"", "___nonzero__", O, &Base::nonzero},
      {"", "___bool__", O, &Base::nonzero},
      {"", "___len__", O, &Base::size},
      {"", "_size", O, &Base::size},
      {"", "_empty", O, &Base::empty},
      {"", "___getitem__", V, &getitem},
      {"", "___setitem__", V, &setitem},
      {"", "___delitem__", V, &delitem},
      {"", "___getslice__", V, &getslice},
      {"", "___setslice__", V, &setslice},
      {"", "___delslice__", V, &delslice},
      {"", "_front", O, &front},
      {"", "_back", O, &back},
      {"", "_fill", V, &fill},
      {"", "_swap", V, &swap},
      {"", "_begin", O, &Base::begin},
      {"", "_end", O, &Base::end},
      {"", "_rbegin", O, &Base::rbegin},
      {"", "_rend", O, &Base::rend},
      {"delete_", "", O, &destroy},
      {"", "_swigregister", O, &Base::register_class},
      attach_spec(),
  };
};

}  // namespace containers
}  // namespace Quorvelan
