// Conversions of Python arguments to native parameters, as descriptors: one
// value per parameter kind that knows its declared type text (for the
// messages), the check-only test a dispatcher runs, and the real conversion.
//
// A descriptor is any type with
//   using Result = ...;                       // what the wrapper body receives
//   const char* text;                         // declared type, as messages name it
//   bool check(PyObject* o) const;            // check-only: true when it would convert
//   Result convert(PyObject* o, const Site& s) const;  // real: throws PythonError
// Results that own temporaries (strings, containers made from sequences)
// are holder objects that convert to the parameter type and release the
// temporary when the wrapper returns, on success and on failure.
#pragma once

#include <Python.h>

#include <cstddef>      // size_t, ptrdiff_t
#include <cstdint>      // fixed-width integers
#include <limits>       // ranges of the integer parameters
#include <string>       // std::string
#include <type_traits>  // std::underlying_type_t

#include "bind/errors.h"           // PythonError
#include "bind/messages.h"         // Site, fail_argument, fail_null_reference
#include "runtime/runtime.h"       // convert_pointer
#include "runtime/type_records.h"  // Rec, record()

namespace Quorvelan {
namespace bind {

// Outcome of a plain conversion (the codes of the element conversions).
enum class Status : int { Ok = 0, Fail = -1, TypeMismatch = -5, Overflow = -7 };

// Plain conversions; `out` may be null for a check. They leave no Python
// error behind.
//   double: a float or float subclass, or an int (bool included) that fits a
//   double; an int too large is a type mismatch, not an overflow.
Status as_double(PyObject* o, double* out);
//   bool: exactly True or False.
Status as_bool(PyObject* o, bool* out);
//   integers: an int or int subclass (bool included) within [lo, hi].
Status as_long_long(PyObject* o, long long lo, long long hi, long long* out);
Status as_unsigned_long_long(PyObject* o, unsigned long long hi, unsigned long long* out);

template <class T>
Status as_integer(PyObject* o, T* out) {
  if constexpr (std::is_signed_v<T>) {
    long long v = 0;
    Status s = as_long_long(o, std::numeric_limits<T>::min(), std::numeric_limits<T>::max(), &v);
    if (s == Status::Ok && out)
      *out = static_cast<T>(v);
    return s;
  } else {
    unsigned long long v = 0;
    Status s = as_unsigned_long_long(o, std::numeric_limits<T>::max(), &v);
    if (s == Status::Ok && out)
      *out = static_cast<T>(v);
    return s;
  }
}

// Raises the argument's message for a failed plain conversion: OverflowError
// for Status::Overflow, TypeError otherwise.
[[noreturn]] void fail_status(Status status, const Site& site, const char* type_text);

// A plain value converted by one of the functions above.
template <class T, Status (*Convert)(PyObject*, T*)>
struct Plain {
  using Result = T;
  const char* text;
  bool check(PyObject* o) const { return Convert(o, nullptr) == Status::Ok; }
  T convert(PyObject* o, const Site& site) const {
    T v{};
    Status s = Convert(o, &v);
    if (s != Status::Ok)
      fail_status(s, site, text);
    return v;
  }
};
using Number = Plain<double, as_double>;
using Boolean = Plain<bool, as_bool>;
template <class T>
using Integer = Plain<T, as_integer<T>>;

// An enumeration: any number of its underlying int range, unchecked
// against the members.
template <class E>
struct Enum {
  using Result = E;
  const char* text;
  bool check(PyObject* o) const { return Integer<std::underlying_type_t<E>>{text}.check(o); }
  E convert(PyObject* o, const Site& site) const {
    return static_cast<E>(Integer<std::underlying_type_t<E>>{text}.convert(o, site));
  }
};

inline constexpr Number Double{"double"};
inline constexpr Integer<int> Int{"int"};
inline constexpr Integer<unsigned int> UInt{"unsigned int"};
inline constexpr Integer<std::uint8_t> UInt8{"uint8_t"};
inline constexpr Integer<std::int8_t> Int8{"int8_t"};
inline constexpr Integer<std::size_t> Size{"size_t"};
inline constexpr Integer<std::ptrdiff_t> PtrDiff{"ptrdiff_t"};
inline constexpr Boolean Bool{"bool"};

// A converted string: a copy, or a string of another module used in place.
class StringArg {
 public:
  StringArg() = default;
  explicit StringArg(std::string s) : copy_(std::move(s)), in_place_(nullptr) {}
  explicit StringArg(const std::string* in_place) : in_place_(in_place) {}
  const std::string& get() const { return in_place_ ? *in_place_ : copy_; }
  operator const std::string&() const { return get(); }

 private:
  std::string copy_;
  const std::string* in_place_ = nullptr;
};

// std::string by value ("std::string") or by constant reference
// ("std::string const &"): a str (UTF-8, strict), a character-pointer
// object, a standard-string object of another module; None converts to a
// null string, refused as a null reference (by reference) or as a type
// mismatch (by value).
struct String {
  using Result = StringArg;
  const char* text;
  bool by_reference;
  bool check(PyObject* o) const;
  StringArg convert(PyObject* o, const Site& site) const;
};
inline constexpr String StringValue{"std::string", false};
inline constexpr String StringRef{"std::string const &", true};

// Wrapped objects of this module's classes and containers, found through
// the shared type table (the object itself or its `this`, the chain of
// pointer objects, the record's equivalence list).
void* pointer_or_fail(PyObject* o, runtime::Rec rec, const Site& site, const char* text);

// A pointer parameter (T *, T const *): None passes as null.
template <class T>
struct Pointer {
  using Result = T*;
  runtime::Rec rec;
  const char* text;
  bool check(PyObject* o) const {
    void* address = nullptr;
    return runtime::convert_pointer(o, runtime::record(rec), &address);
  }
  T* convert(PyObject* o, const Site& site) const {
    return static_cast<T*>(pointer_or_fail(o, rec, site, text));
  }
};

// A reference parameter (T &, T const &): None or a null address is the
// null-reference failure; a dispatcher's check refuses None.
template <class T>
struct Reference {
  using Result = T&;
  runtime::Rec rec;
  const char* text;
  bool check(PyObject* o) const { return o != Py_None && Pointer<T>{rec, text}.check(o); }
  T& convert(PyObject* o, const Site& site) const {
    if (o == Py_None)
      fail_null_reference(site, text);
    T* p = static_cast<T*>(pointer_or_fail(o, rec, site, text));
    if (!p)
      fail_null_reference(site, text);
    return *p;
  }
};

// The object of a getter or method (declared as a pointer, `text` ends in
// " *"): a dispatcher's check lets None pass like any pointer, but the
// wrapper refuses None and a null address with the argument's TypeError, so
// nothing is ever read through a missing object.
template <class T>
struct Object {
  using Result = T&;
  runtime::Rec rec;
  const char* text;
  bool check(PyObject* o) const { return Pointer<T>{rec, text}.check(o); }
  T& convert(PyObject* o, const Site& site) const {
    T* p = static_cast<T*>(pointer_or_fail(o, rec, site, text));
    if (!p)
      fail_argument(site, text);
    return *p;
  }
};

}  // namespace bind
}  // namespace Quorvelan
