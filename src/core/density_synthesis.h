// From structure factors to a map: the FFT box over the unit cell, placement
// of the structure factors, the flat bulk-solvent model, the synthesis by
// backward transform, scaling of amplitudes in resolution shells against a
// reference map, and sampling of the periodic density onto a grid.
//
// Box point (i, j, k) stands for the fractional position (i/nx, j/ny, k/nz)
// and is stored at (i·ny + j)·nz + k. Frequencies, distances and positions use
// the cell's full geometry; for cells with three right angles the arithmetic
// is that of the lengths a, b, c alone.
#pragma once

#include <cstddef>  // size_t
#include <vector>   // std::vector

#include "oechem.h"               // OEChem::OEMolBase, OEChem::OEAtomBase
#include "oesystem.h"             // OESystem::OEScalarGrid, OESystem::OEUnaryPredicate
#include "quorvelan/symop.h"      // SymOp
#include "quorvelan/unit_cell.h"  // UnitCell
#include "structure_factors.h"    // Reflection, StructureFactors

namespace Quorvelan {

// N complex values (real, imaginary) from the FFT library's allocator, zeroed.
class ComplexBox {
 public:
  explicit ComplexBox(size_t n);  // throws std::bad_alloc
  ComplexBox(ComplexBox&& other) noexcept : data_(other.data_), size_(other.size_) {
    other.data_ = nullptr;
    other.size_ = 0;
  }
  ComplexBox(const ComplexBox&) = delete;
  ComplexBox& operator=(const ComplexBox&) = delete;
  ComplexBox& operator=(ComplexBox&&) = delete;
  ~ComplexBox();

  double (*data())[2] { return data_; }
  const double (*data() const)[2] { return data_; }
  size_t size() const { return size_; }

 private:
  double (*data_)[2];
  size_t size_;
};

struct FftBox {
  int nx, ny, nz;
  size_t size() const { return size_t(nx) * size_t(ny) * size_t(nz); }
  size_t index(int i, int j, int k) const { return (size_t(i) * size_t(ny) + size_t(j)) * size_t(nz) + size_t(k); }
};

// nx, ny, nz = a/spacing, b/spacing, c/spacing rounded (halves away from
// zero). Throws GridError for a spacing that is not positive and finite, and
// unless every axis has at least one point and the box fewer than 2^31
// points.
FftBox fft_box(const UnitCell& cell, double spacing);

// The structure factors summed into a zeroed box at (h mod nx, k mod ny,
// l mod nz).
ComplexBox place_structure_factors(const FftBox& box,
                                            const std::vector<Reflection>& reflections,
                                            const StructureFactors& f);

// 1.0 in solvent, 0.0 within (radius, or 1.7 when not positive) + 1.4 Å of
// any symmetry and lattice image of an atom that is not hydrogen and passes
// the mask. An empty operator list means the identity. Atoms without a finite
// position exclude nothing; an exclusion radius beyond the cell's covering
// radius excludes every point.
std::vector<double> build_solvent_mask(const OEChem::OEMolBase& mol, const UnitCell& cell,
                                       const std::vector<SymOp>& ops,
                                       const OESystem::OEUnaryPredicate<OEChem::OEAtomBase>* mask,
                                       const FftBox& box);

// F += k_sol·exp(-b_sol·s²/4)·(V/N)·F_mask at every frequency of the box,
// where F_mask is the forward transform of the solvent mask and V/N the
// volume of a box cell.
void add_bulk_solvent(const FftBox& box, const UnitCell& cell, const std::vector<double>& solvent,
                      double k_sol, double b_sol, ComplexBox& f);

// The density (electrons per Å³: the backward transform over the cell's
// volume) of the box of structure factors, which is released as soon as it
// is transformed.
std::vector<double> synthesize_density(const FftBox& box, const UnitCell& cell, ComplexBox f);

// The edges of n_shells shells over (0, 1/d²]: e_t = t·(1/d²)/n_shells.
std::vector<double> shell_edges(double resolution, unsigned int n_shells);

// The shell t with edges[t] < s2 <= edges[t+1], or -1 when s2 lies in none
// (s2 = 0, beyond the last edge, or NaN).
long long shell_of(const std::vector<double>& edges, double s2);

// Scales the amplitudes of the density in n_shells shells of s² over
// (0, 1/d²] to the reference map's amplitudes by least squares per shell,
// and returns the density of the scaled amplitudes.
std::vector<double> scale_in_shells(const FftBox& box, const UnitCell& cell,
                                    const std::vector<double>& density,
                                    const OESystem::OEScalarGrid& reference, double resolution,
                                    unsigned int n_shells);

// Writes the periodic density at every point of `grid`, by trilinear
// interpolation in the box at the point's fractional coordinates.
void sample_periodic_density(const FftBox& box, const UnitCell& cell,
                             const std::vector<double>& density, OESystem::OEScalarGrid& grid);

// Scales `calculated` by the least-squares factor k = Σo·c / Σc² against
// `reference` at the non-hydrogen atoms that pass the mask and lie inside the
// reference grid, when k > 0; leaves it unscaled otherwise (no such atom with
// a non-zero calculated value, or a reference that is blank or of the other
// sign there).
void scale_to_reference(const OEChem::OEMolBase& mol,
                        const OESystem::OEUnaryPredicate<OEChem::OEAtomBase>* mask,
                        const OESystem::OEScalarGrid& reference, OESystem::OEScalarGrid& calculated);

}  // namespace Quorvelan
