// Module functions over whole maps and grid points: the grid's geometry,
// interpolation (plain, batched, periodic), the grid points within a sphere,
// scaling, combining, the difference map, wrapping and padding around a
// model, and the scattering-factor table. Functions with trailing defaults serve every
// argument count their native declaration allows.
#include <vector>  // std::vector

#include "bind/bind.h"                // Wrapper, MethodGroup, descriptors, results
#include "containers/arguments.h"     // DoubleVectorRef
#include "containers/conversions.h"   // double_vector_to_python
#include "interop/interop.h"          // Grid, Molecule, hand_over_grid
#include "quorvelan/grid.h"           // get_grid_params, interpolation, get_atom_grid_points
#include "quorvelan/map_ops.h"        // scale_map, combine_maps, diff_to_calc, wrap_and_pad_grid
#include "quorvelan/scattering.h"     // get_scattering_factors, get_scattering_factor_table
#include "trailing_defaults.h"        // dispatch_with_defaults, calling

namespace Quorvelan {
namespace {

using interop::Grid;
using interop::Molecule;
using runtime::Rec;

// Descriptor of the operation argument of combine_maps, named by the native enum type; no other
// function here takes a MapOp.
const bind::Enum<MapOp> kMapOp{"Quorvelan::MapOp"};
// A reference to the shared descriptor of the flat coordinate vector, used as the second parameter
// of both batched interpolations.
const auto& kCoordinates = containers::DoubleVectorRef;

// Interpolated values come back as a tuple of floats.
constexpr auto kValueTuple = [](const std::vector<double>& values) -> PyObject* {
  // The batch wrappers pass this through wrap::calling as the step that turns the native vector
  // result into the Python result.
  return containers::double_vector_to_python(values);
};

// A row of the constant table: a read-only view that lives as long as the
// module, or None when the table has no row for the element.
constexpr auto kTableRow = [](const CromerMannCoeffs* row) -> PyObject* {
  // The owner argument is null, so the view holds no Python object alive and relies only on the
  // table's own lifetime.
  return bind::view(row, Rec::CromerMannCoeffs, nullptr);
};

// A one-object entry: the grid arrives as the sole argument rather than inside an argument tuple.
const bind::Wrapper kGetGridParams[] = {
    {"get_grid_params", bind::kOneObject, [](bind::Call c) {
       return bind::one(c, Grid, [](const OESystem::OEScalarGrid& grid) {
         // The returned GridParams value is copied onto the heap and given to the result as owned,
         // so the Python record object is responsible for deleting it.
         return bind::owned(new GridParams(get_grid_params(grid)), Rec::GridParams);
       });
     }},
};

const bind::Wrapper kGridFunctions[] = {
    {"interpolate_density", bind::kTuple, [](bind::Call c) {
       // The texts of the two native forms, longest first, one for each argument count the
       // dispatcher accepts.
       static const bind::Overloads kPrototypes{
           "Quorvelan::interpolate_density(OESystem::OEScalarGrid const &,double,double,double,double)",
           "Quorvelan::interpolate_density(OESystem::OEScalarGrid const &,double,double,double)"};
       // The template count is the number of required arguments: 4 of the 5 listed parameters, so
       // both a four-argument and a five-argument call reach interpolate_density.
       return wrap::dispatch_with_defaults<4>(
           c, kPrototypes, bind::params(Grid, bind::Double, bind::Double, bind::Double, bind::Double),
           [](auto&... a) -> decltype(interpolate_density(a...)) { return interpolate_density(a...); });
     }},
    {"interpolate_density_batch", bind::kTuple, [](bind::Call c) {
       static const bind::Overloads kPrototypes{
           "Quorvelan::interpolate_density_batch(OESystem::OEScalarGrid const &,std::vector< double,std::allocator< double > > const &,size_t,double)",
           "Quorvelan::interpolate_density_batch(OESystem::OEScalarGrid const &,std::vector< double,std::allocator< double > > const &,size_t)"};
       // Three required arguments (grid, coordinates, count) and one optional double.
       return wrap::dispatch_with_defaults<3>(
           c, kPrototypes, bind::params(Grid, kCoordinates, bind::Size, bind::Double),
           wrap::calling([](auto&... a) -> decltype(interpolate_density_batch(a...)) {
             return interpolate_density_batch(a...);
           }, kValueTuple));
     }},
    {"get_atom_grid_points", bind::kTuple, [](bind::Call c) {
       // No native defaults here, so all five arguments are required and no prototype list is
       // needed.
       return bind::tuple(c, bind::params(Grid, bind::Double, bind::Double, bind::Double, bind::Double),
                          [](const OESystem::OEScalarGrid& grid, double x, double y, double z, double radius) {
                            // tuple_of turns the returned collection of grid points into a Python
                            // tuple.
                            return bind::tuple_of(get_atom_grid_points(grid, x, y, z, radius));
                          });
     }},
    {"interpolate_density_periodic", bind::kTuple, [](bind::Call c) {
       static const bind::Overloads kPrototypes{
           "Quorvelan::interpolate_density_periodic(OESystem::OEScalarGrid const &,double,double,double,double,double,double,double)",
           "Quorvelan::interpolate_density_periodic(OESystem::OEScalarGrid const &,double,double,double,double,double,double)"};
       // Seven required arguments (the grid and six doubles) of the eight listed.
       return wrap::dispatch_with_defaults<7>(
           c, kPrototypes,
           bind::params(Grid, bind::Double, bind::Double, bind::Double, bind::Double, bind::Double,
                        bind::Double, bind::Double),
           [](auto&... a) -> decltype(interpolate_density_periodic(a...)) {
             return interpolate_density_periodic(a...);
           });
     }},
    {"interpolate_density_periodic_batch", bind::kTuple, [](bind::Call c) {
       static const bind::Overloads kPrototypes{
           "Quorvelan::interpolate_density_periodic_batch(OESystem::OEScalarGrid const &,std::vector< double,std::allocator< double > > const &,size_t,double,double,double,double)",
           "Quorvelan::interpolate_density_periodic_batch(OESystem::OEScalarGrid const &,std::vector< double,std::allocator< double > > const &,size_t,double,double,double)"};
       // Six required arguments (grid, coordinates, count and three doubles); the fourth double is
       // optional.
       return wrap::dispatch_with_defaults<6>(
           c, kPrototypes,
           bind::params(Grid, kCoordinates, bind::Size, bind::Double, bind::Double, bind::Double,
                        bind::Double),
           wrap::calling([](auto&... a) -> decltype(interpolate_density_periodic_batch(a...)) {
             return interpolate_density_periodic_batch(a...);
           }, kValueTuple));
     }},
};

const bind::Wrapper kScatteringFactorLookup[] = {
    {"get_scattering_factors", bind::kTuple, [](bind::Call c) {
       static const bind::Overloads kPrototypes{"Quorvelan::get_scattering_factors(unsigned int,int)",
                                                "Quorvelan::get_scattering_factors(unsigned int)"};
       // Only the unsigned element number is required; the int argument may be left off.
       return wrap::dispatch_with_defaults<1>(
           c, kPrototypes, bind::params(bind::UInt, bind::Int),
           wrap::calling([](auto&... a) -> decltype(get_scattering_factors(a...)) {
             // The native call returns a pointer to a table row, which kTableRow turns into a view
             // or None.
             return get_scattering_factors(a...);
           }, kTableRow));
     }},
};

const bind::Wrapper kMapFunctions[] = {
    {"scale_map", bind::kTuple, [](bind::Call c) {
       // The grid is taken by non-const reference and scaled in place; the lambda returns nothing,
       // so no new grid is created.
       return bind::tuple(c, bind::params(Grid, bind::Double),
                          [](OESystem::OEScalarGrid& grid, double factor) { scale_map(grid, factor); });
     }},
    {"combine_maps", bind::kTuple, [](bind::Call c) {
       return bind::tuple(c, bind::params(Grid, Grid, kMapOp),
                          [](const OESystem::OEScalarGrid& a, const OESystem::OEScalarGrid& b, MapOp op) {
                            // The new grid goes straight from combine_maps into hand_over_grid, so
                            // no path leaves it without an owner.
                            return interop::hand_over_grid(combine_maps(a, b, op));
                          });
     }},
    {"diff_to_calc", bind::kTuple, [](bind::Call c) {
       return bind::tuple(c, bind::params(Grid, Grid),
                          [](const OESystem::OEScalarGrid& a, const OESystem::OEScalarGrid& b) {
                            // Same hand-over as combine_maps: the difference map becomes a new
                            // toolkit grid object.
                            return interop::hand_over_grid(diff_to_calc(a, b));
                          });
     }},
    {"wrap_and_pad_grid", bind::kTuple, [](bind::Call c) {
       static const bind::Overloads kPrototypes{
           "Quorvelan::wrap_and_pad_grid(OESystem::OEScalarGrid const &,OEChem::OEMolBase &,double,double,double,double)",
           "Quorvelan::wrap_and_pad_grid(OESystem::OEScalarGrid const &,OEChem::OEMolBase &,double,double,double)"};
       // Five required arguments (grid, molecule and three doubles); the padded grid is passed to
       // hand_over_grid as the result step.
       return wrap::dispatch_with_defaults<5>(
           c, kPrototypes,
           bind::params(Grid, Molecule, bind::Double, bind::Double, bind::Double, bind::Double),
           wrap::calling([](auto&... a) -> decltype(wrap_and_pad_grid(a...)) { return wrap_and_pad_grid(a...); },
                         interop::hand_over_grid));
     }},
    {"_get_scattering_factor_table_vec", bind::kNoArgs, [](bind::Call c) {
       // A no-argument entry; the lambda takes nothing.
       return bind::none(c, [] {
         // The table is copied element by element into a new vector, so the Python object owns a
         // copy, and changes made through it never reach the constant table.
         const ScatteringFactorTable table = get_scattering_factor_table();
         return bind::owned(new std::vector<ScatteringFactorEntry>(table.begin(), table.end()),
                            Rec::ScatteringFactorEntryVector);
       });
     }},
};

// Each MethodGroup is a static object registering its entries under a Group; module.cpp lays the
// groups out in its kLayout order and refuses to initialise if a group is registered twice.
const bind::MethodGroup kGetGridParamsGroup(bind::Group::GetGridParams, bind::methods<kGetGridParams>());
const bind::MethodGroup kGridFunctionsGroup(bind::Group::GridFunctions, bind::methods<kGridFunctions>());
const bind::MethodGroup kScatteringFactorLookupGroup(bind::Group::ScatteringFactorLookup,
                                                     bind::methods<kScatteringFactorLookup>());
const bind::MethodGroup kMapFunctionsGroup(bind::Group::MapFunctions, bind::methods<kMapFunctions>());

}  // namespace
}  // namespace Quorvelan
