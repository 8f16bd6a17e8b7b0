// The extension module _quorvelan: its definition (multi-phase
// initialisation, one exec slot), the method table laid out from the groups
// the wrapper files register, and the start-up with the thirteen constants.
#include <Python.h>

#include <vector>  // the assembled method table

#include "bind/methods.h"     // Group, registered_groups
#include "runtime/runtime.h"  // start

namespace {

using Quorvelan::bind::Group;

// The order of the method table.
constexpr Group kLayout[] = {
    Group::SwigPyIterator,
    Group::DoubleVector,
    Group::UnsignedIntVector,
    Group::SymOpVector,
    Group::ResidueDoubleMap,
    Group::UIntDoubleMap,
    Group::Double3Array,
    Group::Double9Array,
    Group::Residue,
    Group::UnitCell,
    Group::SymOp,
    Group::QScoreOptions,
    Group::RsccOptions,
    Group::RsrOptions,
    Group::CoverageOptions,
    Group::DensityScoreResult,
    Group::GridParams,
    Group::GetGridParams,
    Group::GridFunctions,
    Group::CromerMannCoeffs,
    Group::ScatteringFactorEntry,
    Group::ScatteringFactorLookup,
    Group::DensityCalculator,
    Group::ScoreFunctions,
    Group::MapFunctions,
    Group::ScatteringFactorEntryVector,
};

struct Constant {
  const char* name;
  long value;
};
constexpr Constant kConstants[] = {
    {"QUORVELAN_VERSION_MAJOR", 0},
    {"QUORVELAN_VERSION_MINOR", 2},
    {"QUORVELAN_VERSION_PATCH", 1},
    {"MapOp_ADD", 0},
    {"MapOp_SUBTRACT", 1},
    {"MapOp_MIN", 2},
    {"MapOp_MAX", 3},
    {"RadialSampling_FIXED", 0},
    {"RadialSampling_ADAPTIVE", 1},
    {"AtomRadius_FIXED", 0},
    {"AtomRadius_SCALED", 1},
    {"AtomRadius_BINNED", 2},
    {"AtomRadius_ADAPTIVE", 3},
};

// The entries of every registered group in layout order, null-terminated;
// null when a group was registered twice.
const PyMethodDef* method_table() {
  static std::vector<PyMethodDef> table;
  static bool valid = [] {
    const auto& groups = Quorvelan::bind::registered_groups();
    for (Group g : kLayout) {
      int found = 0;
      for (const auto& registered : groups) {
        if (registered.group != g)
          continue;
        if (++found > 1)
          return false;
        table.insert(table.end(), registered.entries.begin(), registered.entries.end());
      }
    }
    table.push_back(PyMethodDef{nullptr, nullptr, 0, nullptr});
    return true;
  }();
  return valid ? table.data() : nullptr;
}

int exec_module(PyObject* module) {
  Quorvelan::runtime::start();
  PyObject* dict = PyModule_GetDict(module);
  for (const Constant& c : kConstants) {
    PyObject* value = PyLong_FromLong(c.value);
    if (value)
      PyDict_SetItemString(dict, c.name, value);
    Py_XDECREF(value);
  }
  PyErr_Clear();
  return 0;
}

PyModuleDef_Slot kSlots[] = {
    {Py_mod_exec, reinterpret_cast<void*>(exec_module)},
    {0, nullptr},
};

PyModuleDef kModule = {PyModuleDef_HEAD_INIT, "_quorvelan", nullptr, 0, nullptr, kSlots,
                       nullptr, nullptr, nullptr};

}  // namespace

PyMODINIT_FUNC PyInit__quorvelan(void) {
  const PyMethodDef* methods = method_table();
  if (!methods) {
    PyErr_SetString(PyExc_SystemError, "_quorvelan: a method group is registered twice");
    return nullptr;
  }
  kModule.m_methods = const_cast<PyMethodDef*>(methods);
  return PyModuleDef_Init(&kModule);
}
