// Overloaded names made by trailing default arguments: one declaration of
// the full parameter list yields one dispatcher form per served argument
// count, and each form calls the core function with exactly the arguments
// it received, so every omitted argument takes the core's own declared
// default instead of a value restated here.
#pragma once

#include <Python.h>

#include <cstddef>  // size_t
#include <tuple>    // std::get
#include <utility>  // std::index_sequence

#include "bind/bind.h"  // Call, Params, params, form, dispatch, Overloads

namespace Quorvelan {
namespace wrap {

namespace detail {
template <size_t... I, class... D>
auto leading(const bind::Params<D...>& ps, std::index_sequence<I...>) {
  return bind::params(std::get<I>(ps.descriptors)...);
}

template <size_t Full, class P, class F, size_t... Dropped>
PyObject* dispatch_prefixes(bind::Call c, const bind::Overloads& prototypes, const P& ps,
                            const F& body, std::index_sequence<Dropped...>) {
  return bind::dispatch(
      c, prototypes,
      bind::form(leading(ps, std::make_index_sequence<Full - Dropped>()), body)...);
}
}  // namespace detail

// A dispatcher with forms of every length from the full parameter list down
// to `Required` parameters; `body` must accept each of them (a generic
// lambda that forwards to the core, see `calling`).
template <size_t Required, class... D, class F>
PyObject* dispatch_with_defaults(bind::Call c, const bind::Overloads& prototypes,
                                 const bind::Params<D...>& ps, const F& body) {
  static_assert(Required <= sizeof...(D), "more required parameters than declared");
  return detail::dispatch_prefixes<sizeof...(D)>(
      c, prototypes, ps, body, std::make_index_sequence<sizeof...(D) - Required + 1>());
}

// A form body that passes the converted arguments to `core` and what it
// returns to `result`. Both must be constrained on their arguments (a
// trailing `decltype` of the call), so that the body is not taken for one
// that also wants the raw argument list.
template <class Core, class Result>
constexpr auto calling(Core core, Result result) {
  return [core, result](auto&... a) -> decltype(result(core(a...))) { return result(core(a...)); };
}

}  // namespace wrap
}  // namespace Quorvelan
