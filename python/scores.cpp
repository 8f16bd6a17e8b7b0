// The five fit scores as module functions: rscc, rsr, qscore, ediam and
// coverage. Each name serves every argument count its native declaration
// allows; the omitted trailing arguments take the declaration's defaults and
// the result is a new DensityScoreResult owned by the caller.
#include <utility>  // std::move

#include "bind/bind.h"             // Wrapper, MethodGroup, params, Reference, Double, owned
#include "interop/interop.h"       // Molecule, Grid, OptionalGrid, Mask
#include "quorvelan/scores.h"      // rscc, rsr, qscore, ediam, coverage
#include "trailing_defaults.h"     // dispatch_with_defaults, calling

namespace Quorvelan {
namespace {

using interop::Grid;
using interop::Mask;
using interop::Molecule;
using interop::OptionalGrid;
using runtime::Rec;

// Parameter descriptors for the options structs; the strings name each C++ parameter type as
// written in the prototypes.
const bind::Reference<RsccOptions> kRsccOptions{Rec::RsccOptions, "Quorvelan::RsccOptions const &"};
const bind::Reference<RsrOptions> kRsrOptions{Rec::RsrOptions, "Quorvelan::RsrOptions const &"};
const bind::Reference<QScoreOptions> kQScoreOptions{Rec::QScoreOptions,
                                                     "Quorvelan::QScoreOptions const &"};
const bind::Reference<CoverageOptions> kCoverageOptions{Rec::CoverageOptions,
                                                         "Quorvelan::CoverageOptions const &"};

// A score's value for Python: a copy that the caller owns and that lives on
// after the molecule and the grids are gone.
constexpr auto kOwnedResult = [](DensityScoreResult&& result) -> PyObject* {
  // Moves the temporary result onto the heap and hands it to bind::owned under the
  // DensityScoreResult record.
  return bind::owned(new DensityScoreResult(std::move(result)), Rec::DensityScoreResult);
};

// Each entry takes its arguments as a tuple and builds its dispatcher forms from the full
// parameter list.
const bind::Wrapper kScores[] = {
    {"rscc", bind::kTuple, [](bind::Call c) {
       // Listed longest first, in the same order that dispatch_with_defaults generates its forms:
       // 6, 5, 4 and then 3 parameters.
       static const bind::Overloads kPrototypes{
           "Quorvelan::rscc(OEChem::OEMolBase &,OESystem::OEScalarGrid const &,double,OESystem::OEUnaryPredicate< OEChem::OEAtomBase > const *,OESystem::OEScalarGrid const *,Quorvelan::RsccOptions const &)",
           "Quorvelan::rscc(OEChem::OEMolBase &,OESystem::OEScalarGrid const &,double,OESystem::OEUnaryPredicate< OEChem::OEAtomBase > const *,OESystem::OEScalarGrid const *)",
           "Quorvelan::rscc(OEChem::OEMolBase &,OESystem::OEScalarGrid const &,double,OESystem::OEUnaryPredicate< OEChem::OEAtomBase > const *)",
           "Quorvelan::rscc(OEChem::OEMolBase &,OESystem::OEScalarGrid const &,double)"};
       // With six descriptors and Required 3, forms of length 6, 5, 4 and 3 are made, one for each
       // prototype, so rscc(mol, grid, 2.0) leaves the mask, the second grid and the options to
       // rscc's own defaults.
       return wrap::dispatch_with_defaults<3>(
           c, kPrototypes, bind::params(Molecule, Grid, bind::Double, Mask, OptionalGrid, kRsccOptions),
           wrap::calling([](auto&... a) -> decltype(rscc(a...)) { return rscc(a...); }, kOwnedResult));
     }},
    {"rsr", bind::kTuple, [](bind::Call c) {
       static const bind::Overloads kPrototypes{
           "Quorvelan::rsr(OEChem::OEMolBase &,OESystem::OEScalarGrid const &,double,OESystem::OEUnaryPredicate< OEChem::OEAtomBase > const *,OESystem::OEScalarGrid const *,Quorvelan::RsrOptions const &)",
           "Quorvelan::rsr(OEChem::OEMolBase &,OESystem::OEScalarGrid const &,double,OESystem::OEUnaryPredicate< OEChem::OEAtomBase > const *,OESystem::OEScalarGrid const *)",
           "Quorvelan::rsr(OEChem::OEMolBase &,OESystem::OEScalarGrid const &,double,OESystem::OEUnaryPredicate< OEChem::OEAtomBase > const *)",
           "Quorvelan::rsr(OEChem::OEMolBase &,OESystem::OEScalarGrid const &,double)"};
       // The same shape as rscc: four forms, from six arguments down to the required three.
       return wrap::dispatch_with_defaults<3>(
           c, kPrototypes, bind::params(Molecule, Grid, bind::Double, Mask, OptionalGrid, kRsrOptions),
           wrap::calling([](auto&... a) -> decltype(rsr(a...)) { return rsr(a...); }, kOwnedResult));
     }},
    {"qscore", bind::kTuple, [](bind::Call c) {
       static const bind::Overloads kPrototypes{
           "Quorvelan::qscore(OEChem::OEMolBase &,OESystem::OEScalarGrid const &,double,OESystem::OEUnaryPredicate< OEChem::OEAtomBase > const *,Quorvelan::QScoreOptions const &)",
           "Quorvelan::qscore(OEChem::OEMolBase &,OESystem::OEScalarGrid const &,double,OESystem::OEUnaryPredicate< OEChem::OEAtomBase > const *)",
           "Quorvelan::qscore(OEChem::OEMolBase &,OESystem::OEScalarGrid const &,double)"};
       // Five descriptors with Required 3 give three forms, of 5, 4 and 3 parameters, matching the
       // three prototypes.
       return wrap::dispatch_with_defaults<3>(
           c, kPrototypes, bind::params(Molecule, Grid, bind::Double, Mask, kQScoreOptions),
           wrap::calling([](auto&... a) -> decltype(qscore(a...)) { return qscore(a...); }, kOwnedResult));
     }},
    {"ediam", bind::kTuple, [](bind::Call c) {
       static const bind::Overloads kPrototypes{
           "Quorvelan::ediam(OEChem::OEMolBase &,OESystem::OEScalarGrid const &,double,OESystem::OEUnaryPredicate< OEChem::OEAtomBase > const *)",
           "Quorvelan::ediam(OEChem::OEMolBase &,OESystem::OEScalarGrid const &,double)"};
       // Four descriptors with Required 3 give two forms, with and without the mask.
       return wrap::dispatch_with_defaults<3>(
           c, kPrototypes, bind::params(Molecule, Grid, bind::Double, Mask),
           wrap::calling([](auto&... a) -> decltype(ediam(a...)) { return ediam(a...); }, kOwnedResult));
     }},
    {"coverage", bind::kTuple, [](bind::Call c) {
       static const bind::Overloads kPrototypes{
           "Quorvelan::coverage(OEChem::OEMolBase &,OESystem::OEScalarGrid const &,OESystem::OEUnaryPredicate< OEChem::OEAtomBase > const *,Quorvelan::CoverageOptions const &)",
           "Quorvelan::coverage(OEChem::OEMolBase &,OESystem::OEScalarGrid const &,OESystem::OEUnaryPredicate< OEChem::OEAtomBase > const *)",
           "Quorvelan::coverage(OEChem::OEMolBase &,OESystem::OEScalarGrid const &)"};
       // coverage takes no resolution, so only the molecule and the grid are required; four
       // descriptors give forms of 4, 3 and 2 parameters.
       return wrap::dispatch_with_defaults<2>(
           c, kPrototypes, bind::params(Molecule, Grid, Mask, kCoverageOptions),
           wrap::calling([](auto&... a) -> decltype(coverage(a...)) { return coverage(a...); }, kOwnedResult));
     }},
};

// Registers all five functions under the score-function group.
const bind::MethodGroup kScoreGroup(bind::Group::ScoreFunctions, bind::methods<kScores>());

}  // namespace
}  // namespace Quorvelan
