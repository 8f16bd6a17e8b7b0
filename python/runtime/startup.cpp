// Start-up of the runtime in the module's exec slot: the runtime module
// "swig_runtime_data5" and its three types, the process-wide keys and type
// cache, and the type table, published in the capsule or inserted into the
// ring another module published, with the records resolved against the
// other tables the first time.
#include <cstdlib>  // std::free
#include <cstring>  // std::strcmp

#include "runtime/runtime.h"
#include "runtime/state.h"

namespace Quorvelan {
namespace runtime {
namespace {

// The other two runtime types: published so that the runtime module offers
// all three; this module makes no object of either.
struct PackedObject {
  PyObject_HEAD
  void* data;
  TypeRecord* record;
  size_t size;
};
struct VarLinkObject {
  PyObject_HEAD
  void* variables;
};

PyTypeObject* make_type(const char* name, const char* doc, int size) {
  PyType_Slot slots[] = {{Py_tp_doc, const_cast<char*>(doc)}, {0, nullptr}};
  PyType_Spec spec = {name, size, 0, Py_TPFLAGS_DEFAULT, slots};
  return reinterpret_cast<PyTypeObject*>(PyType_FromSpec(&spec));
}

void add_to_runtime_module(const char* name, PyTypeObject* type) {
  if (type && state().runtime_module &&
      PyObject_SetAttrString(state().runtime_module, name, reinterpret_cast<PyObject*>(type)) < 0)
    PyErr_Clear();
}

bool lists_record_named(TypeRecord* chosen, const char* mangled_name) {
  for (EquivalenceEntry* head = chosen->equivalents; head; head = head->next)
    for (unsigned int i = 0; i <= head->last_index; ++i)
      if (head[i].admitted && std::strcmp(head[i].admitted->mangled_name, mangled_name) == 0)
        return true;
  return false;
}

// Each record becomes the record of the same name in another table of the
// ring, if one has it; our equivalence entries join the chosen record's
// list unless it already lists a record of that name.
void resolve(TableHeader& mine) {
  for (size_t i = 0; i < mine.count; ++i) {
    TypeRecord* own = mine.initial[i];
    TypeRecord* chosen = own;
    for (TableHeader* t = mine.next; t && t != &mine; t = t->next) {
      if (TypeRecord* found = find_in_table(*t, own->mangled_name)) {
        chosen = found;
        break;
      }
    }
    EquivalenceEntry* ours = mine.initial_equivalents[i];
    if (chosen != own && !lists_record_named(chosen, ours->admitted->mangled_name)) {
      EquivalenceEntry* last = chosen->equivalents;
      if (!last) {
        chosen->equivalents = ours;
      } else {
        while (last->next)
          last = last->next;
        last->next = ours;
      }
    }
    mine.resolved[i] = chosen;
  }
}

void release_class_data(TypeRecord* record);

bool made_here(void* data) {
  for (void* ours : state().class_data_made)
    if (ours == data)
      return true;
  return false;
}

// Released with the runtime module (at interpreter shutdown): the last
// publishing interpreter frees the class data that its registrations hung on
// the records it uses, and the process-wide caches. A peer's class data on
// a shared record stays: the peer's objects may still be released after
// this, and would otherwise find no destroy function.
void capsule_destructor(PyObject*) {
  State& s = state();
  if (--s.publishing_interpreters > 0)
    return;
  TableHeader& mine = module_table();
  for (size_t i = 0; i < mine.count; ++i) {
    TypeRecord* r = mine.resolved[i];
    if (r && r->owns_class_data && r->class_data && made_here(r->class_data))
      release_class_data(r);
  }
  Py_CLEAR(s.this_key);
  Py_CLEAR(s.type_cache);
  Py_CLEAR(s.runtime_module);
  s.published_capsule = nullptr;
}

// Frees a record's class data and clears every record that received the
// same block through the equivalence list.
void forget_class_data(TypeRecord* record, void* data, int depth) {
  if (!record || record->class_data != data || depth > 64)
    return;
  record->class_data = nullptr;
  record->owns_class_data = 0;
  for (EquivalenceEntry* head = record->equivalents; head; head = head->next)
    for (unsigned int i = 0; i <= head->last_index; ++i)
      forget_class_data(head[i].admitted, data, depth + 1);
}

void release_class_data(TypeRecord* record) {
  auto* data = static_cast<ClassData*>(record->class_data);
  forget_class_data(record, data, 0);
  Py_XDECREF(data->proxy_class);
  Py_XDECREF(data->raw_maker);
  Py_XDECREF(data->raw_maker_arg);
  Py_XDECREF(data->destroy);
  auto& made = state().class_data_made;
  for (auto it = made.begin(); it != made.end(); ++it)
    if (*it == data) {
      made.erase(it);
      break;
    }
  std::free(data);
}

void publish_and_merge() {
  State& s = state();
  TableHeader& mine = module_table();
  auto* first = static_cast<TableHeader*>(PyCapsule_Import(kCapsuleName, 0));
  if (!first) {
    PyErr_Clear();
    PyObject* capsule = PyCapsule_New(&mine, kCapsuleName, capsule_destructor);
    if (capsule && s.runtime_module &&
        PyObject_SetAttrString(s.runtime_module, "type_pointer_capsule", capsule) == 0) {
      ++s.publishing_interpreters;
      s.published_capsule = capsule;  // the runtime module holds it
    } else {
      PyErr_Clear();
    }
    Py_XDECREF(capsule);
  } else {
    TableHeader* t = first;
    do {
      if (t == &mine)
        return;  // already in the ring
      t = t->next;
    } while (t && t != first);
    mine.next = first->next;
    first->next = &mine;
  }
  if (!s.resolved) {
    s.resolved = true;
    resolve(mine);
  }
}

}  // namespace

State& state() {
  static State s;
  return s;
}

PyObject* this_key() {
  State& s = state();
  if (!s.this_key)
    s.this_key = PyUnicode_InternFromString("this");
  return s.this_key;
}

PyObject* container_key() { return state().container_key; }

void start() {
  State& s = state();
  if (!s.runtime_module) {
    PyObject* module = PyImport_AddModule(kRuntimeModuleName);  // borrowed
    Py_XINCREF(module);
    s.runtime_module = module;
  }
  this_key();
  if (!s.type_cache)
    s.type_cache = PyDict_New();
  // The types are made once per process, in this order.
  static const bool types_made = [&s] {
    s.packed_type = make_type("swig_runtime_data5.SwigPyPacked", "Swig object holding a C/C++ function pointer",
                              static_cast<int>(sizeof(PackedObject)));
    add_to_runtime_module("SwigPyPacked", s.packed_type);
    s.varlink_type =
        make_type("swig_runtime_data5.SwigVarLink", "Swig variable link object", static_cast<int>(sizeof(VarLinkObject)));
    add_to_runtime_module("SwigVarLink", s.varlink_type);
    s.pointer_type = make_pointer_object_type();
    add_to_runtime_module("SwigPyObject", s.pointer_type);
    return true;
  }();
  (void)types_made;
  publish_and_merge();
  static PyObject* const container = PyUnicode_InternFromString("__swig_container");
  s.container_key = container;
  PyErr_Clear();  // start-up always reports success
}

}  // namespace runtime
}  // namespace Quorvelan
