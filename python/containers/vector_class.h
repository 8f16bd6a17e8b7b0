// The vector classes (DoubleVector, UnsignedIntVector, SymOpVector,
// ScatteringFactorEntryVector): one class template over a record of types
// and texts (traits.h), giving the 35 method-table entries of a class.
//
// Elements of class type are handed out as views into the vector's storage
// that keep the vector alive. Every call that moves elements or storage
// (anything that inserts, removes, reallocates or swaps) first detaches the
// views handed out so far (view_registry.h): a stale view is refused by
// every wrapper instead of reaching storage that has moved. Iterators hold
// an index and check it at each use (positions.h).
#pragma once

#include <Python.h>

#include <cstddef>      // size_t, ptrdiff_t
#include <memory>       // std::allocator
#include <stdexcept>    // std::out_of_range
#include <string>       // texts
#include <type_traits>  // std::is_arithmetic_v

#include "bind/bind.h"                  // the rule book
#include "containers/arguments.h"       // Sequence, SelfInDispatcher, Slice, PositionArg
#include "containers/entries.h"         // EntrySpec, EntryTable, overloads_of
#include "containers/indexed_class.h"   // IndexedClass
#include "containers/iterators.h"       // open_iterator, closed_iterator
#include "containers/slice_rules.h"     // read_slice, assign_slice, delete_slice
#include "containers/view_registry.h"   // expose_storage, detach_views

namespace Quorvelan {
namespace containers {

// All members are static, and kEntries exposes them as function pointers. The iterator, size,
// empty, begin/end and register entries come from IndexedClass, and the rest are defined here.
template <class Traits>
class VectorClass : public IndexedClass<Traits> {
  using Base = IndexedClass<Traits>;
  using T = typename Traits::Element;
  using Vec = typename Traits::Container;
  using Forward = typename Base::Forward;
  using Base::at;
  using Base::self;
  using Base::self_const;

  // This flag is true for SymOp and ScatteringFactorEntry and false for double and unsigned int.
  // It decides whether element_result returns a view or a copy, and whether changing detaches
  // anything.
  static constexpr bool kViews = !std::is_arithmetic_v<T>;

  // These are the signature texts for every entry, all built once from the native name.
  struct Texts {
    std::string n = Traits::native;
    std::string ptr = n + " *", const_ptr = n + " const *";
    std::string difference = n + "::difference_type", size = n + "::size_type";
    // View-type elements are named as const references and arithmetic ones by value. This matches
    // whether element_result returns a view or a copy.
    std::string value = n + (kViews ? "::value_type const &" : "::value_type");
    std::string iterator = n + "::iterator";
    std::string sequence = std::string(Traits::long_form) + " const &";
    std::string own_sequence = n + " const &", partner = n + " &";
    std::string vt = n + "::value_type const &", slice = "SWIGPY_SLICEOBJECT *";
    // Each Overloads list gives the signature texts that bind::dispatch receives for an entry with
    // several forms.
    bind::Overloads construct = overloads_of(
        {n + "::vector()", n + "::vector(" + own_sequence + ")", n + "::vector(" + size + ")",
         n + "::vector(" + size + "," + vt + ")"});
    bind::Overloads getitem = overloads_of(
        {n + "::__getitem__(" + slice + ")", n + "::__getitem__(" + difference + ") const"});
    bind::Overloads setitem = overloads_of({n + "::__setitem__(" + slice + "," + sequence + ")",
                                            n + "::__setitem__(" + slice + ")",
                                            n + "::__setitem__(" + difference + "," + vt + ")"});
    bind::Overloads delitem =
        overloads_of({n + "::__delitem__(" + difference + ")", n + "::__delitem__(" + slice + ")"});
    bind::Overloads setslice = overloads_of(
        {n + "::__setslice__(" + difference + "," + difference + ")",
         n + "::__setslice__(" + difference + "," + difference + "," + sequence + ")"});
    bind::Overloads erase =
        overloads_of({n + "::erase(" + iterator + ")", n + "::erase(" + iterator + "," + iterator + ")"});
    bind::Overloads insert = overloads_of({n + "::insert(" + iterator + "," + vt + ")",
                                           n + "::insert(" + iterator + "," + size + "," + vt + ")"});
    bind::Overloads resize =
        overloads_of({n + "::resize(" + size + ")", n + "::resize(" + size + "," + vt + ")"});
  };
  // The function-local static is built on first use and lives until exit. This keeps the c_str()
  // pointers handed to the parameter objects below valid for every later call.
  static const Texts& texts() {
    static const Texts t;
    return t;
  }

  // Parameters.
  static SelfInDispatcher<Traits> self_checked() { return {texts().ptr.c_str()}; }
  static SelfInDispatcher<Traits> self_checked_const() { return {texts().const_ptr.c_str()}; }
  // Indices are signed, so a negative index reaches resolve_index and counts from the end.
  static bind::Integer<std::ptrdiff_t> index() { return {texts().difference.c_str()}; }
  static bind::Integer<std::size_t> count() { return {texts().size.c_str()}; }
  static auto element() { return element_arg<T>(texts().value.c_str()); }
  static Sequence<Traits> sequence() { return {texts().sequence.c_str()}; }
  // A position parameter arrives as a Forward, which holds the owning container's link and an
  // index. place checks both.
  static PositionArg<Forward> position() { return {texts().iterator.c_str()}; }

  // Helpers.
  static void changing(Vec& v) {
    // Callers invoke this only after every check has passed. A refused call therefore leaves
    // earlier views attached, and for arithmetic elements it does nothing.
    if constexpr (kViews)
      detach_views(&v);
  }
  // For views, the current storage range is registered first, so the view created next at &v[i] is
  // tracked. The Python self object is passed as the view's owner, which keeps the vector alive.
  static PyObject* element_result(PyObject* container, Vec& v, std::size_t i) {
    if constexpr (kViews) {
      expose_storage(&v, v.data(), v.data() + v.size());
      return bind::view(&v[i], Element<T>::rec, container);
    } else {
      return Element<T>::to_python(v[i]);
    }
  }
  // Slice reads return a new heap vector that passes to Python under the container's record.
  static PyObject* owned(Vec* v) { return bind::owned(v, Traits::rec); }
  // The index of a position in `v`: it must be one of v's own positions,
  // an element's (or the end, where allowed).
  static std::size_t place(const Forward& p, const Vec& v, bool end_allowed) {
    // An iterator taken from another vector is refused with ValueError before any index check.
    if (p.link.address() != &v)
      bind::raise(PyExc_ValueError, "iterator belongs to another container");
    const auto size = static_cast<std::ptrdiff_t>(v.size());
    // With size 3, index 3 passes only when end_allowed is true (insert and range erase). Negative
    // indices always fail.
    if (p.index < 0 || p.index > size || (!end_allowed && p.index == size))
      bind::raise(PyExc_IndexError, "iterator out of range");
    return static_cast<std::size_t>(p.index);
  }
  // assign_slice may not read from the vector it changes, so self-assignment copies first. The
  // notice defers detaching until assign_slice's checks pass, so an extended-slice size mismatch
  // leaves views attached.
  static void assign(Vec& v, const SliceRequest& r, const Vec& source) {
    auto notice = [&v] { changing(v); };
    if (&source == &v) {
      const Vec copy(source);  // read the source as it was before the change
      assign_slice(v, r, copy, notice);
    } else {
      assign_slice(v, r, source, notice);
    }
  }
  // delete_slice calls the notice only for a nonempty selection, so deleting an empty slice
  // detaches nothing.
  static void remove(Vec& v, const SliceRequest& r) { delete_slice(v, r, [&v] { changing(v); }); }
  // Old-style slices are clamped rather than counted from the end. For a size-4 vector, raw(-1,
  // 10) selects positions 0 to 3.
  static SliceRequest raw(std::ptrdiff_t i, std::ptrdiff_t j) { return SliceRequest{i, j, 1}; }

  // Entries.
  static PyObject* construct(bind::Call c) {
    auto make = [](Vec* v) { return bind::constructed(v, Traits::rec); };
    // The four forms create an empty vector, n default elements, a copy of a sequence, and n
    // copies of one element.
    return bind::dispatch(
        c, texts().construct, bind::form(bind::params(), [make] { return make(new Vec()); }),
        bind::form(bind::params(count()), [make](std::size_t n) { return make(new Vec(n)); }),
        bind::form(bind::params(Sequence<Traits>{texts().own_sequence.c_str()}),
                   [make](const Vec& s) { return make(new Vec(s)); }),
        bind::form(bind::params(count(), element()),
                   [make](std::size_t n, const T& x) { return make(new Vec(n, x)); }));
  }
  static PyObject* capacity(bind::Call c) {
    return bind::one(c, self_const(), [](Vec& v) { return v.capacity(); });
  }
  // The slice form returns a new, independent vector. The index form returns a view or a copy of
  // one element, with raw[0] (the self object) as the view's owner.
  static PyObject* getitem(bind::Call c) {
    return bind::dispatch(
        c, texts().getitem,
        bind::form(bind::params(self_checked(), Slice),
                   [](Vec& v, PyObject* s) { return owned(new Vec(read_slice(v, slice_request(s, v.size())))); },
                   bind::kSliceHandlers),
        bind::form(bind::params(self_checked_const(), index()),
                   [](const bind::Args& raw, Vec& v, std::ptrdiff_t i) {
                     // With size 5, i = -1 selects 4, while i = -6 throws std::out_of_range for
                     // kIndexHandlers to report.
                     return element_result(raw[0], v, resolve_index(i, v.size()));
                   },
                   bind::kIndexHandlers));
  }
  // A slice without a sequence deletes that slice. Index assignment writes in place without
  // calling changing, because storage does not move and existing views stay valid.
  static PyObject* setitem(bind::Call c) {
    return bind::dispatch(
        c, texts().setitem,
        bind::form(bind::params(self_checked(), Slice),
                   [](Vec& v, PyObject* s) { remove(v, slice_request(s, v.size())); }, bind::kSliceHandlers),
        bind::form(bind::params(self_checked(), Slice, sequence()),
                   [](Vec& v, PyObject* s, const Vec& source) { assign(v, slice_request(s, v.size()), source); },
                   bind::kSliceHandlers),
        bind::form(bind::params(self_checked(), index(), element()),
                   [](Vec& v, std::ptrdiff_t i, const T& x) { v[resolve_index(i, v.size())] = x; },
                   bind::kIndexHandlers));
  }
  static PyObject* delitem(bind::Call c) {
    return bind::dispatch(
        c, texts().delitem,
        bind::form(bind::params(self_checked(), Slice),
                   [](Vec& v, PyObject* s) { remove(v, slice_request(s, v.size())); }, bind::kSliceHandlers),
        bind::form(bind::params(self_checked(), index()),
                   [](Vec& v, std::ptrdiff_t i) {
                     // The index is resolved before detaching, so a bad index leaves views
                     // attached.
                     const std::size_t k = resolve_index(i, v.size());
                     changing(v);
                     v.erase(v.begin() + static_cast<std::ptrdiff_t>(k));
                   },
                   bind::kSliceHandlers));
  }
  // Both indices are clamped to [0, size] with step 1, and the result is a new vector.
  static PyObject* getslice(bind::Call c) {
    return bind::tuple(
        c, bind::params(self(), index(), index()),
        [](Vec& v, std::ptrdiff_t i, std::ptrdiff_t j) { return owned(new Vec(read_slice(v, raw(i, j)))); },
        bind::kSliceHandlers);
  }
  static PyObject* setslice(bind::Call c) {
    return bind::dispatch(
        c, texts().setslice,
        bind::form(bind::params(self_checked(), index(), index()),
                   [](Vec& v, std::ptrdiff_t i, std::ptrdiff_t j) { assign(v, raw(i, j), Vec()); },
                   bind::kSliceHandlers),
        bind::form(bind::params(self_checked(), index(), index(), sequence()),
                   [](Vec& v, std::ptrdiff_t i, std::ptrdiff_t j, const Vec& source) {
                     assign(v, raw(i, j), source);
                   },
                   bind::kSliceHandlers));
  }
  static PyObject* delslice(bind::Call c) {
    return bind::tuple(
        c, bind::params(self(), index(), index()),
        [](Vec& v, std::ptrdiff_t i, std::ptrdiff_t j) { remove(v, raw(i, j)); }, bind::kSliceHandlers);
  }
  // The last element is copied out before pop_back destroys it. The result is always a copy, never
  // a view.
  static PyObject* pop(bind::Call c) {
    return bind::one(
        c, self(),
        [](Vec& v) {
          if (v.empty())
            throw std::out_of_range("pop from empty container");
          const T last = v.back();
          changing(v);
          v.pop_back();
          return Element<T>::to_python(last);
        },
        bind::kIndexHandlers);
  }
  // This handler is registered as both _append and _push_back. It detaches first because growth
  // may reallocate storage.
  static PyObject* append(bind::Call c) {
    return bind::tuple(c, bind::params(self(), element()), [](Vec& v, const T& x) {
      changing(v);
      v.push_back(x);
    });
  }
  static PyObject* pop_back(bind::Call c) {
    return bind::one(c, self(), [](Vec& v) {
      if (v.empty())
        bind::raise(PyExc_IndexError, "pop_back from empty container");
      changing(v);
      v.pop_back();
    });
  }
  // front and back share element_result with __getitem__, so a class-type element comes back as a
  // view.
  static PyObject* front(bind::Call c) {
    return bind::one(c, self_const(), [](const bind::Args& raw, Vec& v) {
      if (v.empty())
        bind::raise(PyExc_IndexError, "front of empty container");
      return element_result(raw[0], v, 0);
    });
  }
  static PyObject* back(bind::Call c) {
    return bind::one(c, self_const(), [](const bind::Args& raw, Vec& v) {
      if (v.empty())
        bind::raise(PyExc_IndexError, "back of empty container");
      return element_result(raw[0], v, v.size() - 1);
    });
  }
  static PyObject* clear(bind::Call c) {
    return bind::one(c, self(), [](Vec& v) {
      changing(v);
      v.clear();
    });
  }
  // Both vectors are detached, because swapping moves each one's storage to the other.
  static PyObject* swap(bind::Call c) {
    const bind::Reference<Vec> partner{Traits::rec, texts().partner.c_str()};
    return bind::tuple(c, bind::params(self(), partner), [](Vec& v, Vec& w) {
      changing(v);
      changing(w);
      v.swap(w);
    });
  }
  static PyObject* get_allocator(bind::Call c) {
    return bind::one(c, self_const(), [](Vec&) {
      // Allocators hold nothing: every result can share one, which nothing
      // ever frees (the allocator's type has no destroy function).
      static std::allocator<T> shared;
      return bind::checked(runtime::make_result(&shared, runtime::record(Traits::allocator_rec), true));
    });
  }
  // The returned iterator keeps p's index. After the erase, that index designates the element that
  // followed the removed one.
  static PyObject* erase(bind::Call c) {
    return bind::dispatch(
        c, texts().erase,
        bind::form(bind::params(self_checked(), position()),
                   [](const bind::Args& raw, Vec& v, const Forward& p) {
                     const std::size_t k = place(p, v, false);
                     changing(v);
                     v.erase(v.begin() + static_cast<std::ptrdiff_t>(k));
                     return open_iterator<T>(raw[0], p);
                   }),
        bind::form(bind::params(self_checked(), position(), position()),
                   [](const bind::Args& raw, Vec& v, const Forward& first, const Forward& last) {
                     // Both ends may be the end position. With i == j nothing is erased, but views
                     // are still detached.
                     const std::size_t i = place(first, v, true), j = place(last, v, true);
                     if (i > j)
                       bind::raise(PyExc_ValueError, "invalid iterator range");
                     changing(v);
                     v.erase(v.begin() + static_cast<std::ptrdiff_t>(i), v.begin() + static_cast<std::ptrdiff_t>(j));
                     return open_iterator<T>(raw[0], first);
                   }));
  }
  // The first form returns an iterator at the insertion index, which now designates the new
  // element. The n-copies form returns nothing.
  static PyObject* insert(bind::Call c) {
    return bind::dispatch(
        c, texts().insert,
        bind::form(bind::params(self_checked(), position(), element()),
                   [](const bind::Args& raw, Vec& v, const Forward& p, const T& x) {
                     const std::size_t k = place(p, v, true);
                     const T copy = x;  // x may be an element of v
                     changing(v);
                     v.insert(v.begin() + static_cast<std::ptrdiff_t>(k), copy);
                     return open_iterator<T>(raw[0], p);
                   }),
        bind::form(bind::params(self_checked(), position(), count(), element()),
                   [](Vec& v, const Forward& p, std::size_t n, const T& x) {
                     const std::size_t k = place(p, v, true);
                     const T copy = x;
                     changing(v);
                     v.insert(v.begin() + static_cast<std::ptrdiff_t>(k), n, copy);
                   }));
  }
  // The copy is needed because assign destroys the old elements, and x may be one of them.
  static PyObject* assign_n(bind::Call c) {
    return bind::tuple(c, bind::params(self(), count(), element()), [](Vec& v, std::size_t n, const T& x) {
      const T copy = x;
      changing(v);
      v.assign(n, copy);
    });
  }
  static PyObject* resize(bind::Call c) {
    return bind::dispatch(c, texts().resize,
                          bind::form(bind::params(self_checked(), count()),
                                     [](Vec& v, std::size_t n) {
                                       // Views are detached even when shrinking, since the removed
                                       // elements may have views pointing at them.
                                       changing(v);
                                       v.resize(n);
                                     }),
                          bind::form(bind::params(self_checked(), count(), element()),
                                     [](Vec& v, std::size_t n, const T& x) {
                                       const T copy = x;
                                       changing(v);
                                       v.resize(n, copy);
                                     }));
  }
  static PyObject* reserve(bind::Call c) {
    return bind::tuple(c, bind::params(self(), count()), [](Vec& v, std::size_t n) {
      // Views are detached even when n does not exceed capacity and no reallocation happens.
      changing(v);
      v.reserve(n);
    });
  }
  static PyObject* destroy(bind::Call c) {
    // This yields the address to delete, or null when there is nothing to destroy. Views are
    // detached before delete so none point at freed storage, and None is returned either way.
    void* address = bind::release_for_destroy(c, Traits::rec, texts().ptr.c_str());
    if (address) {
      detach_views(address);
      delete static_cast<Vec*>(address);
    }
    return bind::none();
  }

 public:
  // O marks entries that take a single object and V marks entries that take an argument tuple. In
  // the table, _append and _push_back share one handler, and so do ___bool__ and ___nonzero__.
  static constexpr int O = bind::kOneObject, V = bind::kTuple;
  static constexpr EntrySpec kEntries[] = {
      {"new_", "", V, &construct},
      {"", "_iterator", O, &Base::iterator},
      {"", "___nonzero__", O, &Base::nonzero},
      {"", "___bool__", O, &Base::nonzero},
      {"", "___len__", O, &Base::size},
      {"", "_size", O, &Base::size},
      {"", "_empty", O, &Base::empty},
      {"", "_capacity", O, &capacity},
      {"", "___getitem__", V, &getitem},
      {"", "___setitem__", V, &setitem},
      {"", "___delitem__", V, &delitem},
      {"", "___getslice__", V, &getslice},
      {"", "___setslice__", V, &setslice},
      {"", "___delslice__", V, &delslice},
      {"", "_pop", O, &pop},
      {"", "_append", V, &append},
      {"", "_push_back", V, &append},
      {"", "_pop_back", O, &pop_back},
      {"", "_front", O, &front},
      {"", "_back", O, &back},
      {"", "_clear", O, &clear},
      {"", "_swap", V, &swap},
      {"", "_begin", O, &Base::begin},
      {"", "_end", O, &Base::end},
      {"", "_rbegin", O, &Base::rbegin},
      {"", "_rend", O, &Base::rend},
      {"", "_get_allocator", O, &get_allocator},
      {"", "_erase", V, &erase},
      {"", "_insert", V, &insert},
      {"", "_assign", V, &assign_n},
      {"", "_resize", V, &resize},
      {"", "_reserve", V, &reserve},
      {"delete_", "", O, &destroy},
      {"", "_swigregister", O, &Base::register_class},
      attach_spec(),
  };
};

}  // namespace containers
}  // namespace Quorvelan
