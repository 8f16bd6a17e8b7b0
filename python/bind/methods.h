// Method-table entries and their groups. A wrapper file declares its entries
// in a static array of Wrapper and registers it as one group; module.cpp
// lays the groups out in the order of the module's method table. Each entry
// becomes a C function (a trampoline) that calls the entry's body with its
// name and argument and turns an escaping failure into a null result: a
// thrown PythonError keeps its Python error, any other native exception is
// translated by the standard handlers.
#pragma once

#include <Python.h>

#include <array>    // the generated PyMethodDef arrays
#include <cstddef>  // size_t
#include <utility>  // std::index_sequence
#include <vector>   // a group's entries

#include "bind/call.h"    // Call
#include "bind/errors.h"  // PythonError, set_error_from_current_exception

namespace Quorvelan {
namespace bind {

// Calling conventions of the entries.
inline constexpr int kOneObject = METH_O;
inline constexpr int kTuple = METH_VARARGS;
inline constexpr int kNoArgs = METH_NOARGS;

struct Wrapper {
  const char* name;
  int flags;
  PyObject* (*body)(Call);
  PyCFunction direct = nullptr;  // used as it is instead of a trampoline (the shared attach function)
};

// The shared attach entry `X_swiginit`: every class refers to one function.
inline Wrapper attach_entry(const char* name) {
  return Wrapper{name, kTuple, nullptr, &runtime::attach};
}

// The groups of the method table, named after their first entries' class
// or role. module.cpp fixes their order.
enum class Group {
  SwigPyIterator,
  DoubleVector,
  UnsignedIntVector,
  SymOpVector,
  ResidueDoubleMap,
  UIntDoubleMap,
  Double3Array,
  Double9Array,
  Residue,
  UnitCell,
  SymOp,
  QScoreOptions,
  RsccOptions,
  RsrOptions,
  CoverageOptions,
  DensityScoreResult,
  GridParams,
  GetGridParams,          // get_grid_params
  GridFunctions,          // interpolate_density ... interpolate_density_periodic_batch
  CromerMannCoeffs,
  ScatteringFactorEntry,
  ScatteringFactorLookup, // get_scattering_factors
  DensityCalculator,
  ScoreFunctions,         // rscc, rsr, qscore, ediam, coverage
  MapFunctions,           // scale_map ... wrap_and_pad_grid, _get_scattering_factor_table_vec
  ScatteringFactorEntryVector,
};

namespace detail {
template <const auto& Wrappers, size_t I>
PyObject* trampoline(PyObject*, PyObject* arg) {
  const Wrapper& w = Wrappers[I];
  try {
    return w.body(Call{w.name, arg});
  } catch (...) {
    set_error_from_current_exception(kStandard);
    return nullptr;
  }
}

template <const auto& Wrappers, size_t... I>
std::vector<PyMethodDef> method_defs(std::index_sequence<I...>) {
  const PyCFunction trampolines[] = {&trampoline<Wrappers, I>...};
  std::vector<PyMethodDef> defs;
  for (size_t i = 0; i < sizeof...(I); ++i) {
    const Wrapper& w = Wrappers[i];
    defs.push_back(PyMethodDef{w.name, w.direct ? w.direct : trampolines[i], w.flags, nullptr});
  }
  return defs;
}
}  // namespace detail

// The PyMethodDef entries of a static array of Wrapper, in its order.
template <const auto& Wrappers>
std::vector<PyMethodDef> methods() {
  return detail::method_defs<Wrappers>(std::make_index_sequence<std::size(Wrappers)>());
}

// Registers a group's entries (at static initialisation; touches no Python).
class MethodGroup {
 public:
  MethodGroup(Group group, std::vector<PyMethodDef> entries);
};

// The registered groups, by group (module.cpp reads them at import).
struct RegisteredGroup {
  Group group;
  std::vector<PyMethodDef> entries;
};
const std::vector<RegisteredGroup>& registered_groups();

}  // namespace bind
}  // namespace Quorvelan
