// The density calculator: checks, then structure factors, FFT synthesis,
// shell scaling, sampling and the final scale, in that order.
#include "quorvelan/density_calculator.h"

#include <cmath>    // std::isfinite
#include <limits>   // std::numeric_limits
#include <memory>   // std::make_unique
#include <string>   // std::to_string
#include <utility>  // std::move

#include "density_synthesis.h"  // fft_box, synthesize_density, ...
#include "quorvelan/errors.h"   // GridError
#include "structure_factors.h"  // model_structure_factors

namespace Quorvelan {

namespace {

// Angles that close a cell: each strictly between 0° and 180°, and together
// a positive volume. Lengths are refused with the FFT box unless each holds
// at least half a (single-precision) spacing and the box fewer than 2^31
// points, which leaves the volume positive and finite.
void check_angles(const UnitCell& cell) {
  for (double angle : {cell.alpha, cell.beta, cell.gamma})
    if (!(angle > 0.0 && angle < 180.0))
      throw GridError("Unit cell is not valid: every angle must lie strictly between 0 and 180 degrees");
  if (!(UnitCell(1.0, 1.0, 1.0, cell.alpha, cell.beta, cell.gamma).Volume() > 0.0))
    throw GridError("Unit cell is not valid: its angles close no cell");
}

void check_operators(const std::vector<SymOp>& ops) {
  for (size_t i = 0; i < ops.size(); ++i) {
    bool finite = true;
    for (double v : ops[i].R) finite = finite && std::isfinite(v);
    for (double v : ops[i].t) finite = finite && std::isfinite(v);
    if (!finite)
      throw GridError("Symmetry operator at index " + std::to_string(i) + " has an entry that is not finite");
  }
}

void check_finite(double value, const char* message) {
  if (!std::isfinite(value)) throw GridError(message);
}

}  // namespace

struct DensityCalculator::Impl {
  UnitCell cell;
  std::vector<SymOp> ops;
};

DensityCalculator::DensityCalculator(const UnitCell& cell, const std::vector<SymOp>& ops)
    : impl_(std::make_unique<Impl>(Impl{cell, ops})) {}

DensityCalculator::~DensityCalculator() = default;

OESystem::OEScalarGrid* DensityCalculator::Calculate(
    OEChem::OEMolBase& mol, const OESystem::OEScalarGrid& grid, double resolution,
    const OESystem::OEUnaryPredicate<OEChem::OEAtomBase>* mask, double k_sol, double b_sol,
    bool include_hydrogens, unsigned int n_scale_shells) const {
  const UnitCell& cell = impl_->cell;
  if (!(resolution > 0.0)) throw GridError("Resolution must be positive");
  if (n_scale_shells == 0) throw GridError("n_scale_shells must be >= 1");
  // The shell edges hold n_scale_shells + 1 values.
  if (n_scale_shells == std::numeric_limits<unsigned int>::max())
    throw GridError("n_scale_shells must be < 4294967295");
  check_angles(cell);
  check_operators(impl_->ops);
  for (float centre : {grid.GetXMid(), grid.GetYMid(), grid.GetZMid()})
    check_finite(centre, "Reference grid centre must be finite");
  check_finite(k_sol, "k_sol must be finite");
  check_finite(b_sol, "b_sol must be finite");
  // An empty selection is reported before an unusable box, which is only
  // sized once there is something to place in it.
  const SelectedAtoms selected = select_model_atoms(mol, cell, mask, include_hydrogens);
  const FftBox box = fft_box(cell, grid.GetSpacing());

  const ModelStructureFactors model = model_structure_factors(selected, cell, impl_->ops, resolution);

  ComplexBox f = place_structure_factors(box, model.reflections, model.f);
  if (k_sol != 0.0)
    add_bulk_solvent(box, cell, build_solvent_mask(mol, cell, impl_->ops, mask, box), k_sol, b_sol, f);
  std::vector<double> density = synthesize_density(box, cell, std::move(f));
  if (n_scale_shells > 1) density = scale_in_shells(box, cell, density, grid, resolution, n_scale_shells);

  auto calculated = std::make_unique<OESystem::OEScalarGrid>(grid);
  sample_periodic_density(box, cell, density, *calculated);
  scale_to_reference(mol, mask, grid, *calculated);
  return calculated.release();
}

}  // namespace Quorvelan
