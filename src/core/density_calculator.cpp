// The density calculator: checks, then structure factors, FFT synthesis,
// shell scaling, sampling and the final scale, in that order.
#include "quorvelan/density_calculator.h"

#include <cmath>    // std::fabs, std::isfinite
#include <limits>   // std::numeric_limits
#include <memory>   // std::make_unique
#include <string>   // std::to_string
#include <utility>  // std::move
#include <vector>   // std::vector

#include "cell_geometry.h"      // cell_geometry
#include "density_synthesis.h"  // fft_box, synthesize_density, ...
#include "quorvelan/errors.h"   // GridError
#include "structure_factors.h"  // model_structure_factors

namespace Quorvelan {

namespace {

// Angles that close a cell: each strictly between 0° and 180°, together less
// than 360°, and each less than the other two together. These are the signs
// of the factors of 1 − cos²α − cos²β − cos²γ + 2·cosα·cosβ·cosγ =
// 4·sin σ·sin(σ−α)·sin(σ−β)·sin(σ−γ), σ = (α+β+γ)/2, tested on the angles
// as given and without tolerance: rounded cosines give triples of no volume
// (120°, 120°, 120°) a volume of order 1e-15. The volume of unit edges with
// those cosines has always been tested too, and still refuses what it did.
void check_angles(const UnitCell& cell) {
  const double alpha = cell.alpha, beta = cell.beta, gamma = cell.gamma;
  for (double angle : {alpha, beta, gamma})
    if (!(angle > 0.0 && angle < 180.0))
      throw GridError("Unit cell is not valid: every angle must lie strictly between 0 and 180 degrees");
  const bool closes = alpha + beta + gamma < 360.0 && alpha < beta + gamma && beta < alpha + gamma &&
                      gamma < alpha + beta;
  if (!closes || !(UnitCell(1.0, 1.0, 1.0, alpha, beta, gamma).Volume() > 0.0))
    throw GridError("Unit cell is not valid: its angles close no cell");
}

// A cell that closes can still be too flat for double precision: with
// angles of 90°, 90° and 1e-9° the cosine of γ rounds to 1 and the volume
// to 0. The sum, the mask and the synthesis all use this volume. Tested once
// the FFT box has accepted the lengths, so that a cell with unusable
// lengths keeps the box's error.
void check_volume(const UnitCell& cell) {
  const double volume = cell_geometry(cell).volume;
  if (!(volume > 0.0 && std::isfinite(volume)))
    throw GridError("Unit cell is not valid: it is too flat to have a volume in double precision");
}

// The map is stored in single precision, where a density beyond its range
// would come back as ±∞ and, once scaled, as NaN. Only the solvent term,
// k_sol·exp(−b_sol·s²/4) at every frequency of the box, can grow that far,
// and so far that the density is ∞ or NaN in double precision too. A NaN
// that the reference map brought in is no overflow, and passes with
// kPropagates.
enum class NanInDensity { kIsOverflow, kPropagates };

void check_density_in_range(const std::vector<double>& density, NanInDensity nan) {
  constexpr double kLargest = std::numeric_limits<float>::max();
  for (double value : density)
    if (std::fabs(value) > kLargest || (nan == NanInDensity::kIsOverflow && std::isnan(value)))
      throw GridError("k_sol and b_sol are out of range: the calculated density overflows single precision");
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
  check_volume(cell);

  const ModelStructureFactors model = model_structure_factors(selected, cell, impl_->ops, resolution);

  ComplexBox f = place_structure_factors(box, model.reflections, model.f);
  if (k_sol != 0.0)
    add_bulk_solvent(box, cell, build_solvent_mask(mol, cell, impl_->ops, mask, box), k_sol, b_sol, f);
  std::vector<double> density = synthesize_density(box, cell, std::move(f));
  // Tested before the reference map is read, so that every NaN here is the
  // solvent's.
  check_density_in_range(density, NanInDensity::kIsOverflow);
  if (n_scale_shells > 1) {
    density = scale_in_shells(box, cell, density, grid, resolution, n_scale_shells);
    // The frequencies outside every shell keep their values: the sharp
    // edges of a solvent near the limit of the range can overshoot it once
    // the shells are scaled down. NaN values of the reference map reach the
    // density here and propagate.
    check_density_in_range(density, NanInDensity::kPropagates);
  }

  auto calculated = std::make_unique<OESystem::OEScalarGrid>(grid);
  sample_periodic_density(box, cell, density, *calculated);
  scale_to_reference(mol, mask, grid, *calculated);
  return calculated.release();
}

}  // namespace Quorvelan
