// Result objects: strings and views.
#include "bind/results.h"

namespace Quorvelan {
namespace bind {
namespace {

// The views made with an object as their keep-alive are listed (weakly) in
// that object's pointer object, so that destroying its native object
// explicitly can detach them instead of leaving them on freed storage.
PyObject* views_key() {
  static PyObject* const key = PyUnicode_InternFromString("__swig_views");
  return key;
}

void list_dependent_view(PyObject* keep_alive, PyObject* view_result) {
  PyObject* parent = runtime::find_pointer_object(keep_alive);
  PyObject* child = runtime::find_pointer_object(view_result);
  bool ok = !parent || !child;  // nothing to destroy under the view
  if (!ok) {
    PyObject* list = PyObject_GetAttr(parent, views_key());
    if (!list) {
      PyErr_Clear();
      list = PyList_New(0);
      if (list && PyObject_SetAttr(parent, views_key(), list) < 0)
        Py_CLEAR(list);
    }
    if (list && PyList_Check(list)) {
      // Views die often (each getter call makes one): drop the dead ones
      // whenever the list has doubled.
      Py_ssize_t n = PyList_Size(list);
      if (n >= 16 && (n & (n - 1)) == 0) {
        for (Py_ssize_t i = n - 1; i >= 0; --i)
          if (PyWeakref_GetObject(PyList_GetItem(list, i)) == Py_None)
            PyList_SetSlice(list, i, i + 1, nullptr);
      }
      PyObject* ref = PyWeakref_NewRef(child, nullptr);
      ok = ref && PyList_Append(list, ref) == 0;
      Py_XDECREF(ref);
    }
    Py_XDECREF(list);
  }
  Py_XDECREF(parent);
  Py_XDECREF(child);
  if (!ok)
    throw_python_error();
}

}  // namespace

void detach_views(PyObject* pointer_object, int depth) {
  if (depth > 64)
    return;
  PyObject* list = PyObject_GetAttr(pointer_object, views_key());
  if (!list) {
    PyErr_Clear();
    return;
  }
  if (PyList_Check(list)) {
    for (Py_ssize_t i = 0; i < PyList_Size(list); ++i) {
      PyObject* view = PyWeakref_GetObject(PyList_GetItem(list, i));
      if (view == Py_None)
        continue;
      Py_INCREF(view);
      runtime::set_pointer_address(view, nullptr);
      detach_views(view, depth + 1);
      Py_DECREF(view);
    }
    PyList_SetSlice(list, 0, PyList_Size(list), nullptr);
  }
  Py_DECREF(list);
  PyErr_Clear();
}

PyObject* checked(PyObject* result) {
  if (!result)
    throw_python_error();
  return result;
}

PyObject* to_python(const std::string& s) {
  return checked(PyUnicode_DecodeUTF8(s.data(), static_cast<Py_ssize_t>(s.size()), "surrogateescape"));
}

PyObject* view(const void* address, runtime::TypeRecord* record, PyObject* keep_alive) {
  PyObject* result = checked(runtime::make_result(const_cast<void*>(address), record, false));
  if (keep_alive && result != Py_None && PyObject_SetAttr(result, runtime::container_key(), keep_alive) < 0) {
    Py_DECREF(result);
    throw_python_error();
  }
  if (keep_alive && result != Py_None) {
    try {
      list_dependent_view(keep_alive, result);
    } catch (...) {
      Py_DECREF(result);
      throw;
    }
  }
  return result;
}

}  // namespace bind
}  // namespace Quorvelan
