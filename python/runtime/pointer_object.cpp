// The pointer-object type and its Python behaviour: ownership methods, the
// chain of further pointer objects, repr, int conversion, address equality,
// and the destruction of an owning pointer object's native object through
// the class data of its record.
#include "runtime/pointer_object.h"

#include <structmember.h>  // PyMemberDef, T_PYSSIZET, READONLY

#include <cstddef>  // offsetof
#include <cstdio>   // std::printf, std::fflush
#include <unordered_map>  // recognised types

#include "runtime/runtime.h"  // this_key
#include "runtime/state.h"    // state(), published capsule

namespace Quorvelan {
namespace runtime {
namespace {

PointerObject* fields(PyObject* o) { return reinterpret_cast<PointerObject*>(o); }

// The fresh pointer object a destroy function is called with: not owning,
// yet the one object a destructor entry may destroy through.
PyObject* g_being_destroyed = nullptr;

// How many types the recognition remembers.
constexpr size_t kKnownTypesLimit = 256;

// Native deleters by record (set_native_deleter); a handful at most.
std::unordered_map<const TypeRecord*, NativeDeleter>& native_deleters() {
  static auto* deleters = new std::unordered_map<const TypeRecord*, NativeDeleter>();
  return *deleters;
}

// Longest chain walked; chains are short, this only stops a corrupt one.
constexpr int kChainLimit = 1 << 16;

// ---- recognising pointer objects ----------------------------------------

enum class Kind { None, OtherRuntime, Runtime5 };

bool text_equals(PyObject* text, const char* expected) {
  if (!text || !PyUnicode_Check(text))
    return false;
  PyObject* e = PyUnicode_FromString(expected);
  if (!e)
    return false;
  int equal = PyUnicode_Compare(text, e) == 0;
  Py_DECREF(e);
  return equal;
}

// The deallocator the interpreter gives every class made by a class
// statement (and only those: the runtimes' pointer-object types bring their
// own), read from a throwaway class.
destructor class_statement_dealloc() {
  static const destructor dealloc = [] {
    PyObject* cls = PyObject_CallFunction(reinterpret_cast<PyObject*>(&PyType_Type), "s()N", "probe",
                                          PyDict_New());
    destructor d = cls ? reinterpret_cast<destructor>(
                             PyType_GetSlot(reinterpret_cast<PyTypeObject*>(cls), Py_tp_dealloc))
                       : nullptr;
    Py_XDECREF(cls);
    PyErr_Clear();
    return d;
  }();
  return dealloc;
}

// Whether instances of a type named like a pointer object really have its
// fields: not a Python class that merely took the name (its instances hold
// no address where a pointer object keeps one), and large enough for every
// field read (runtime 5: up to `next`; other versions: the address).
bool has_pointer_layout(PyTypeObject* type, Kind kind) {
  if ((PyType_GetFlags(type) & Py_TPFLAGS_HEAPTYPE) &&
      reinterpret_cast<destructor>(PyType_GetSlot(type, Py_tp_dealloc)) == class_statement_dealloc())
    return false;
  PyObject* size = PyObject_GetAttrString(reinterpret_cast<PyObject*>(type), "__basicsize__");
  Py_ssize_t basic_size = size ? PyLong_AsSsize_t(size) : -1;
  Py_XDECREF(size);
  const size_t needed = kind == Kind::Runtime5 ? offsetof(PointerObject, next) + sizeof(PyObject*)
                                               : offsetof(PointerObject, address) + sizeof(void*);
  return basic_size >= 0 && static_cast<size_t>(basic_size) >= needed;
}

// The kind of pointer object a type makes, from its qualified name.
Kind kind_by_name(PyTypeObject* type) {
  PyObject* error_type, *error_value, *error_traceback;
  PyErr_Fetch(&error_type, &error_value, &error_traceback);
  Kind kind = Kind::None;
  PyObject* qualname = PyObject_GetAttrString(reinterpret_cast<PyObject*>(type), "__qualname__");
  if (text_equals(qualname, "SwigPyObject")) {
    kind = Kind::OtherRuntime;
    PyObject* module = PyObject_GetAttrString(reinterpret_cast<PyObject*>(type), "__module__");
    if (text_equals(module, "swig_runtime_data5"))
      kind = Kind::Runtime5;
    Py_XDECREF(module);
    if (!has_pointer_layout(type, kind))
      kind = Kind::None;
  }
  Py_XDECREF(qualname);
  PyErr_Clear();
  PyErr_Restore(error_type, error_value, error_traceback);
  return kind;
}

Kind kind_of(PyObject* object) {
  PyTypeObject* type = Py_TYPE(object);
  if (type == state().pointer_type)
    return Kind::Runtime5;
  // Types seen before (proxy classes, peers' pointer-object types, numbers
  // ...), each held so that its address is never reused: a name test per
  // call would cost two attribute lookups.
  static std::unordered_map<PyTypeObject*, Kind> known;
  auto found = known.find(type);
  if (found != known.end())
    return found->second;
  Kind kind = kind_by_name(type);
  if (known.size() < kKnownTypesLimit) {
    Py_INCREF(type);
    known.emplace(type, kind);
  }
  return kind;
}

bool chain_contains(PointerObject* start, PointerObject* target) {
  int hops = 0;
  for (PointerObject* q = start; q; q = q->next ? fields(q->next) : nullptr)
    if (q == target || ++hops > kChainLimit)
      return true;
  return false;
}

// ---- Python methods ------------------------------------------------------

PyObject* disown(PyObject* self, PyObject*) {
  fields(self)->owns = 0;
  Py_RETURN_NONE;
}

PyObject* acquire(PyObject* self, PyObject*) {
  fields(self)->owns = 1;
  Py_RETURN_NONE;
}

PyObject* own(PyObject* self, PyObject* args) {
  PyObject* value = nullptr;
  if (!PyArg_UnpackTuple(args, "own", 0, 1, &value))
    return nullptr;
  PyObject* before = PyBool_FromLong(fields(self)->owns);
  if (value) {
    int truth = PyObject_IsTrue(value);
    if (truth < 0) {
      Py_XDECREF(before);
      return nullptr;
    }
    fields(self)->owns = truth ? 1 : 0;
  }
  return before;
}

PyObject* next(PyObject* self, PyObject*) {
  PyObject* n = fields(self)->next;
  if (!n)
    Py_RETURN_NONE;
  Py_INCREF(n);
  return n;
}

PyObject* repr(PyObject* self) {
  PointerObject* p = fields(self);
  PyObject* text = PyUnicode_FromFormat("<Swig Object of type '%s' at %p>", plain_name(p->record),
                                        static_cast<void*>(self));
  if (!text || !p->next)
    return text;
  PyObject* rest = PyObject_Repr(p->next);
  if (!rest) {
    Py_DECREF(text);
    return nullptr;
  }
  PyObject* joined = PyUnicode_Concat(text, rest);
  Py_DECREF(text);
  Py_DECREF(rest);
  return joined;
}

PyObject* repr_method(PyObject* self, PyObject*) { return repr(self); }

PyObject* append_method(PyObject* self, PyObject* other) {
  if (append_pointer_object(fields(self), other) < 0)
    return nullptr;
  Py_RETURN_NONE;
}

PyObject* as_int(PyObject* self) { return PyLong_FromVoidPtr(fields(self)->address); }

PyObject* compare(PyObject* a, PyObject* b, int op) {
  if ((op != Py_EQ && op != Py_NE) || !is_pointer_object(a) || !is_pointer_object(b))
    Py_RETURN_NOTIMPLEMENTED;
  bool same = fields(a)->address == fields(b)->address;
  return PyBool_FromLong(op == Py_EQ ? same : !same);
}

int traverse(PyObject* self, visitproc visit, void* arg) {
  Py_VISIT(reinterpret_cast<PyObject*>(Py_TYPE(self)));
  Py_VISIT(fields(self)->next);
  Py_VISIT(fields(self)->dict);
  return 0;
}

int clear(PyObject* self) {
  Py_CLEAR(fields(self)->next);
  Py_CLEAR(fields(self)->dict);
  return 0;
}

// Runs before the object's memory is released (the interpreter keeps it
// alive meanwhile, so the destroy function may receive it): destroys an
// owned native object, then drops the chain.
void finalize(PyObject* self) {
  PyObject* error_type, *error_value, *error_traceback;
  PyErr_Fetch(&error_type, &error_value, &error_traceback);
  PointerObject* p = fields(self);
  if (p->owns == 1 && p->address) {
    auto* data = p->record ? static_cast<ClassData*>(p->record->class_data) : nullptr;
    if (data && data->destroy) {
      // Held for the call: a destroy function that registers a class again
      // refills this class data under it.
      PyObject* destroy = data->destroy;
      Py_INCREF(destroy);
      PyObject* result = nullptr;
      if (data->destroy_with_fresh_pointer) {
        PyObject* fresh = new_pointer_object(p->address, p->record, false);
        if (fresh) {
          PyObject* outer = g_being_destroyed;
          g_being_destroyed = fresh;
          result = PyObject_CallFunctionObjArgs(destroy, fresh, nullptr);
          g_being_destroyed = outer;
          Py_DECREF(fresh);
        }
      } else {
        PyCFunction function = PyCFunction_GetFunction(destroy);
        PyObject* function_self = PyCFunction_GetSelf(destroy);
        result = function ? function(function_self, self) : nullptr;
      }
      if (result)
        Py_DECREF(result);
      else
        PyErr_WriteUnraisable(destroy);
      Py_DECREF(destroy);
    } else if (auto found = native_deleters().find(p->record); found != native_deleters().end()) {
      found->second(p->address);
    } else {
      std::printf("swig/python detected a memory leak of type '%s', no destructor found.\n",
                  plain_name(p->record));
      std::fflush(stdout);
    }
  }
  Py_CLEAR(p->next);
  Py_CLEAR(p->capsule_hold);
  PyErr_Restore(error_type, error_value, error_traceback);
}

PyMethodDef kMethods[] = {
    {"disown", disown, METH_NOARGS, "releases ownership of the pointer"},
    {"acquire", acquire, METH_NOARGS, "acquires ownership of the pointer"},
    {"own", own, METH_VARARGS, "returns/sets ownership of the pointer"},
    {"append", append_method, METH_O, "appends another 'this' object"},
    {"next", next, METH_NOARGS, "returns the next 'this' object"},
    {"__repr__", repr_method, METH_NOARGS, "returns object representation"},
    {nullptr, nullptr, 0, nullptr},
};

PyMemberDef kMembers[] = {
    {const_cast<char*>("__dictoffset__"), T_PYSSIZET, offsetof(PointerObject, dict), READONLY, nullptr},
    {const_cast<char*>("__weaklistoffset__"), T_PYSSIZET, offsetof(PointerObject, weak_references),
     READONLY, nullptr},
    {nullptr, 0, 0, 0, nullptr},
};

}  // namespace

int append_pointer_object(PointerObject* self, PyObject* other) {
  if (!is_pointer_object(other)) {
    PyErr_SetString(PyExc_TypeError, "Attempt to append a non SwigPyObject");
    return -1;
  }
  // The appended object goes first after `self`, the rest of the chain after
  // it; an object already in either chain would close a loop.
  PointerObject* added = fields(other);
  if (chain_contains(added, self) || chain_contains(self, added)) {
    PyErr_SetString(PyExc_ValueError, "Attempt to append a SwigPyObject already in the chain");
    return -1;
  }
  PointerObject* tail = added;
  while (tail->next)
    tail = fields(tail->next);
  tail->next = self->next;  // the reference moves along
  Py_INCREF(other);
  self->next = other;
  return 0;
}

bool is_pointer_object(PyObject* object) { return object && kind_of(object) == Kind::Runtime5; }

bool is_any_runtime_pointer_object(PyObject* object) { return object && kind_of(object) != Kind::None; }

PointerObject* as_pointer_object(PyObject* object) {
  return is_pointer_object(object) ? fields(object) : nullptr;
}

void* pointer_address(PyObject* pointer_object) {
  PointerObject* p = as_pointer_object(pointer_object);
  return p ? p->address : nullptr;
}

void set_pointer_address(PyObject* pointer_object, void* address) {
  if (PointerObject* p = as_pointer_object(pointer_object))
    p->address = address;
}

PyObject* find_pointer_object(PyObject* object) {
  if (!object)
    return nullptr;
  if (is_pointer_object(object)) {
    Py_INCREF(object);
    return object;
  }
  PyObject* value = PyObject_GetAttr(object, this_key());
  for (int hops = 0; value && !is_pointer_object(value); ++hops) {
    PyObject* further = hops < kChainLimit ? PyObject_GetAttr(value, this_key()) : nullptr;
    Py_DECREF(value);
    value = further;
  }
  if (!value)
    PyErr_Clear();
  return value;
}

PyObject* new_pointer_object(void* address, TypeRecord* record, bool owning) {
  PyTypeObject* type = pointer_object_type();
  if (!type) {
    PyErr_SetString(PyExc_SystemError, "the wrapper runtime is not started");
    return nullptr;
  }
  PyObject* object = PyType_GenericAlloc(type, 0);
  if (!object)
    return nullptr;
  PointerObject* p = fields(object);
  p->address = address;
  p->record = record;
  p->owns = owning ? 1 : 0;
  if (owning && state().published_capsule) {
    Py_INCREF(state().published_capsule);
    p->capsule_hold = state().published_capsule;
  }
  return object;
}

PyTypeObject* pointer_object_type() { return state().pointer_type; }

void set_native_deleter(TypeRecord* record, NativeDeleter deleter) { native_deleters()[record] = deleter; }

bool may_destroy_through(const PointerObject* p) {
  return p && (p->owns || reinterpret_cast<const PyObject*>(p) == g_being_destroyed);
}

PyTypeObject* make_pointer_object_type() {
  PyType_Slot slots[] = {
      {Py_tp_doc, const_cast<char*>("Swig object holding a C/C++ pointer")},
      {Py_tp_repr, reinterpret_cast<void*>(repr)},
      {Py_tp_richcompare, reinterpret_cast<void*>(compare)},
      {Py_nb_int, reinterpret_cast<void*>(as_int)},
      {Py_tp_methods, kMethods},
      {Py_tp_members, kMembers},
      {Py_tp_traverse, reinterpret_cast<void*>(traverse)},
      {Py_tp_clear, reinterpret_cast<void*>(clear)},
      {Py_tp_finalize, reinterpret_cast<void*>(finalize)},
      {0, nullptr},
  };
  PyType_Spec spec = {"swig_runtime_data5.SwigPyObject", static_cast<int>(sizeof(PointerObject)), 0,
                      Py_TPFLAGS_DEFAULT | Py_TPFLAGS_HAVE_GC, slots};
  return reinterpret_cast<PyTypeObject*>(PyType_FromSpec(&spec));
}

}  // namespace runtime
}  // namespace Quorvelan
