// Flat functions of the plain records: the option records of the scores
// (Get/Set accessor pairs), the score result, the grid description and the
// scattering-factor records (field accessors).
#include <array>       // std::array
#include <functional>  // std::less
#include <map>         // the result's maps

#include "bind/bind.h"               // wrappers, descriptors, results
#include "fields.h"                  // field accessors, member views
#include "quorvelan/grid.h"          // GridParams
#include "quorvelan/options.h"       // QScoreOptions, RsccOptions, RsrOptions, CoverageOptions
#include "quorvelan/result.h"        // DensityScoreResult
#include "quorvelan/scattering.h"    // CromerMannCoeffs, ScatteringFactorEntry, the constant table

namespace Quorvelan {
namespace {

using runtime::Rec;

// ---------------------------------------------------------------- option records

const bind::Object<const QScoreOptions> kQScore{Rec::QScoreOptions, "Quorvelan::QScoreOptions const *"};
// Setters and the destructor take the record through this pointer descriptor, which accepts None
// as null, so a setter called on None stores nothing; getters use kQScore, which refuses None.
const bind::Pointer<QScoreOptions> kQScoreOrNone{Rec::QScoreOptions, "Quorvelan::QScoreOptions *"};
// Enum descriptor of the radial-sampling setter; the module exports RadialSampling_FIXED as 0 and
// RadialSampling_ADAPTIVE as 1.
const bind::Enum<RadialSampling> kRadialSampling{"Quorvelan::RadialSampling"};

// Each getter is a one-object entry taking the record alone, and each setter is a tuple entry
// taking the record and the new value; the value descriptor (Double, UInt, Bool or the enum)
// decides what the value must be.
const bind::Wrapper kQScoreOptions[] = {
    {"QScoreOptions_GetSigma", bind::kOneObject, [](bind::Call c) { return fields::call_get(c, kQScore, &QScoreOptions::GetSigma); }},
    {"QScoreOptions_SetSigma", bind::kTuple, [](bind::Call c) { return fields::call_set(c, kQScoreOrNone, bind::Double, &QScoreOptions::SetSigma); }},
    {"QScoreOptions_GetRadialStep", bind::kOneObject, [](bind::Call c) { return fields::call_get(c, kQScore, &QScoreOptions::GetRadialStep); }},
    {"QScoreOptions_SetRadialStep", bind::kTuple, [](bind::Call c) { return fields::call_set(c, kQScoreOrNone, bind::Double, &QScoreOptions::SetRadialStep); }},
    {"QScoreOptions_GetMaxRadius", bind::kOneObject, [](bind::Call c) { return fields::call_get(c, kQScore, &QScoreOptions::GetMaxRadius); }},
    {"QScoreOptions_SetMaxRadius", bind::kTuple, [](bind::Call c) { return fields::call_set(c, kQScoreOrNone, bind::Double, &QScoreOptions::SetMaxRadius); }},
    {"QScoreOptions_GetNumPoints", bind::kOneObject, [](bind::Call c) { return fields::call_get(c, kQScore, &QScoreOptions::GetNumPoints); }},
    {"QScoreOptions_SetNumPoints", bind::kTuple, [](bind::Call c) { return fields::call_set(c, kQScoreOrNone, bind::UInt, &QScoreOptions::SetNumPoints); }},
    {"QScoreOptions_GetNormalizeMap", bind::kOneObject, [](bind::Call c) { return fields::call_get(c, kQScore, &QScoreOptions::GetNormalizeMap); }},
    {"QScoreOptions_SetNormalizeMap", bind::kTuple, [](bind::Call c) { return fields::call_set(c, kQScoreOrNone, bind::Bool, &QScoreOptions::SetNormalizeMap); }},
    {"QScoreOptions_GetIsolatePoints", bind::kOneObject, [](bind::Call c) { return fields::call_get(c, kQScore, &QScoreOptions::GetIsolatePoints); }},
    {"QScoreOptions_SetIsolatePoints", bind::kTuple, [](bind::Call c) { return fields::call_set(c, kQScoreOrNone, bind::Bool, &QScoreOptions::SetIsolatePoints); }},
    {"QScoreOptions_GetRadialSampling", bind::kOneObject, [](bind::Call c) { return fields::call_get(c, kQScore, &QScoreOptions::GetRadialSampling); }},
    {"QScoreOptions_SetRadialSampling", bind::kTuple, [](bind::Call c) { return fields::call_set(c, kQScoreOrNone, kRadialSampling, &QScoreOptions::SetRadialSampling); }},
    {"new_QScoreOptions", bind::kNoArgs, fields::construct<QScoreOptions, Rec::QScoreOptions>},
    {"delete_QScoreOptions", bind::kOneObject, fields::destroy<kQScoreOrNone>},
    {"QScoreOptions_swigregister", bind::kOneObject, fields::register_class<Rec::QScoreOptions>},
    bind::attach_entry("QScoreOptions_swiginit"),
};
// Registers this table as the QScoreOptions group; its place in the module's method table comes
// from module.cpp's layout, not from this file.
const bind::MethodGroup kQScoreGroup(bind::Group::QScoreOptions, bind::methods<kQScoreOptions>());

// Shared by the RSCC and RSR options, whose radius-method setters both take an AtomRadius; the
// module exports its four values as AtomRadius_FIXED to AtomRadius_ADAPTIVE, 0 to 3.
const bind::Enum<AtomRadius> kAtomRadius{"Quorvelan::AtomRadius"};

// The const object descriptor refuses None, so reading a field of a missing record is an error
// rather than a null access.
const bind::Object<const RsccOptions> kRscc{Rec::RsccOptions, "Quorvelan::RsccOptions const *"};
const bind::Pointer<RsccOptions> kRsccOrNone{Rec::RsccOptions, "Quorvelan::RsccOptions *"};

// Same accessor pattern as QScoreOptions: three Get/Set pairs followed by the constructor,
// destructor and class-registration entries.
const bind::Wrapper kRsccOptions[] = {
    {"RsccOptions_GetAtomRadiusMethod", bind::kOneObject, [](bind::Call c) { return fields::call_get(c, kRscc, &RsccOptions::GetAtomRadiusMethod); }},
    {"RsccOptions_SetAtomRadiusMethod", bind::kTuple, [](bind::Call c) { return fields::call_set(c, kRsccOrNone, kAtomRadius, &RsccOptions::SetAtomRadiusMethod); }},
    {"RsccOptions_GetFixedAtomRadius", bind::kOneObject, [](bind::Call c) { return fields::call_get(c, kRscc, &RsccOptions::GetFixedAtomRadius); }},
    {"RsccOptions_SetFixedAtomRadius", bind::kTuple, [](bind::Call c) { return fields::call_set(c, kRsccOrNone, bind::Double, &RsccOptions::SetFixedAtomRadius); }},
    {"RsccOptions_GetAtomRadiusScaling", bind::kOneObject, [](bind::Call c) { return fields::call_get(c, kRscc, &RsccOptions::GetAtomRadiusScaling); }},
    {"RsccOptions_SetAtomRadiusScaling", bind::kTuple, [](bind::Call c) { return fields::call_set(c, kRsccOrNone, bind::Double, &RsccOptions::SetAtomRadiusScaling); }},
    {"new_RsccOptions", bind::kNoArgs, fields::construct<RsccOptions, Rec::RsccOptions>},
    {"delete_RsccOptions", bind::kOneObject, fields::destroy<kRsccOrNone>},
    {"RsccOptions_swigregister", bind::kOneObject, fields::register_class<Rec::RsccOptions>},
    bind::attach_entry("RsccOptions_swiginit"),
};
// Registers the RSCC options group.
const bind::MethodGroup kRsccGroup(bind::Group::RsccOptions, bind::methods<kRsccOptions>());

// The RSR options use the same pair of descriptors: const and None-refusing for getters,
// None-accepting for setters and deletion.
const bind::Object<const RsrOptions> kRsr{Rec::RsrOptions, "Quorvelan::RsrOptions const *"};
const bind::Pointer<RsrOptions> kRsrOrNone{Rec::RsrOptions, "Quorvelan::RsrOptions *"};

// The fields and value descriptors mirror RsccOptions one for one; only the record type and its
// registered class differ.
const bind::Wrapper kRsrOptions[] = {
    {"RsrOptions_GetAtomRadiusMethod", bind::kOneObject, [](bind::Call c) { return fields::call_get(c, kRsr, &RsrOptions::GetAtomRadiusMethod); }},
    {"RsrOptions_SetAtomRadiusMethod", bind::kTuple, [](bind::Call c) { return fields::call_set(c, kRsrOrNone, kAtomRadius, &RsrOptions::SetAtomRadiusMethod); }},
    {"RsrOptions_GetFixedAtomRadius", bind::kOneObject, [](bind::Call c) { return fields::call_get(c, kRsr, &RsrOptions::GetFixedAtomRadius); }},
    {"RsrOptions_SetFixedAtomRadius", bind::kTuple, [](bind::Call c) { return fields::call_set(c, kRsrOrNone, bind::Double, &RsrOptions::SetFixedAtomRadius); }},
    {"RsrOptions_GetAtomRadiusScaling", bind::kOneObject, [](bind::Call c) { return fields::call_get(c, kRsr, &RsrOptions::GetAtomRadiusScaling); }},
    {"RsrOptions_SetAtomRadiusScaling", bind::kTuple, [](bind::Call c) { return fields::call_set(c, kRsrOrNone, bind::Double, &RsrOptions::SetAtomRadiusScaling); }},
    {"new_RsrOptions", bind::kNoArgs, fields::construct<RsrOptions, Rec::RsrOptions>},
    {"delete_RsrOptions", bind::kOneObject, fields::destroy<kRsrOrNone>},
    {"RsrOptions_swigregister", bind::kOneObject, fields::register_class<Rec::RsrOptions>},
    bind::attach_entry("RsrOptions_swiginit"),
};
// Registers the RSR options group.
const bind::MethodGroup kRsrGroup(bind::Group::RsrOptions, bind::methods<kRsrOptions>());

// The coverage options have a single field, sigma, read through kCoverage and written through
// kCoverageOrNone.
const bind::Object<const CoverageOptions> kCoverage{Rec::CoverageOptions, "Quorvelan::CoverageOptions const *"};
const bind::Pointer<CoverageOptions> kCoverageOrNone{Rec::CoverageOptions, "Quorvelan::CoverageOptions *"};

// One Get/Set pair and the three lifecycle entries.
const bind::Wrapper kCoverageOptions[] = {
    {"CoverageOptions_GetSigma", bind::kOneObject, [](bind::Call c) { return fields::call_get(c, kCoverage, &CoverageOptions::GetSigma); }},
    {"CoverageOptions_SetSigma", bind::kTuple, [](bind::Call c) { return fields::call_set(c, kCoverageOrNone, bind::Double, &CoverageOptions::SetSigma); }},
    {"new_CoverageOptions", bind::kNoArgs, fields::construct<CoverageOptions, Rec::CoverageOptions>},
    {"delete_CoverageOptions", bind::kOneObject, fields::destroy<kCoverageOrNone>},
    {"CoverageOptions_swigregister", bind::kOneObject, fields::register_class<Rec::CoverageOptions>},
    bind::attach_entry("CoverageOptions_swiginit"),
};
// Registers the coverage options group.
const bind::MethodGroup kCoverageGroup(bind::Group::CoverageOptions, bind::methods<kCoverageOptions>());

// ---------------------------------------------------------------- DensityScoreResult

using ResidueMap = std::map<Residue, double>;
using AtomMap = std::map<unsigned int, double>;

// A mutable object descriptor, since the map getters hand out views tied to the record rather than
// values, and it refuses None.
const bind::Object<DensityScoreResult> kResult{Rec::DensityScoreResult, "Quorvelan::DensityScoreResult *"};
// Used only by ToString, which needs no write access.
const bind::Object<const DensityScoreResult> kConstResult{Rec::DensityScoreResult,
                                                          "Quorvelan::DensityScoreResult const *"};
// None-accepting descriptor for the setters and the destructor, as for the option records.
const bind::Pointer<DensityScoreResult> kResultOrNone{Rec::DensityScoreResult, "Quorvelan::DensityScoreResult *"};
// The map setters copy from a wrapped map only (no conversion from a dict);
// None has nothing to copy and is refused with the argument's TypeError.
const bind::Object<const ResidueMap> kResidueMapSource{
    Rec::ResidueDoubleMap,
    "std::map< Quorvelan::Residue,double,std::less< Quorvelan::Residue >,"
    "std::allocator< std::pair< Quorvelan::Residue const,double > > > *"};
// The atom map source mirrors the residue one: a wrapped unsigned-int-to-double map, copied by
// by_atom_set.
const bind::Object<const AtomMap> kAtomMapSource{
    Rec::UIntDoubleMap,
    "std::map< unsigned int,double,std::less< unsigned int >,"
    "std::allocator< std::pair< unsigned int const,double > > > *"};

// overall is read and written by value; the two maps are written by copying from a wrapped map and
// read as views of the record's own maps.
const bind::Wrapper kDensityScoreResult[] = {
    {"DensityScoreResult_overall_set", bind::kTuple, [](bind::Call c) { return fields::set(c, kResultOrNone, bind::Double, &DensityScoreResult::overall); }},
    {"DensityScoreResult_overall_get", bind::kOneObject, [](bind::Call c) { return fields::get(c, kResult, &DensityScoreResult::overall); }},
    {"DensityScoreResult_by_residue_set", bind::kTuple, [](bind::Call c) { return fields::set(c, kResultOrNone, kResidueMapSource, &DensityScoreResult::by_residue); }},
    {"DensityScoreResult_by_residue_get", bind::kOneObject, [](bind::Call c) { return fields::view(c, kResult, &DensityScoreResult::by_residue, Rec::ResidueDoubleMap); }},
    {"DensityScoreResult_by_atom_set", bind::kTuple, [](bind::Call c) { return fields::set(c, kResultOrNone, kAtomMapSource, &DensityScoreResult::by_atom); }},
    {"DensityScoreResult_by_atom_get", bind::kOneObject, [](bind::Call c) { return fields::view(c, kResult, &DensityScoreResult::by_atom, Rec::UIntDoubleMap); }},
    {"DensityScoreResult_ToString", bind::kOneObject, [](bind::Call c) {
       // The string returned by ToString becomes the Python result; the record itself is not
       // changed.
       return bind::one(c, kConstResult, [](const DensityScoreResult& r) { return r.ToString(); });
     }},
    {"new_DensityScoreResult", bind::kNoArgs, fields::construct<DensityScoreResult, Rec::DensityScoreResult>},
    {"delete_DensityScoreResult", bind::kOneObject, fields::destroy<kResultOrNone>},
    {"DensityScoreResult_swigregister", bind::kOneObject, fields::register_class<Rec::DensityScoreResult>},
    bind::attach_entry("DensityScoreResult_swiginit"),
};
// Registers the score result group.
const bind::MethodGroup kResultGroup(bind::Group::DensityScoreResult, bind::methods<kDensityScoreResult>());

// ---------------------------------------------------------------- GridParams

const bind::Object<GridParams> kParams{Rec::GridParams, "Quorvelan::GridParams *"};
// None-accepting descriptor for the setters and the destructor; getters use kParams, which refuses
// None.
const bind::Pointer<GridParams> kParamsOrNone{Rec::GridParams, "Quorvelan::GridParams *"};

// Each field's setter is its own plain function; the member pointer and a reference to the value
// descriptor are template arguments, so no state is captured and the function fits a method entry
// directly.
template <class M, M GridParams::*Member, const auto& Value>
PyObject* params_set(bind::Call c) {
  // The record comes through kParamsOrNone, so None as the record stores nothing.
  return fields::set(c, kParamsOrNone, Value, Member);
}
// The getter needs no value descriptor; the field's type decides the Python result.
template <class M, M GridParams::*Member>
PyObject* params_get(bind::Call c) {
  // Reads through kParams, so None as the record is refused.
  return fields::get(c, kParams, Member);
}

// The origins and spacing are set as doubles and the dimensions as unsigned ints, each pairing its
// member type with the matching descriptor.
const bind::Wrapper kGridParams[] = {
    {"GridParams_x_origin_set", bind::kTuple, params_set<double, &GridParams::x_origin, bind::Double>},
    {"GridParams_x_origin_get", bind::kOneObject, params_get<double, &GridParams::x_origin>},
    {"GridParams_y_origin_set", bind::kTuple, params_set<double, &GridParams::y_origin, bind::Double>},
    {"GridParams_y_origin_get", bind::kOneObject, params_get<double, &GridParams::y_origin>},
    {"GridParams_z_origin_set", bind::kTuple, params_set<double, &GridParams::z_origin, bind::Double>},
    {"GridParams_z_origin_get", bind::kOneObject, params_get<double, &GridParams::z_origin>},
    {"GridParams_x_dim_set", bind::kTuple, params_set<unsigned int, &GridParams::x_dim, bind::UInt>},
    {"GridParams_x_dim_get", bind::kOneObject, params_get<unsigned int, &GridParams::x_dim>},
    {"GridParams_y_dim_set", bind::kTuple, params_set<unsigned int, &GridParams::y_dim, bind::UInt>},
    {"GridParams_y_dim_get", bind::kOneObject, params_get<unsigned int, &GridParams::y_dim>},
    {"GridParams_z_dim_set", bind::kTuple, params_set<unsigned int, &GridParams::z_dim, bind::UInt>},
    {"GridParams_z_dim_get", bind::kOneObject, params_get<unsigned int, &GridParams::z_dim>},
    {"GridParams_spacing_set", bind::kTuple, params_set<double, &GridParams::spacing, bind::Double>},
    {"GridParams_spacing_get", bind::kOneObject, params_get<double, &GridParams::spacing>},
    {"new_GridParams", bind::kNoArgs, fields::construct<GridParams, Rec::GridParams>},
    {"delete_GridParams", bind::kOneObject, fields::destroy<kParamsOrNone>},
    {"GridParams_swigregister", bind::kOneObject, fields::register_class<Rec::GridParams>},
    bind::attach_entry("GridParams_swiginit"),
};
// Registers the grid description group.
const bind::MethodGroup kGridParamsGroup(bind::Group::GridParams, bind::methods<kGridParams>());

// ---------------------------------------------------------------- CromerMannCoeffs

using Array4 = std::array<double, 4>;

// True when `coeffs` is a row of the constant scattering-factor table.
bool in_constant_table(const CromerMannCoeffs* coeffs) {
  // Fetched once, on the first check; C++ initialises the function-local static exactly once, even
  // with concurrent first calls.
  static const ScatteringFactorTable table = get_scattering_factor_table();
  // Compared as untyped addresses, since only the location matters, not the type of the element.
  const void* p = coeffs;
  // std::less gives a total order over any pointers, where the built-in < between pointers into
  // different objects is unspecified.
  std::less<const void*> before;
  // Half-open range: for a table of N rows, a pointer to row 0 is inside, while a pointer equal to
  // end, one past the last row, is outside.
  return !before(p, table.begin()) && before(p, table.end());
}

// The object of a coefficient setter: like any pointer parameter (None
// stores nothing), but a row of the constant table is refused, so the table
// never changes.
struct WritableCoeffs {
  using Result = CromerMannCoeffs*;
  // The type text that a failed conversion reports, the same text as the plain pointer descriptor.
  const char* text;
  // Acceptance is delegated to a plain pointer descriptor built with the same text, so what is
  // accepted, None included, matches any other pointer parameter.
  bool check(PyObject* o) const { return bind::Pointer<CromerMannCoeffs>{Rec::CromerMannCoeffs, text}.check(o); }
  CromerMannCoeffs* convert(PyObject* o, const bind::Site& site) const {
    // Null when the argument is None; a wrong type has already failed inside the plain descriptor.
    auto* coeffs = bind::Pointer<CromerMannCoeffs>{Rec::CromerMannCoeffs, text}.convert(o, site);
    // Only a non-null record is tested, so None still passes through as null and the setter stores
    // nothing.
    if (coeffs && in_constant_table(coeffs)) {
      // The message names the wrapped function and the argument's position, in the same style as
      // the other argument TypeErrors.
      PyErr_Format(PyExc_TypeError,
                   "in method '%s', argument %d is a row of the scattering-factor table, which is read-only",
                   site.function, site.position);
      // The TypeError is set before throwing, so it is the error the caller sees.
      bind::throw_python_error();
    }
    // Either null or a record outside the constant table.
    return coeffs;
  }
};

// Mutable, None-refusing descriptor for the b and c getters.
const bind::Object<CromerMannCoeffs> kCoeffs{Rec::CromerMannCoeffs, "Quorvelan::CromerMannCoeffs *"};
// Const descriptor for Evaluate, which only reads the coefficients.
const bind::Object<const CromerMannCoeffs> kConstCoeffs{Rec::CromerMannCoeffs, "Quorvelan::CromerMannCoeffs const *"};
// None-accepting descriptor used by the a getter and the destructor.
const bind::Pointer<CromerMannCoeffs> kCoeffsOrNone{Rec::CromerMannCoeffs, "Quorvelan::CromerMannCoeffs *"};
// Every coefficient setter writes through this descriptor, so no setter can change a row of the
// constant table.
const WritableCoeffs kWritableCoeffs{"Quorvelan::CromerMannCoeffs *"};
// Array handles: bare pointer objects of the four-element array, only ever
// the source of a copy; None has nothing to copy.
const bind::Object<const Array4> kArray4Source{Rec::Double4Array, "std::array< double,4 > *"};

// The setters copy a from a four-element array handle, b likewise and c from a double, each
// refusing table rows; Evaluate computes a value from the coefficients at the given argument.
const bind::Wrapper kCromerMannCoeffs[] = {
    {"CromerMannCoeffs_a_set", bind::kTuple, [](bind::Call c) { return fields::set(c, kWritableCoeffs, kArray4Source, &CromerMannCoeffs::a); }},
    {"CromerMannCoeffs_a_get", bind::kOneObject, [](bind::Call c) {
       // A missing record has no `a` to view: None, as for any null pointer result.
       return bind::one(c, kCoeffsOrNone, [](const bind::Args& raw, CromerMannCoeffs* coeffs) {
         // raw[0], the record's own Python object, is passed as the owner of the view of a.
         return coeffs ? bind::view(&coeffs->a, Rec::Double4Array, raw[0]) : bind::none();
       });
     }},
    {"CromerMannCoeffs_b_set", bind::kTuple, [](bind::Call c) { return fields::set(c, kWritableCoeffs, kArray4Source, &CromerMannCoeffs::b); }},
    {"CromerMannCoeffs_b_get", bind::kOneObject, [](bind::Call c) { return fields::view(c, kCoeffs, &CromerMannCoeffs::b, Rec::Double4Array); }},
    {"CromerMannCoeffs_c_set", bind::kTuple, [](bind::Call c) { return fields::set(c, kWritableCoeffs, bind::Double, &CromerMannCoeffs::c); }},
    {"CromerMannCoeffs_c_get", bind::kOneObject, [](bind::Call c) { return fields::get(c, kCoeffs, &CromerMannCoeffs::c); }},
    {"CromerMannCoeffs_Evaluate", bind::kTuple, [](bind::Call c) {
       // The record is taken const and the single double is passed to Evaluate unchanged; the
       // double result goes back to Python.
       return bind::tuple(c, bind::params(kConstCoeffs, bind::Double),
                          [](const CromerMannCoeffs& coeffs, double stol2) { return coeffs.Evaluate(stol2); });
     }},
    {"new_CromerMannCoeffs", bind::kNoArgs, fields::construct<CromerMannCoeffs, Rec::CromerMannCoeffs>},
    {"delete_CromerMannCoeffs", bind::kOneObject, fields::destroy<kCoeffsOrNone>},
    {"CromerMannCoeffs_swigregister", bind::kOneObject, fields::register_class<Rec::CromerMannCoeffs>},
    bind::attach_entry("CromerMannCoeffs_swiginit"),
};
// Registers the Cromer-Mann coefficient group.
const bind::MethodGroup kCromerMannGroup(bind::Group::CromerMannCoeffs, bind::methods<kCromerMannCoeffs>());

// ---------------------------------------------------------------- ScatteringFactorEntry

const bind::Object<ScatteringFactorEntry> kEntry{Rec::ScatteringFactorEntry, "Quorvelan::ScatteringFactorEntry *"};
// None-accepting descriptor for the setters and the destructor of an entry.
const bind::Pointer<ScatteringFactorEntry> kEntryOrNone{Rec::ScatteringFactorEntry,
                                                        "Quorvelan::ScatteringFactorEntry *"};
// The source of `coeffs_set`: a record, owned or a view; None has nothing to copy.
const bind::Object<const CromerMannCoeffs> kCoeffsSource{Rec::CromerMannCoeffs, "Quorvelan::CromerMannCoeffs *"};

// The atomic number is set through an 8-bit unsigned descriptor and the charge through an 8-bit
// signed one; coeffs_set copies a whole coefficient record into the entry, and coeffs_get returns
// a view of the entry's own coefficients.
const bind::Wrapper kScatteringFactorEntry[] = {
    {"ScatteringFactorEntry_atomic_number_set", bind::kTuple, [](bind::Call c) { return fields::set(c, kEntryOrNone, bind::UInt8, &ScatteringFactorEntry::atomic_number); }},
    {"ScatteringFactorEntry_atomic_number_get", bind::kOneObject, [](bind::Call c) { return fields::get(c, kEntry, &ScatteringFactorEntry::atomic_number); }},
    {"ScatteringFactorEntry_formal_charge_set", bind::kTuple, [](bind::Call c) { return fields::set(c, kEntryOrNone, bind::Int8, &ScatteringFactorEntry::formal_charge); }},
    {"ScatteringFactorEntry_formal_charge_get", bind::kOneObject, [](bind::Call c) { return fields::get(c, kEntry, &ScatteringFactorEntry::formal_charge); }},
    {"ScatteringFactorEntry_coeffs_set", bind::kTuple, [](bind::Call c) { return fields::set(c, kEntryOrNone, kCoeffsSource, &ScatteringFactorEntry::coeffs); }},
    {"ScatteringFactorEntry_coeffs_get", bind::kOneObject, [](bind::Call c) { return fields::view(c, kEntry, &ScatteringFactorEntry::coeffs, Rec::CromerMannCoeffs); }},
    {"new_ScatteringFactorEntry", bind::kNoArgs, fields::construct<ScatteringFactorEntry, Rec::ScatteringFactorEntry>},
    {"delete_ScatteringFactorEntry", bind::kOneObject, fields::destroy<kEntryOrNone>},
    {"ScatteringFactorEntry_swigregister", bind::kOneObject, fields::register_class<Rec::ScatteringFactorEntry>},
    bind::attach_entry("ScatteringFactorEntry_swiginit"),
};
// Registers the scattering-factor entry group, the last group this file adds to the module's
// method table.
const bind::MethodGroup kEntryGroup(bind::Group::ScatteringFactorEntry, bind::methods<kScatteringFactorEntry>());

}  // namespace
}  // namespace Quorvelan
