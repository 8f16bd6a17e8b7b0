// Bookkeeping of views into exposed storage (see view_registry.h). Views are
// held by weak reference, so the registry never keeps one alive; dead
// references are swept whenever a list has doubled since its last sweep.
#include "containers/view_registry.h"

#include <functional>  // std::less
#include <iterator>    // std::prev
#include <map>         // std::map
#include <vector>      // std::vector

#include "runtime/runtime.h"  // pointer_address, set_pointer_address, set_view_observer

namespace Quorvelan {
namespace containers {
namespace {

struct Storage {
  const char* begin;
  const char* end;
  std::vector<PyObject*> views;  // weak references
  std::size_t swept_size = 0;
};

// Storages by owner, and owners by the start of their storage (distinct
// owners never share storage, so the ranges are disjoint). Both live until
// the process ends, as the module does.
std::map<const void*, Storage>& storages() {
  static auto* s = new std::map<const void*, Storage>();
  return *s;
}
std::map<const char*, const void*, std::less<>>& owners_by_begin() {
  static auto* s = new std::map<const char*, const void*, std::less<>>();
  return *s;
}

void sweep(Storage& s) {
  std::size_t kept = 0;
  for (PyObject* ref : s.views) {
    if (PyWeakref_GetObject(ref) == Py_None)
      Py_DECREF(ref);
    else
      s.views[kept++] = ref;
  }
  s.views.resize(kept);
  s.swept_size = kept;
}

void remember(Storage& s, PyObject* pointer_object) {
  PyObject* ref = PyWeakref_NewRef(pointer_object, nullptr);
  if (!ref) {
    // A view that cannot be followed must not outlive the storage unseen.
    PyErr_Clear();
    runtime::set_pointer_address(pointer_object, nullptr);
    return;
  }
  s.views.push_back(ref);
  if (s.views.size() >= 2 * s.swept_size + 16)
    sweep(s);
}

Storage& storage_of(const void* owner, const char* begin, const char* end) {
  auto& all = storages();
  auto found = all.find(owner);
  if (found != all.end() && found->second.begin != begin) {
    detach_views(owner);  // the storage moved without notice: nothing may point into the old one
    found = all.end();
  }
  if (found == all.end()) {
    found = all.emplace(owner, Storage{begin, end, {}, 0}).first;
    if (begin != end)
      owners_by_begin()[begin] = owner;
  } else if (end > found->second.end) {
    found->second.end = end;
  }
  return found->second;
}

// Every view the runtime makes passes the observer.
[[maybe_unused]] const bool kObserving = (runtime::set_view_observer(&observe_view), true);

}  // namespace

void expose_storage(const void* owner, const void* begin, const void* end) {
  storage_of(owner, static_cast<const char*>(begin), static_cast<const char*>(end));
}

void track_view(const void* owner, PyObject* pointer_object) {
  auto& all = storages();
  auto found = all.find(owner);
  Storage& s = found != all.end() ? found->second : storage_of(owner, nullptr, nullptr);
  remember(s, pointer_object);
}

void observe_view(PyObject* pointer_object) {
  auto& index = owners_by_begin();
  if (index.empty())
    return;
  const char* address = static_cast<const char*>(runtime::pointer_address(pointer_object));
  auto after = index.upper_bound(address);
  if (after == index.begin())
    return;
  Storage& s = storages()[std::prev(after)->second];
  if (address < s.end)
    remember(s, pointer_object);
}

void detach_views(const void* owner) {
  auto& all = storages();
  auto found = all.find(owner);
  if (found == all.end())
    return;
  for (PyObject* ref : found->second.views) {
    PyObject* view = PyWeakref_GetObject(ref);
    if (view != Py_None)
      runtime::set_pointer_address(view, nullptr);
    Py_DECREF(ref);
  }
  if (found->second.begin != found->second.end)
    owners_by_begin().erase(found->second.begin);
  all.erase(found);
}

}  // namespace containers
}  // namespace Quorvelan
