// Small molecules and maps for the score and map-operation tests.
#pragma once

#include <cmath>       // std::isnan
#include <functional>  // std::function
#include <memory>      // std::unique_ptr
#include <string>      // residue names

#include <gtest/gtest.h>  // EXPECT_TRUE

#include "oechem.h"              // OEChem::OEGraphMol, OEResidue
#include "oesystem.h"            // OESystem::OEScalarGrid
#include "quorvelan/result.h"    // DensityScoreResult

namespace score_test {

struct ResidueSpec {
  std::string name = "ALA";
  int number = 1;
  std::string chain = "A";
  float bfactor = 20.0f;
};

inline OEChem::OEAtomBase* add_atom(OEChem::OEMolBase& mol, unsigned int atomic_num, float x,
                                    float y, float z, const ResidueSpec& res = ResidueSpec()) {
  OEChem::OEAtomBase* atom = mol.NewAtom(atomic_num);
  const float xyz[3] = {x, y, z};
  mol.SetCoords(atom, xyz);
  OEChem::OEResidue record;
  record.SetName(res.name);
  record.SetResidueNumber(res.number);
  record.SetChainID(res.chain);
  record.SetBFactor(res.bfactor);
  OEChem::OEAtomSetResidue(atom, record);
  return atom;
}

// A cube of n points per axis about `centre`, each value f(x, y, z) of the
// point's coordinates.
inline std::unique_ptr<OESystem::OEScalarGrid> make_grid(
    unsigned int n, float centre, float spacing,
    const std::function<float(double, double, double)>& f) {
  auto grid = std::make_unique<OESystem::OEScalarGrid>(n, n, n, centre, centre, centre, spacing);
  const double first = centre - (n - 1) * 0.5 * spacing;
  for (unsigned int iz = 0; iz < n; ++iz)
    for (unsigned int iy = 0; iy < n; ++iy)
      for (unsigned int ix = 0; ix < n; ++ix)
        grid->SetValue(ix, iy, iz,
                       f(first + ix * spacing, first + iy * spacing, first + iz * spacing));
  return grid;
}

inline std::unique_ptr<OESystem::OEScalarGrid> constant_grid(unsigned int n, float centre,
                                                             float spacing, float value) {
  return make_grid(n, centre, spacing, [value](double, double, double) { return value; });
}

// Deterministic values without structure, so that any change of the sampled
// points changes a score.
inline float bumpy(double x, double y, double z) {
  return static_cast<float>(std::sin(1.3 * x + 0.7) * std::cos(0.9 * y - 0.2) +
                            0.5 * std::sin(2.1 * z + 0.3 * x));
}

// NaN-aware equality for score values.
inline bool same_value(double a, double b) {
  return (std::isnan(a) && std::isnan(b)) || a == b;
}

// Two results hold the same entries with the same values, NaN included.
inline void expect_same(const Quorvelan::DensityScoreResult& a,
                        const Quorvelan::DensityScoreResult& b) {
  EXPECT_TRUE(same_value(a.overall, b.overall)) << a.overall << " vs " << b.overall;
  ASSERT_EQ(a.by_atom.size(), b.by_atom.size());
  for (const auto& [idx, v] : a.by_atom)
    EXPECT_TRUE(same_value(v, b.by_atom.at(idx))) << idx << ": " << v << " vs " << b.by_atom.at(idx);
  ASSERT_EQ(a.by_residue.size(), b.by_residue.size());
  for (const auto& [res, v] : a.by_residue) EXPECT_TRUE(same_value(v, b.by_residue.at(res)));
}

}  // namespace score_test
