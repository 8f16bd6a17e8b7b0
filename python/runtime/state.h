// Process-wide state of the runtime, shared by its source files: the
// runtime module, the interned keys, the type cache, the three runtime
// types and the capsule this module published.
#pragma once

#include <Python.h>

#include <vector>  // class data made here

namespace Quorvelan {
namespace runtime {

inline constexpr const char* kRuntimeModuleName = "swig_runtime_data5";
inline constexpr const char* kCapsuleName = "swig_runtime_data5.type_pointer_capsule";

struct State {
  PyObject* runtime_module = nullptr;   // "swig_runtime_data5"
  PyObject* this_key = nullptr;         // interned "this"
  PyObject* type_cache = nullptr;       // readable name -> capsule of the record
  PyObject* container_key = nullptr;    // "__swig_container", made once per process
  PyTypeObject* pointer_type = nullptr; // made once per process
  PyTypeObject* packed_type = nullptr;
  PyTypeObject* varlink_type = nullptr;
  PyObject* published_capsule = nullptr;  // borrowed: the runtime module holds it
  int publishing_interpreters = 0;
  bool resolved = false;                // record resolution ran (first start-up)
  std::vector<void*> class_data_made;   // blocks our registrations made (not peers')
};

State& state();

// Made by start-up, once per process.
PyTypeObject* make_pointer_object_type();

}  // namespace runtime
}  // namespace Quorvelan
