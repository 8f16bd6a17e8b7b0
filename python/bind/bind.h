// The rule book of the wrappers, as code. Include this one header.
//
// HOW TO DECLARE A WRAPPER
//
// A wrapper file lists its method-table entries in a static array of
// bind::Wrapper {Python name, calling convention, body} and registers the
// array as one group (bind::MethodGroup); module.cpp lays the groups out in
// the order of the method table. A body is a captureless lambda taking a
// bind::Call (the entry's name and its raw argument) and returning a new
// reference. Bodies never return null themselves: every failure is thrown
// (bind::PythonError once a Python error is set, or a native exception),
// and the entry's trampoline turns it into a null result with the right
// Python exception.
//
// Parameters are descriptors, one per parameter, each knowing its declared
// type text (for the messages), its check-only test (for dispatchers) and
// its conversion (bind/convert.h):
//   bind::Double, Int, UInt, UInt8, Int8, Size, PtrDiff, Bool
//   bind::Integer<T>{"std::vector< double >::size_type"}     other texts
//   bind::Enum<Quorvelan::MapOp>{"Quorvelan::MapOp"}
//   bind::StringValue ("std::string"), bind::StringRef ("std::string const &")
//   bind::Object<T>{Rec::X, "Quorvelan::X const *"}    the object of a getter or method -> T&
//                                                      (None or a null address: the argument's TypeError)
//   bind::Pointer<T>{Rec::X, "Quorvelan::X *"}         a pointer -> T* (None is null: setters, destructors)
//   bind::Reference<T>{Rec::X, "Quorvelan::X const &"} a reference -> T& (None, null: "invalid null reference ...")
//   interop::Molecule, Grid, OptionalGrid, Atom, Mask  the toolkit's objects (interop/interop.h)
// The kinds of wrapper (bind/call.h):
//   bind::one(c, descriptor, body)          one-object entry (kOneObject)
//   bind::tuple(c, bind::params(d1, d2...), body)   tuple entry of one form (kTuple)
//   bind::none(c, body)                     no-argument entry (kNoArgs)
//   bind::dispatch(c, overloads, bind::form(bind::params(...), body)...)   overloaded name (kTuple)
//   bind::destroy(c, pointer_descriptor)    the destructor entry delete_X
//   bind::register_class(c, Rec::X), bind::attach_entry("X_swiginit")
//   bind::or_not_implemented([&] { return bind::tuple(...); })   comparison entries
// The body receives the converted arguments (optionally preceded by
// `const bind::Args&`, the raw Python arguments) and runs under the standard
// exception handlers (pass bind::kIndexHandlers, kSliceHandlers or
// kIteratorHandlers as the last argument for the container rules). What it
// returns is converted: double, integers, enumerations, bool, std::string
// (UTF-8, surrogateescape), void (None), or a PyObject* made by a result
// helper (bind/results.h): bind::owned(p, rec), bind::owned_copy(value, rec),
// bind::constructed(p, rec), bind::view(address, rec, keep_alive),
// bind::tuple_of(seq), interop::hand_over_grid(grid).
//
// WORKED EXAMPLE (a record class and a dispatcher)
//
//   using namespace Quorvelan;
//   using runtime::Rec;
//   const bind::Object<GridParams> kParams{Rec::GridParams, "Quorvelan::GridParams *"};
//   const bind::Pointer<GridParams> kParamsOrNone{Rec::GridParams, "Quorvelan::GridParams *"};
//
//   const bind::Wrapper kGridParams[] = {
//     {"GridParams_x_dim_set", bind::kTuple, [](bind::Call c) {
//        return bind::tuple(c, bind::params(kParamsOrNone, bind::UInt),
//                           [](GridParams* p, unsigned v) { if (p) p->x_dim = v; }); }},
//     {"GridParams_x_dim_get", bind::kOneObject, [](bind::Call c) {
//        return bind::one(c, kParams, [](GridParams& p) { return p.x_dim; }); }},
//     {"new_GridParams", bind::kNoArgs, [](bind::Call c) {
//        return bind::none(c, [] { return bind::constructed(new GridParams(), Rec::GridParams); }); }},
//     {"delete_GridParams", bind::kOneObject, [](bind::Call c) { return bind::destroy(c, kParamsOrNone); }},
//     {"GridParams_swigregister", bind::kOneObject, [](bind::Call c) {
//        return bind::register_class(c, Rec::GridParams); }},
//     bind::attach_entry("GridParams_swiginit"),
//   };
//   const bind::MethodGroup kGroup(bind::Group::GridParams, bind::methods<kGridParams>());
//
//   // A member view keeps its parent alive: take the raw arguments first.
//   {"ScatteringFactorEntry_coeffs_get", bind::kOneObject, [](bind::Call c) {
//      return bind::one(c, kEntry, [](const bind::Args& raw, ScatteringFactorEntry& e) {
//        return bind::view(&e.coeffs, Rec::CromerMannCoeffs, raw[0]); }); }},
//
//   // A dispatcher: the prototypes of the no-match message once, then one form
//   // per overload in test order; the shorter form's body supplies the default.
//   {"interpolate_density", bind::kTuple, [](bind::Call c) {
//      static const bind::Overloads kPrototypes{
//          "Quorvelan::interpolate_density(OESystem::OEScalarGrid const &,double,double,double,double)",
//          "Quorvelan::interpolate_density(OESystem::OEScalarGrid const &,double,double,double)"};
//      return bind::dispatch(c, kPrototypes,
//          bind::form(bind::params(interop::Grid, bind::Double, bind::Double, bind::Double, bind::Double),
//                     [](const OESystem::OEScalarGrid& g, double x, double y, double z, double d) {
//                       return interpolate_density(g, x, y, z, d); }),
//          bind::form(bind::params(interop::Grid, bind::Double, bind::Double, bind::Double),
//                     [](const OESystem::OEScalarGrid& g, double x, double y, double z) {
//                       return interpolate_density(g, x, y, z); }));
//   }},
//
// Messages come out as the rules say: "in method 'GridParams_x_dim_set',
// argument 2 of type 'unsigned int'" (OverflowError for -1, TypeError for
// 1.5), "GridParams_x_dim_set expected 2 arguments, got 1", and the
// no-match text listing the prototypes.
#pragma once

#include "bind/call.h"      // Call, Args, one, tuple, none, dispatch, form, destroy
#include "bind/convert.h"   // descriptors and plain conversions
#include "bind/errors.h"    // PythonError, Handlers, translate
#include "bind/messages.h"  // Site, messages, Overloads
#include "bind/methods.h"   // Wrapper, Group, MethodGroup, methods<>
#include "bind/results.h"   // to_python, owned, constructed, view, tuple_of
#include "runtime/runtime.h"
