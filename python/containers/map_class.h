// The map classes (UIntDoubleMap, ResidueDoubleMap): the mapping protocol
// and the ordered map's own operations, one class template over a record of
// types and texts. Positions are keys (positions.h), so an iterator stays
// safe whatever happens to the entries; erase takes only positions of the
// very map it is called on, at an entry that still exists.
#pragma once

#include <Python.h>

#include <cstddef>     // size_t
#include <functional>  // std::less
#include <memory>     // std::allocator
#include <stdexcept>  // std::out_of_range
#include <string>     // texts

#include "bind/bind.h"             // the rule book
#include "containers/arguments.h"  // Sequence, SelfInDispatcher, PositionArg, element_arg
#include "containers/entries.h"    // EntrySpec, EntryTable, overloads_of
#include "containers/iterators.h"  // open_iterator, closed_iterator

namespace Quorvelan {
namespace containers {

// Traits supplies the key and container types, the Python and native names, the comparator text
// and the records; the mapped type is double throughout, as value(), values and asdict show.
template <class Traits>
class MapClass {
 public:
  using K = typename Traits::Key;
  using Map = typename Traits::Container;
  using Entry = typename Map::value_type;
  using Forward = KeyPosition<Map>;
  using Reverse = ReversePosition<Forward>;
  static constexpr const char* kName = Traits::python_name;

 private:
  // Non-arithmetic keys are written as taken by const reference in the key text, arithmetic keys
  // by value.
  static constexpr bool kClassKey = !std::is_arithmetic_v<K>;

  // Every type text derives from Traits::native: for native N, ptr is "N *", and key is
  // "N::key_type" for an arithmetic key.
  struct Texts {
    std::string n = Traits::native;
    std::string ptr = n + " *", const_ptr = n + " const *";
    std::string key = n + (kClassKey ? "::key_type const &" : "::key_type");
    std::string mapped = n + "::mapped_type", iterator = n + "::iterator";
    std::string source = n + " const &", partner = n + " &";
    std::string comparator = std::string(Traits::comparator) + " const &";
    std::string kt = n + "::key_type const &";
    bind::Overloads construct =
        overloads_of({n + "::map(" + comparator + ")", n + "::map()", n + "::map(" + source + ")"});
    bind::Overloads setitem =
        overloads_of({n + "::__setitem__(" + kt + ")", n + "::__setitem__(" + kt + "," + mapped + " const &)"});
    bind::Overloads erase = overloads_of(
        {n + "::erase(" + kt + ")", n + "::erase(" + iterator + ")", n + "::erase(" + iterator + "," + iterator + ")"});
  };
  static const Texts& texts() {
    // The texts are built on first use and live until the program ends, so the c_str pointers
    // handed out below stay valid.
    static const Texts t;
    return t;
  }

  static bind::Object<Map> self() { return {Traits::rec, texts().ptr.c_str()}; }
  static bind::Object<Map> self_const() { return {Traits::rec, texts().const_ptr.c_str()}; }
  // Used by the handlers that go through bind::dispatch with a modifying self (setitem and erase).
  static SelfInDispatcher<Traits> self_checked() { return {texts().ptr.c_str()}; }
  static auto key() { return element_arg<K>(texts().key.c_str()); }
  static bind::Number value() { return {texts().mapped.c_str()}; }
  static PositionArg<Forward> position() { return {texts().iterator.c_str()}; }

  // The position keeps the entry's key and a link to the container's pointer object, not the map
  // iterator itself.
  static Forward at(PyObject* container, Map& m, typename Map::iterator it) {
    return Forward(link_to<Map>(container, Traits::rec), m, it);
  }
  static PyObject* open(PyObject* container, Map& m, typename Map::iterator it) {
    return open_iterator<Entry>(container, at(container, m, it));
  }
  // The range starts at the entry that is first now. Example: over {1, 2, 3}, decr from key 1
  // stops with StopIteration even if smaller keys are inserted later; past key 3 the position
  // reaches the end, and reading there sets StopIteration.
  template <class F>
  static PyObject* closed(PyObject* container, Map& m) {
    Forward first = at(container, m, m.begin());
    swig::ClosedKeyRange<Map> range(first);
    return closed_iterator<Entry, F>(container, std::move(first), std::move(range));
  }
  // The entry at a position of `m` itself.
  static typename Map::iterator entry_of(const Forward& p, Map& m) {
    // The link's address is read afresh, so a position of another map, or of a destroyed one,
    // raises ValueError; entry() then raises IndexError at the end or at a removed entry, so erase
    // only ever receives a live iterator of m.
    if (p.link.address() != &m)
      bind::raise(PyExc_ValueError, "iterator belongs to another container");
    return p.entry(m);
  }
  // A new list of `convert(entry)` for every entry, in key order.
  template <class F>
  static PyObject* list_of(const Map& m, F convert) {
    // Py_ssize_t is signed, so a size above PY_SSIZE_T_MAX cannot size a Python list.
    if (m.size() > static_cast<std::size_t>(PY_SSIZE_T_MAX))
      bind::raise(PyExc_OverflowError, "map size not valid in python");
    PyObject* list = bind::checked(PyList_New(static_cast<Py_ssize_t>(m.size())));
    Py_ssize_t i = 0;
    // PyList_SetItem takes over each converted reference; if a conversion throws, the partly
    // filled list is released before rethrowing.
    try {
      for (const Entry& e : m)
        PyList_SetItem(list, i++, convert(e));
    } catch (...) {
      Py_DECREF(list);
      throw;
    }
    return list;
  }

  static PyObject* construct(bind::Call c) {
    auto make = [](Map* m) { return bind::constructed(m, Traits::rec); };
    const bind::Reference<std::less<K>> comparator{Traits::less_rec, texts().comparator.c_str()};
    // The comparator form ignores its argument, since std::less holds nothing; the Sequence form
    // copy-constructs from the source map.
    return bind::dispatch(c, texts().construct, bind::form(bind::params(), [make] { return make(new Map()); }),
                          bind::form(bind::params(comparator), [make](const std::less<K>&) { return make(new Map()); }),
                          bind::form(bind::params(Sequence<Traits>{texts().source.c_str()}),
                                     [make](const Map& s) { return make(new Map(s)); }));
  }
  static PyObject* size(bind::Call c) {
    return bind::one(c, self_const(), [](Map& m) { return m.size(); });
  }
  static PyObject* nonzero(bind::Call c) {
    return bind::one(c, self_const(), [](Map& m) { return !m.empty(); });
  }
  static PyObject* empty(bind::Call c) {
    return bind::one(c, self_const(), [](Map& m) { return m.empty(); });
  }
  static PyObject* getitem(bind::Call c) {
    return bind::tuple(
        c, bind::params(self(), key()),
        [](Map& m, const K& k) {
          // find looks the key up without inserting, unlike operator[].
          auto it = m.find(k);
          if (it == m.end())
            throw std::out_of_range("key not found");
          return it->second;
        },
        bind::kIndexHandlers);
  }
  static PyObject* setitem(bind::Call c) {
    // The form with only a key erases it, without error when it is absent; the form with a value
    // inserts or overwrites it through operator[].
    return bind::dispatch(c, texts().setitem,
                          bind::form(bind::params(self_checked(), key()), [](Map& m, const K& k) { m.erase(k); }),
                          bind::form(bind::params(self_checked(), key(), value()),
                                     [](Map& m, const K& k, double v) { m[k] = v; }, bind::kIndexHandlers));
  }
  static PyObject* delitem(bind::Call c) {
    return bind::tuple(
        c, bind::params(self(), key()),
        [](Map& m, const K& k) {
          // erase returns how many entries were removed; 0 means the key was absent.
          if (m.erase(k) == 0)
            throw std::out_of_range("key not found");
        },
        bind::kIndexHandlers);
  }
  static PyObject* contains(bind::Call c) {
    // contains converts self with self(), has_key with self_const(); both give the same answer.
    return bind::tuple(c, bind::params(self(), key()), [](Map& m, const K& k) { return m.count(k) != 0; });
  }
  static PyObject* has_key(bind::Call c) {
    return bind::tuple(c, bind::params(self_const(), key()), [](Map& m, const K& k) { return m.count(k) != 0; });
  }
  static PyObject* count(bind::Call c) {
    // 0 or 1 for a map.
    return bind::tuple(c, bind::params(self_const(), key()), [](Map& m, const K& k) { return m.count(k); });
  }
  static PyObject* keys(bind::Call c) {
    return bind::one(c, self(), [](Map& m) {
      return list_of(m, [](const Entry& e) { return Element<K>::to_python(e.first); });
    });
  }
  static PyObject* values(bind::Call c) {
    return bind::one(c, self(), [](Map& m) {
      return list_of(m, [](const Entry& e) { return Element<double>::to_python(e.second); });
    });
  }
  static PyObject* items(bind::Call c) {
    return bind::one(c, self(), [](Map& m) {
      return list_of(m, [](const Entry& e) { return entry_to_python(e.first, e.second); });
    });
  }
  static PyObject* asdict(bind::Call c) {
    return bind::one(c, self(), [](Map& m) {
      if (m.size() > static_cast<std::size_t>(PY_SSIZE_T_MAX))
        bind::raise(PyExc_OverflowError, "map size not valid in python");
      // PyDict_SetItem does not take over k and v, so both are released after each insertion
      // whether or not it succeeded.
      PyObject* dict = bind::checked(PyDict_New());
      for (const Entry& e : m) {
        PyObject* k = nullptr;
        PyObject* v = nullptr;
        try {
          k = Element<K>::to_python(e.first);
          v = Element<double>::to_python(e.second);
        } catch (...) {
          Py_XDECREF(k);
          Py_DECREF(dict);
          throw;
        }
        const int status = PyDict_SetItem(dict, k, v);  // fails for keys that cannot be hashed
        Py_DECREF(k);
        Py_DECREF(v);
        if (status < 0) {
          Py_DECREF(dict);
          bind::throw_python_error();
        }
      }
      return dict;
    });
  }
  static PyObject* iterator(bind::Call c) {
    // Closed iterator over entries yielding (key, value) tuples through entry_to_python; it holds
    // a reference to raw[0], the map's Python object.
    return bind::one(c, self(), [](const bind::Args& raw, Map& m) { return closed<swig::from_oper<Entry>>(raw[0], m); });
  }
  static PyObject* key_iterator(bind::Call c) {
    return bind::one(c, self(),
                     [](const bind::Args& raw, Map& m) { return closed<swig::from_key_oper<Entry>>(raw[0], m); });
  }
  static PyObject* value_iterator(bind::Call c) {
    return bind::one(c, self(),
                     [](const bind::Args& raw, Map& m) { return closed<swig::from_value_oper<Entry>>(raw[0], m); });
  }
  static PyObject* begin(bind::Call c) {
    return bind::one(c, self(), [](const bind::Args& raw, Map& m) { return open(raw[0], m, m.begin()); });
  }
  static PyObject* end(bind::Call c) {
    return bind::one(c, self(), [](const bind::Args& raw, Map& m) { return open(raw[0], m, m.end()); });
  }
  // The reverse position reads the entry before the one it wraps: over {1, 2, 3}, rbegin reads 3,
  // and one step forward moves its base back to key 3, so it then reads 2.
  static PyObject* rbegin(bind::Call c) {
    return bind::one(c, self(), [](const bind::Args& raw, Map& m) {
      return open_iterator<Entry>(raw[0], Reverse{at(raw[0], m, m.end())});
    });
  }
  static PyObject* rend(bind::Call c) {
    return bind::one(c, self(), [](const bind::Args& raw, Map& m) {
      // Wrapping begin means reading rend raises IndexError, since no entry precedes it.
      return open_iterator<Entry>(raw[0], Reverse{at(raw[0], m, m.begin())});
    });
  }
  static PyObject* find(bind::Call c) {
    return bind::tuple(c, bind::params(self(), key()),
                       [](const bind::Args& raw, Map& m, const K& k) { return open(raw[0], m, m.find(k)); });
  }
  static PyObject* lower_bound(bind::Call c) {
    // Over keys {1, 3}: lower_bound(2) and upper_bound(2) are both at 3, lower_bound(3) is at 3,
    // upper_bound(3) at the end.
    return bind::tuple(c, bind::params(self(), key()),
                       [](const bind::Args& raw, Map& m, const K& k) { return open(raw[0], m, m.lower_bound(k)); });
  }
  static PyObject* upper_bound(bind::Call c) {
    return bind::tuple(c, bind::params(self(), key()),
                       [](const bind::Args& raw, Map& m, const K& k) { return open(raw[0], m, m.upper_bound(k)); });
  }
  static PyObject* erase(bind::Call c) {
    return bind::dispatch(
        c, texts().erase,
        bind::form(bind::params(self_checked(), position()), [](Map& m, const Forward& p) { m.erase(entry_of(p, m)); }),
        bind::form(bind::params(self_checked(), key()), [](Map& m, const K& k) { return m.erase(k); }),
        bind::form(bind::params(self_checked(), position(), position()),
                   [](Map& m, const Forward& first, const Forward& last) {
                     if (first.link.address() != &m || last.link.address() != &m)
                       bind::raise(PyExc_ValueError, "iterator belongs to another container");
                     // before orders positions by key, with the end after every key, so a reversed
                     // pair is refused before any entry is erased.
                     if (last.before(first))
                       bind::raise(PyExc_ValueError, "invalid iterator range");
                     // locate gives the lower bound of each key, so a position whose entry was
                     // removed still marks where that key would be. Example: over {1, 2, 3, 4},
                     // first at 2 and last at 4 erase 2 and 3; if 2 was already gone, locate
                     // starts at 3.
                     m.erase(first.locate(m), last.locate(m));
                   }));
  }
  static PyObject* clear(bind::Call c) {
    // Positions hold keys, so iterators survive clear; reading them afterwards raises IndexError.
    return bind::one(c, self(), [](Map& m) { m.clear(); });
  }
  static PyObject* swap(bind::Call c) {
    const bind::Reference<Map> partner{Traits::rec, texts().partner.c_str()};
    // Iterators linked to m read through m's pointer object, so after the swap they see the
    // entries that came from `other`.
    return bind::tuple(c, bind::params(self(), partner), [](Map& m, Map& other) { m.swap(other); });
  }
  static PyObject* get_allocator(bind::Call c) {
    return bind::one(c, self_const(), [](Map&) {
      // Allocators hold nothing: every result can share one, which nothing
      // ever frees (the allocator's type has no destroy function).
      static std::allocator<Entry> shared;
      return bind::checked(runtime::make_result(&shared, runtime::record(Traits::allocator_rec), true));
    });
  }
  static PyObject* destroy(bind::Call c) {
    // Positions linked to the destroyed map then raise RuntimeError when their link reads a null
    // address.
    return bind::destroy(c, bind::Pointer<Map>{Traits::rec, texts().ptr.c_str()});
  }
  static PyObject* register_class(bind::Call c) { return bind::register_class(c, Traits::rec); }

 public:
  static constexpr int O = bind::kOneObject, V = bind::kTuple;
  // ___len__ and _size share one handler, as do ___nonzero__ and ___bool__; attach_spec() comes
  // last.
  static constexpr EntrySpec kEntries[] = {
      {"new_", "", V, &construct},
      {"", "___len__", O, &size},
      {"", "_size", O, &size},
      {"", "___nonzero__", O, &nonzero},
      {"", "___bool__", O, &nonzero},
      {"", "_empty", O, &empty},
      {"", "___getitem__", V, &getitem},
      {"", "___setitem__", V, &setitem},
      {"", "___delitem__", V, &delitem},
      {"", "___contains__", V, &contains},
      {"", "_has_key", V, &has_key},
      {"", "_count", V, &count},
      {"", "_keys", O, &keys},
      {"", "_values", O, &values},
      {"", "_items", O, &items},
      {"", "_asdict", O, &asdict},
      {"", "_iterator", O, &iterator},
      {"", "_key_iterator", O, &key_iterator},
      {"", "_value_iterator", O, &value_iterator},
      {"", "_begin", O, &begin},
      {"", "_end", O, &end},
      {"", "_rbegin", O, &rbegin},
      {"", "_rend", O, &rend},
      {"", "_find", V, &find},
      {"", "_lower_bound", V, &lower_bound},
      {"", "_upper_bound", V, &upper_bound},
      {"", "_erase", V, &erase},
      {"", "_clear", O, &clear},
      {"", "_swap", V, &swap},
      {"", "_get_allocator", O, &get_allocator},
      {"delete_", "", O, &destroy},
      {"", "_swigregister", O, &register_class},
      attach_spec(),
  };
};

}  // namespace containers
}  // namespace Quorvelan
