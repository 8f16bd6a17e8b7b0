// Views into storage that may go away under them. A vector of class elements
// hands out views of its elements, and every further view made through one
// (the translation of an operator that sits in the vector, say) points into
// the same storage; an iterator object that has lost its ownership, or a
// second Python object over the same native iterator, points at a native
// iterator owned by someone else. Their owners expose that storage here;
// views whose addresses fall inside it are remembered (weakly), and when the
// storage moves or dies the owner detaches them: their pointer objects then
// hold a null address, which every wrapper refuses, instead of a dangling one.
#pragma once

#include <Python.h>

namespace Quorvelan {
namespace containers {

// `owner` has (or is about to hand out) views into [begin, end).
void expose_storage(const void* owner, const void* begin, const void* end);

// Remembers `pointer_object` as a view of `owner`'s storage.
void track_view(const void* owner, PyObject* pointer_object);

// The runtime's view observer: every view it makes whose address lies in
// exposed storage is tracked.
void observe_view(PyObject* pointer_object);

// `owner`'s storage is about to move or die: null the address of every view
// into it and forget the storage.
void detach_views(const void* owner);

}  // namespace containers
}  // namespace Quorvelan
