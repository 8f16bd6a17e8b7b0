// Method-table entries of a class template: each class lists its entries as
// {prefix, suffix, calling convention, body}, and the Python name of an entry
// is prefix + the class's Python name + suffix ("new_" "DoubleVector" "",
// "" "DoubleVector" "_append"). The names are made on first use, so the
// entries can be gathered during static initialisation in any order.
#pragma once

#include <Python.h>

#include <cstddef>  // size_t
#include <string>   // entry names
#include <utility>  // std::index_sequence
#include <vector>   // the entries

#include "bind/bind.h"  // Call, set_error_from_current_exception, kTuple

namespace Quorvelan {
namespace containers {

struct EntrySpec {
  const char* prefix;
  const char* suffix;
  int flags;
  PyObject* (*body)(bind::Call);
  PyCFunction direct = nullptr;  // the shared attach function, used as it is
};

inline constexpr EntrySpec attach_spec() { return EntrySpec{"", "_swiginit", bind::kTuple, nullptr, &runtime::attach}; }

// The prototype lines of an overloaded name, made from strings.
inline bind::Overloads overloads_of(const std::vector<std::string>& lines) {
  switch (lines.size()) {
    case 2:
      return bind::Overloads{lines[0].c_str(), lines[1].c_str()};
    case 3:
      return bind::Overloads{lines[0].c_str(), lines[1].c_str(), lines[2].c_str()};
    default:
      return bind::Overloads{lines[0].c_str(), lines[1].c_str(), lines[2].c_str(), lines[3].c_str()};
  }
}

// Cls provides `static constexpr EntrySpec kEntries[]` and `kName`.
template <class Cls>
class EntryTable {
 public:
  static std::vector<PyMethodDef> methods() {
    return defs(std::make_index_sequence<std::size(Cls::kEntries)>());
  }

 private:
  static const std::vector<std::string>& names() {
    static const std::vector<std::string> all = [] {
      std::vector<std::string> v;
      for (const EntrySpec& e : Cls::kEntries)
        v.push_back(std::string(e.prefix) + Cls::kName + e.suffix);
      return v;
    }();
    return all;
  }

  template <std::size_t I>
  static PyObject* trampoline(PyObject*, PyObject* arg) {
    try {
      return Cls::kEntries[I].body(bind::Call{names()[I].c_str(), arg});
    } catch (...) {
      bind::set_error_from_current_exception(bind::kStandard);
      return nullptr;
    }
  }

  template <std::size_t... I>
  static std::vector<PyMethodDef> defs(std::index_sequence<I...>) {
    const PyCFunction trampolines[] = {&trampoline<I>...};
    std::vector<PyMethodDef> out;
    for (std::size_t i = 0; i < sizeof...(I); ++i) {
      const EntrySpec& e = Cls::kEntries[i];
      out.push_back(PyMethodDef{names()[i].c_str(), e.direct ? e.direct : trampolines[i], e.flags, nullptr});
    }
    return out;
  }
};

// The method-table group of a class (registered at static initialisation).
template <class Cls>
bind::MethodGroup method_group(bind::Group group) {
  return bind::MethodGroup(group, EntryTable<Cls>::methods());
}

}  // namespace containers
}  // namespace Quorvelan
