// Deterministic synthetic density maps for tests and benchmarks: a grid over
// a model's box, Gaussians at its non-hydrogen atoms, and noise from a fixed
// seed. Not a calculated map: a cheap stand-in whose values are known exactly.
#pragma once

#include <algorithm>  // std::min, std::max
#include <cmath>      // std::exp, std::ceil, std::floor, std::pow, std::sqrt, M_PI
#include <cstdint>    // uint64_t
#include <limits>     // std::numeric_limits
#include <memory>     // std::unique_ptr

#include "oechem.h"    // OEChem::OEMolBase
#include "oesystem.h"  // OESystem::OEScalarGrid

namespace quorvelan_test {

// A grid of the given spacing over the box of the model's non-hydrogen atoms,
// widened by `padding` below and above on each axis (negative padding cuts
// atoms off). Values are 0.
inline std::unique_ptr<OESystem::OEScalarGrid> model_box_grid(const OEChem::OEMolBase& mol,
                                                              double spacing,
                                                              const double padding_low[3],
                                                              const double padding_high[3]) {
  double lo[3], hi[3];
  for (int a = 0; a < 3; ++a) {
    lo[a] = std::numeric_limits<double>::max();
    hi[a] = -std::numeric_limits<double>::max();
  }
  float xyz[3];
  for (OESystem::OEIter<OEChem::OEAtomBase> atom = mol.GetAtoms(); atom; ++atom) {
    if (atom->GetAtomicNum() == 1) continue;
    mol.GetCoords(&*atom, xyz);
    for (int a = 0; a < 3; ++a) {
      lo[a] = std::min(lo[a], double(xyz[a]));
      hi[a] = std::max(hi[a], double(xyz[a]));
    }
  }
  unsigned int dim[3];
  float mid[3];
  for (int a = 0; a < 3; ++a) {
    lo[a] -= padding_low[a];
    hi[a] += padding_high[a];
    dim[a] = static_cast<unsigned int>(std::ceil((hi[a] - lo[a]) / spacing)) + 1;
    mid[a] = static_cast<float>(0.5 * (lo[a] + hi[a]));
  }
  return std::make_unique<OESystem::OEScalarGrid>(dim[0], dim[1], dim[2], mid[0], mid[1], mid[2],
                                                  static_cast<float>(spacing));
}

// Adds, for every non-hydrogen atom, a Gaussian of width w = sqrt(width^2 +
// B/(8 pi^2)) and peak amplitude * Z * (width/w)^3 at the grid points within
// 4 w of it, so atoms of high B-factor come out weak and broad.
inline void add_atom_gaussians(OESystem::OEScalarGrid& grid, const OEChem::OEMolBase& mol,
                               double width, double amplitude) {
  const unsigned int dim[3] = {grid.GetXDim(), grid.GetYDim(), grid.GetZDim()};
  const double s = grid.GetSpacing();
  const double first[3] = {grid.GetXMid() - (dim[0] - 1) * 0.5 * s,
                           grid.GetYMid() - (dim[1] - 1) * 0.5 * s,
                           grid.GetZMid() - (dim[2] - 1) * 0.5 * s};
  float* values = grid.GetValues();
  float xyz[3];
  for (OESystem::OEIter<OEChem::OEAtomBase> atom = mol.GetAtoms(); atom; ++atom) {
    if (atom->GetAtomicNum() == 1) continue;
    mol.GetCoords(&*atom, xyz);
    const double b = OEChem::OEAtomGetResidue(&*atom).GetBFactor();
    const double w = std::sqrt(width * width + b / (8.0 * M_PI * M_PI));
    const double cutoff = 4.0 * w;
    long lo[3], hi[3];
    for (int a = 0; a < 3; ++a) {
      lo[a] = std::max(0L, static_cast<long>(std::floor((xyz[a] - cutoff - first[a]) / s)));
      hi[a] = std::min(static_cast<long>(dim[a]) - 1,
                       static_cast<long>(std::ceil((xyz[a] + cutoff - first[a]) / s)));
    }
    const double peak = amplitude * atom->GetAtomicNum() * std::pow(width / w, 3);
    for (long iz = lo[2]; iz <= hi[2]; ++iz)
      for (long iy = lo[1]; iy <= hi[1]; ++iy)
        for (long ix = lo[0]; ix <= hi[0]; ++ix) {
          const double dx = first[0] + ix * s - xyz[0], dy = first[1] + iy * s - xyz[1],
                       dz = first[2] + iz * s - xyz[2];
          values[ix + dim[0] * (iy + dim[1] * iz)] +=
              static_cast<float>(peak * std::exp(-(dx * dx + dy * dy + dz * dz) /
                                                 (2.0 * w * w)));
        }
  }
}

// Adds uniform noise in [-amplitude, amplitude) from a fixed-seed generator
// (splitmix64), the same on every platform.
inline void add_noise(OESystem::OEScalarGrid& grid, double amplitude, uint64_t seed) {
  float* values = grid.GetValues();
  for (unsigned int i = 0; i < grid.GetSize(); ++i) {
    uint64_t z = (seed += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    z ^= z >> 31;
    const double unit = static_cast<double>(z >> 11) * (1.0 / 9007199254740992.0);
    values[i] += static_cast<float>(amplitude * (2.0 * unit - 1.0));
  }
}

}  // namespace quorvelan_test
