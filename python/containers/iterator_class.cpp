// The Python class SwigPyIterator: its 18 method-table entries over the
// native iterator family of iterators.h.
//
// A Python object that refers to an iterator it does not own (the result of
// incr, decr and advance, and the argument of += and -=, which hands its
// ownership to the result) is remembered as a view of that iterator, and
// detached when the iterator is destroyed.
#include <cstddef>  // size_t, ptrdiff_t
#include <memory>   // std::unique_ptr

#include "containers/entries.h"        // EntrySpec, EntryTable
#include "containers/iterators.h"      // swig::SwigPyIterator
#include "containers/view_registry.h"  // expose_storage, track_view, detach_views

namespace Quorvelan {
namespace containers {
namespace {

using runtime::Rec;
using swig::SwigPyIterator;

struct IteratorClass {
  static constexpr const char* kName = "SwigPyIterator";

  // Handlers that move the iterator (incr, decr, next, previous, advance, += and -=) convert their
  // first argument with self(); the handlers that only read it use self_const().
  static bind::Object<SwigPyIterator> self() { return {Rec::SwigPyIterator, "swig::SwigPyIterator *"}; }
  static bind::Object<SwigPyIterator> self_const() {
    return {Rec::SwigPyIterator, "swig::SwigPyIterator const *"};
  }
  // The second operand of distance, equal, ==, != and iterator subtraction, taken as a reference
  // to another SwigPyIterator.
  static bind::Reference<SwigPyIterator> other() {
    return {Rec::SwigPyIterator, "swig::SwigPyIterator const &"};
  }

  // Another Python object over `it`, owned by `owner`, which it keeps alive.
  static PyObject* view_of(SwigPyIterator* it, PyObject* owner) {
    // Registers the iterator's storage, the single object from it to it + 1, before the view is
    // made, so that destroy's detach_views can later find the view through that iterator.
    expose_storage(it, it, it + 1);
    return bind::view(it, Rec::SwigPyIterator, owner);
  }
  // incr, decr and advance return this iterator on success, or null with a Python error set; the
  // null becomes a thrown Python error, and success yields the very iterator that was moved.
  static SwigPyIterator& moved(SwigPyIterator* result) {
    if (!result)
      bind::throw_python_error();
    return *result;
  }
  // value, next and previous return a new reference, or null with a Python error set
  // (StopIteration at a closed range's end); either result goes through bind::checked.
  static PyObject* value_or_fail(PyObject* v) { return bind::checked(v); }

  static PyObject* value(bind::Call c) {
    // Reads the element at the current position without moving.
    return bind::one(c, self_const(), [](SwigPyIterator& it) { return value_or_fail(it.value()); });
  }
  template <bool Forward>
  static PyObject* step(bind::Call c) {
    // Both forms go through `move`; the form without a count passes n = 1. The result is a second
    // Python object over the same native iterator, owned by raw[0], so the caller's object stays
    // alive while the result exists.
    static const bind::Overloads prototypes =
        Forward ? bind::Overloads{"swig::SwigPyIterator::incr(size_t)", "swig::SwigPyIterator::incr()"}
                : bind::Overloads{"swig::SwigPyIterator::decr(size_t)", "swig::SwigPyIterator::decr()"};
    // Example: on a closed range over 5 elements at index 3, incr(3) finds 3 > 5 - 3, sets the
    // index to 5 and sets StopIteration, so moved throws after the position has already reached
    // the end.
    auto move = [](const bind::Args& raw, SwigPyIterator& it, std::size_t n) {
      return view_of(&moved(Forward ? it.incr(n) : it.decr(n)), raw[0]);
    };
    return bind::dispatch(
        c, prototypes,
        bind::form(bind::params(self()), [move](const bind::Args& raw, SwigPyIterator& it) { return move(raw, it, 1); }),
        bind::form(bind::params(self(), bind::Size), move));
  }
  // kIteratorHandlers is passed for the std::invalid_argument that distance throws when the
  // operation is unsupported or the two iterators are of different kinds; for index positions, it
  // at 2 and o at 5 give 3.
  static PyObject* distance(bind::Call c) {
    return bind::tuple(
        c, bind::params(self_const(), other()),
        [](SwigPyIterator& it, SwigPyIterator& o) { return static_cast<long long>(it.distance(o)); },
        bind::kIteratorHandlers);
  }
  static PyObject* equal(bind::Call c) {
    return bind::tuple(
        c, bind::params(self_const(), other()), [](SwigPyIterator& it, SwigPyIterator& o) { return it.equal(o); },
        bind::kIteratorHandlers);
  }
  // The copy is a new heap iterator at the same position, holding its own reference to the
  // container, and the new Python object owns it, independent of self.
  static PyObject* copy(bind::Call c) {
    return bind::one(c, self_const(),
                     [](SwigPyIterator& it) { return bind::owned(it.copy(), runtime::record(Rec::SwigPyIterator)); });
  }
  // Reads the current element, then advances; if advancing fails, the element is released and null
  // is returned. Both _next and ___next__ use this handler.
  static PyObject* next(bind::Call c) {
    return bind::one(c, self(), [](SwigPyIterator& it) { return value_or_fail(it.next()); });
  }
  // Steps back first and only then reads, so it yields the element before the old position.
  static PyObject* previous(bind::Call c) {
    return bind::one(c, self(), [](SwigPyIterator& it) { return value_or_fail(it.previous()); });
  }
  // advance(0) goes to decr(0), which leaves the position in place; the result is a view of the
  // same iterator, as for incr.
  static PyObject* advance(bind::Call c) {
    return bind::tuple(c, bind::params(self(), bind::PtrDiff),
                       [](const bind::Args& raw, SwigPyIterator& it, std::ptrdiff_t n) {
                         return view_of(&moved(it.advance(n)), raw[0]);
                       });
  }
  template <bool Equal>
  static PyObject* compare(bind::Call c) {
    // == yields equal(o) and != its negation; like + and -, the call is wrapped in
    // bind::or_not_implemented.
    return bind::or_not_implemented([c] {
      return bind::tuple(
          c, bind::params(self_const(), other()),
          [](SwigPyIterator& it, SwigPyIterator& o) { return it.equal(o) == Equal; }, bind::kIteratorHandlers);
    });
  }
  // Moves n steps forward, or back (it -= n: incr(-n) for a negative n,
  // else decr(n)).
  static SwigPyIterator& shift(SwigPyIterator& it, std::ptrdiff_t n, bool backwards) {
    // Forward moves use advance, which turns a count of zero or less into decr.
    if (!backwards)
      return moved(it.advance(n));
    // Negating in unsigned arithmetic avoids the signed overflow of -n for the smallest ptrdiff_t;
    // for n = -3, 0 - (size_t)(-3) is 3, so it -= -3 calls incr(3).
    return moved(n < 0 ? it.incr(std::size_t{0} - static_cast<std::size_t>(n)) : it.decr(static_cast<std::size_t>(n)));
  }
  // it += n, it -= n: the same iterator moved; the result takes over the
  // argument's ownership, and the argument becomes a view of it.
  template <bool Backwards>
  static PyObject* move_in_place(bind::Call c) {
    // The shift comes first, so a failed move throws before any ownership changes.
    return bind::tuple(c, bind::params(self(), bind::PtrDiff),
                       [](const bind::Args& raw, SwigPyIterator& it, std::ptrdiff_t n) -> PyObject* {
                         shift(it, n, Backwards);
                         runtime::PointerObject* argument = nullptr;
                         void* address = nullptr;
                         // raw[0] has already been converted into this iterator, so this second
                         // lookup yields the pointer object that holds it, whose owns flag decides
                         // the path.
                         runtime::convert_pointer(raw[0], runtime::record(Rec::SwigPyIterator), &address, &argument);
                         // An argument that is itself only a view gives a result that is one more
                         // view of the same iterator.
                         if (!argument->owns)
                           return view_of(&it, raw[0]);
                         // The new owning object is created before the argument gives up
                         // ownership; if creation fails, the argument still owns the iterator.
                         PyObject* result = bind::checked(
                             runtime::new_pointer_object(&it, runtime::record(Rec::SwigPyIterator), true));
                         argument->owns = 0;
                         expose_storage(&it, &it, &it + 1);
                         // The argument is then tracked as a view, so destroy detaches it before
                         // deleting the iterator.
                         track_view(&it, reinterpret_cast<PyObject*>(argument));
                         return bind::checked(runtime::as_proxy(result));
                       });
  }
  // it + n, it - n: a moved copy; `it` stays where it is.
  static PyObject* moved_copy(SwigPyIterator& it, std::ptrdiff_t n, bool backwards) {
    // The unique_ptr deletes the copy if shift throws; ownership passes to the Python object only
    // after the move succeeded. Example: it at index 2, it + 2 gives a copy at 4, and it stays at
    // 2.
    std::unique_ptr<SwigPyIterator> copy(it.copy());
    shift(*copy, n, backwards);
    return bind::owned(copy.release(), runtime::record(Rec::SwigPyIterator));
  }
  static PyObject* add(bind::Call c) {
    return bind::or_not_implemented([c] {
      return bind::tuple(c, bind::params(self_const(), bind::PtrDiff),
                         [](SwigPyIterator& it, std::ptrdiff_t n) { return moved_copy(it, n, false); });
    });
  }
  // Iterator minus iterator returns o.distance(it), the steps from o to it: it at 5 and o at 2
  // give 3. Iterator minus n moves a copy back, and a negative n moves it forward.
  static PyObject* subtract(bind::Call c) {
    static const bind::Overloads prototypes{"swig::SwigPyIterator::operator -(ptrdiff_t) const",
                                            "swig::SwigPyIterator::operator -(swig::SwigPyIterator const &) const"};
    return bind::or_not_implemented([c] {
      return bind::dispatch(
          c, prototypes,
          bind::form(bind::params(self_const(), other()),
                     [](SwigPyIterator& it, SwigPyIterator& o) { return static_cast<long long>(o.distance(it)); },
                     bind::kIteratorHandlers),
          bind::form(bind::params(self_const(), bind::PtrDiff),
                     [](SwigPyIterator& it, std::ptrdiff_t n) { return moved_copy(it, n, true); }));
    });
  }
  static PyObject* destroy(bind::Call c) {
    // A null address skips both steps.
    void* address = bind::release_for_destroy(c, Rec::SwigPyIterator, "swig::SwigPyIterator *");
    if (address) {
      // Views are detached before the delete frees the memory they refer to; the delete runs the
      // virtual destructor, which drops the container reference.
      detach_views(address);
      delete static_cast<SwigPyIterator*>(address);
    }
    return bind::none();
  }
  static PyObject* register_class(bind::Call c) { return bind::register_class(c, Rec::SwigPyIterator); }

  // O marks handlers given a single object, V those given an argument tuple.
  static constexpr int O = bind::kOneObject, V = bind::kTuple;
  // _next and ___next__ share one handler; the delete_ entry is the only one whose second text is
  // empty.
  static constexpr EntrySpec kEntries[] = {
      {"", "_value", O, &value},
      {"", "_incr", V, &step<true>},
      {"", "_decr", V, &step<false>},
      {"", "_distance", V, &distance},
      {"", "_equal", V, &equal},
      {"", "_copy", O, &copy},
      {"", "_next", O, &next},
      {"", "___next__", O, &next},
      {"", "_previous", O, &previous},
      {"", "_advance", V, &advance},
      {"", "___eq__", V, &compare<true>},
      {"", "___ne__", V, &compare<false>},
      {"", "___iadd__", V, &move_in_place<false>},
      {"", "___isub__", V, &move_in_place<true>},
      {"", "___add__", V, &add},
      {"", "___sub__", V, &subtract},
      {"delete_", "", O, &destroy},
      {"", "_swigregister", O, &register_class},
  };
};

// The class's handler group, built from IteratorClass under Group::SwigPyIterator.
const bind::MethodGroup kIteratorGroup = method_group<IteratorClass>(bind::Group::SwigPyIterator);

}  // namespace
}  // namespace containers
}  // namespace Quorvelan
