// The density calculator class as flat functions: construction from a unit
// cell and symmetry operators, Calculate (a dispatcher over the trailing
// defaults of the native method, returning a new toolkit grid), destruction,
// registration and attach.
#include <vector>  // std::vector

#include "bind/bind.h"                    // Wrapper, MethodGroup, descriptors, results
#include "containers/arguments.h"         // SymOpVectorRef
#include "interop/interop.h"              // Molecule, Grid, Mask, hand_over_grid
#include "quorvelan/density_calculator.h" // DensityCalculator
#include "trailing_defaults.h"            // dispatch_with_defaults, calling

namespace Quorvelan {
namespace {

using runtime::Rec;

// The const descriptor serves as the object of Calculate; deletion uses the separate non-const
// pointer descriptor below, and each type text appears in its argument-failure messages.
const bind::Object<const DensityCalculator> kCalculator{Rec::DensityCalculator,
                                                         "Quorvelan::DensityCalculator const *"};
const bind::Pointer<DensityCalculator> kCalculatorOrNone{Rec::DensityCalculator,
                                                         "Quorvelan::DensityCalculator *"};
const bind::Reference<const UnitCell> kCellRef{Rec::UnitCell, "Quorvelan::UnitCell const &"};

const bind::Wrapper kDensityCalculator[] = {
    {"new_DensityCalculator", bind::kTuple, [](bind::Call c) {
       // The wrapper unpacks the argument tuple into the cell and the operators; the operators may
       // be a wrapped vector or any Python value the vector conversion accepts, and a vector made
       // from such a value is freed when the wrapper returns. The result is a bare owning pointer
       // object that the proxy's constructor attaches to its instance.
       return bind::tuple(c, bind::params(kCellRef, containers::SymOpVectorRef),
                          [](const UnitCell& cell, const std::vector<SymOp>& ops) {
                            return bind::constructed(new DensityCalculator(cell, ops), Rec::DensityCalculator);
                          });
     }},
    {"DensityCalculator_Calculate", bind::kTuple, [](bind::Call c) {
       // The static is built on the first call only. The six prototypes run from the full argument
       // list down to molecule, grid and one double, and they appear in the no-match message in
       // this order.
       static const bind::Overloads kPrototypes{
           "Quorvelan::DensityCalculator::Calculate(OEChem::OEMolBase &,OESystem::OEScalarGrid const &,double,OESystem::OEUnaryPredicate< OEChem::OEAtomBase > const *,double,double,bool,unsigned int) const",
           "Quorvelan::DensityCalculator::Calculate(OEChem::OEMolBase &,OESystem::OEScalarGrid const &,double,OESystem::OEUnaryPredicate< OEChem::OEAtomBase > const *,double,double,bool) const",
           "Quorvelan::DensityCalculator::Calculate(OEChem::OEMolBase &,OESystem::OEScalarGrid const &,double,OESystem::OEUnaryPredicate< OEChem::OEAtomBase > const *,double,double) const",
           "Quorvelan::DensityCalculator::Calculate(OEChem::OEMolBase &,OESystem::OEScalarGrid const &,double,OESystem::OEUnaryPredicate< OEChem::OEAtomBase > const *,double) const",
           "Quorvelan::DensityCalculator::Calculate(OEChem::OEMolBase &,OESystem::OEScalarGrid const &,double,OESystem::OEUnaryPredicate< OEChem::OEAtomBase > const *) const",
           "Quorvelan::DensityCalculator::Calculate(OEChem::OEMolBase &,OESystem::OEScalarGrid const &,double) const"};
       // The list names the object and all eight native arguments. Because of the trailing
       // decltype, the forwarding lambda is only viable for argument counts that Calculate
       // accepts, so omitted trailing arguments take the native method's defaults. hand_over_grid
       // turns the returned grid into the Python result.
       return wrap::dispatch_with_defaults<4>(
           c, kPrototypes,
           bind::params(kCalculator, interop::Molecule, interop::Grid, bind::Double, interop::Mask,
                        bind::Double, bind::Double, bind::Bool, bind::UInt),
           wrap::calling([](const DensityCalculator& calculator, auto&... a)
                             -> decltype(calculator.Calculate(a...)) { return calculator.Calculate(a...); },
                         interop::hand_over_grid));
     }},
    {"delete_DensityCalculator", bind::kOneObject, [](bind::Call c) { return bind::destroy(c, kCalculatorOrNone); }},
    {"DensityCalculator_swigregister", bind::kOneObject, [](bind::Call c) {
       // The class's proxy type is registered under the calculator's record. This entry follows
       // the module's "_swigregister" naming, as the constructor and destructor entries follow
       // "new_" and "delete_".
       return bind::register_class(c, Rec::DensityCalculator);
     }},
    bind::attach_entry("DensityCalculator_swiginit"),
};

// Registration happens at static initialisation and touches no Python. methods builds one
// trampoline per entry, in array order, while the attach entry keeps its shared function as it is.
const bind::MethodGroup kDensityCalculatorGroup(bind::Group::DensityCalculator,
                                                bind::methods<kDensityCalculator>());

}  // namespace
}  // namespace Quorvelan
