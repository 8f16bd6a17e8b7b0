// Wrapped objects in both directions: pointer conversion through the shared
// table, result objects (bare pointer objects or raw proxy instances), the
// registration of proxy classes as class data on records, and the attach
// function of the proxies' constructors.
#include <algorithm>  // std::find
#include <cstdlib>    // std::calloc, std::free

#include "bind/messages.h"  // set_count_error, set_count_error_none
#include "runtime/runtime.h"
#include "runtime/state.h"

namespace Quorvelan {
namespace runtime {
namespace {

// Caps the chain walk in convert_pointer so that a chain looping back on itself still ends.
constexpr int kChainLimit = 1 << 16;

// The single view observer; null means no observer is called.
ViewObserver g_view_observer = nullptr;

ClassData* make_class_data(PyObject* proxy) {
  // calloc zeroes the block, so raw_maker stays null for a class and raw_instance then calls the
  // class's tp_new on raw_maker_arg instead.
  auto* data = static_cast<ClassData*>(std::calloc(1, sizeof(ClassData)));
  if (!data) {
    PyErr_NoMemory();
    return nullptr;
  }
  if (PyType_Check(proxy)) {
    Py_INCREF(proxy);
    data->raw_maker_arg = proxy;
  } else {
    // For a non-type proxy, `__new__` is fetched and later called with a 1-tuple holding the
    // proxy; on failure the block is freed and null returned with the Python error set.
    data->raw_maker = PyObject_GetAttrString(proxy, "__new__");
    data->raw_maker_arg = data->raw_maker ? PyTuple_Pack(1, proxy) : nullptr;
    if (!data->raw_maker_arg) {
      Py_XDECREF(data->raw_maker);
      std::free(data);
      return nullptr;
    }
  }
  Py_INCREF(proxy);
  data->proxy_class = proxy;
  data->destroy = PyObject_GetAttrString(proxy, "__swig_destroy__");
  // A class without `__swig_destroy__` is not an error: the missing attribute is cleared and
  // destroy stays null.
  if (!data->destroy)
    PyErr_Clear();
  // Only a C function taking one argument is called directly by finalize, with the dying pointer
  // object; any other destroy function receives a fresh non-owning pointer object instead.
  bool direct = data->destroy && PyCFunction_Check(data->destroy) &&
                (PyCFunction_GetFlags(data->destroy) & METH_O);
  data->destroy_with_fresh_pointer = direct ? 0 : 1;
  return data;
}

// Records admitted by `record` that have no class data yet receive it too.
void share_class_data(TypeRecord* record, ClassData* data, int depth) {
  // Bounds recursion through equivalence lists that refer back to each other.
  if (depth > 64)
    return;
  for (EquivalenceEntry* head = record->equivalents; head; head = head->next)
    for (unsigned int i = 0; i <= head->last_index; ++i) {
      TypeRecord* admitted = head[i].admitted;
      // Records that already have class data keep it, so sharing never overrides another class's
      // registration.
      if (admitted && admitted != record && !admitted->class_data) {
        admitted->class_data = data;
        share_class_data(admitted, data, depth + 1);
      }
    }
}

// A raw instance of the proxy class, its initialiser not run.
PyObject* raw_instance(ClassData* data) {
  if (data->raw_maker)
    return PyObject_Call(data->raw_maker, data->raw_maker_arg, nullptr);
  PyObject* cls = data->raw_maker_arg;
  // Calling tp_new directly with empty arguments skips `__init__`, giving the raw instance that
  // as_proxy fills in.
  auto allocate = reinterpret_cast<newfunc>(PyType_GetSlot(reinterpret_cast<PyTypeObject*>(cls), Py_tp_new));
  if (!allocate) {
    PyErr_SetString(PyExc_TypeError, "the registered proxy class cannot be instantiated");
    return nullptr;
  }
  PyObject* no_args = PyTuple_New(0);
  PyObject* no_keywords = PyDict_New();
  PyObject* instance = no_args && no_keywords
                           ? allocate(reinterpret_cast<PyTypeObject*>(cls), no_args, no_keywords)
                           : nullptr;
  Py_XDECREF(no_args);
  Py_XDECREF(no_keywords);
  return instance;
}

}  // namespace

bool convert_pointer(PyObject* object, TypeRecord* expected, void** address, PointerObject** matched) {
  *address = nullptr;
  if (matched)
    *matched = nullptr;
  if (object == Py_None)
    return true;
  PyObject* found = find_pointer_object(object);
  if (!found)
    return false;
  bool ok = false;
  int hops = 0;
  for (auto* q = reinterpret_cast<PointerObject*>(found); q && hops < kChainLimit;
       q = reinterpret_cast<PointerObject*>(q->next), ++hops) {
    EquivalenceEntry* entry = nullptr;
    // An exact record match needs no entry; otherwise `expected`'s equivalence list must admit
    // this link's record, and that entry's convert function, if any, produces the address.
    if (q->record != expected && !(entry = find_admitting_entry(expected, q->record)))
      continue;
    void* a = q->address;
    if (entry && entry->convert) {
      int new_memory = 0;
      a = entry->convert(a, &new_memory);
    }
    *address = a;
    if (matched)
      *matched = q;
    ok = true;
    break;
  }
  // `find_pointer_object` returned a new reference; the address stays valid because the object
  // still holds its pointer object.
  Py_DECREF(found);  // the object keeps its pointer objects
  return ok;
}

PyObject* as_proxy(PyObject* pointer_object) {
  TypeRecord* record = reinterpret_cast<PointerObject*>(pointer_object)->record;
  auto* data = record ? static_cast<ClassData*>(record->class_data) : nullptr;
  // With no registered class, the stolen reference is handed back as the bare pointer object.
  if (!data)
    return pointer_object;
  PyObject* instance = raw_instance(data);
  if (instance && PyObject_SetAttr(instance, this_key(), pointer_object) < 0)
    Py_CLEAR(instance);
  // The instance's "this" now holds its own reference, so it becomes the only holder; if making
  // the instance failed, the pointer object dies here.
  Py_DECREF(pointer_object);
  return instance;
}

PyObject* make_result(void* address, TypeRecord* record, bool owning, bool bare) {
  // A null address gives None whether or not the result would have been owning.
  if (!address)
    Py_RETURN_NONE;
  PyObject* pointer_object = new_pointer_object(address, record, owning);
  if (!pointer_object)
    return nullptr;
  if (!owning && g_view_observer)
    g_view_observer(pointer_object);
  return bare ? pointer_object : as_proxy(pointer_object);
}

void set_view_observer(ViewObserver observer) { g_view_observer = observer; }

PyObject* register_class(PyObject* argument, TypeRecord* record) {
  PyObject* proxy = argument;
  if (PyTuple_Check(argument)) {
    if (PyTuple_Size(argument) != 1) {
      bind::set_count_error("swigregister", "", 1, PyTuple_Size(argument));
      return nullptr;
    }
    proxy = PyTuple_GetItem(argument, 0);
  }
  ClassData* data = make_class_data(proxy);
  if (!data)
    return nullptr;
  auto& made = state().class_data_made;
  auto* current = static_cast<ClassData*>(record->class_data);
  // Only a block this module made is refilled in place; a peer's block is left for the peer.
  if (current && std::find(made.begin(), made.end(), current) != made.end()) {
    // Our own block is refilled in place: records that share it follow the
    // class registered last, and registering again (a reloaded proxy module)
    // leaves nothing behind.
    ClassData old = *current;
    *current = *data;
    std::free(data);
    data = current;
    Py_XDECREF(old.proxy_class);
    Py_XDECREF(old.raw_maker);
    Py_XDECREF(old.raw_maker_arg);
    Py_XDECREF(old.destroy);
  } else {
    // A peer's block stays with the peer: other records may still point at it.
    made.push_back(data);
    record->class_data = data;
  }
  share_class_data(record, data, 0);
  // Marks the record so the capsule destructor releases this class data at shutdown.
  record->owns_class_data = 1;
  Py_RETURN_NONE;
}

PyObject* attach(PyObject*, PyObject* args) {
  if (!args) {
    bind::set_count_error_none("swiginit", "", 2);
    return nullptr;
  }
  if (!PyTuple_Check(args)) {
    PyErr_SetString(PyExc_SystemError, "UnpackTuple() argument list is not a tuple");
    return nullptr;
  }
  if (PyTuple_Size(args) != 2) {
    bind::set_count_error("swiginit", "", 2, PyTuple_Size(args));
    return nullptr;
  }
  PyObject* instance = PyTuple_GetItem(args, 0);
  PyObject* given = PyTuple_GetItem(args, 1);
  PyObject* existing = find_pointer_object(instance);
  // An instance that already carries a pointer object gets the new one chained right after it;
  // otherwise `given` simply becomes its "this".
  int status = existing ? append_pointer_object(reinterpret_cast<PointerObject*>(existing), given)
                        : PyObject_SetAttr(instance, this_key(), given);
  Py_XDECREF(existing);
  if (status < 0)
    return nullptr;
  Py_RETURN_NONE;
}

}  // namespace runtime
}  // namespace Quorvelan
