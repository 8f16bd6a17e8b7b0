// The density calculator: argument checks, the FFT box, bulk solvent, shell
// scaling, periodic sampling, the final scale, and whole maps of small
// models checked against closed forms.
#include <gtest/gtest.h>

#include <fftw3.h>  // fftw_plan_dft_3d, for the FFT library's own fingerprint
#include <omp.h>    // omp_set_num_threads

#include <algorithm>  // std::all_of, std::max_element
#include <climits>  // UINT_MAX
#include <cstdint>  // uint64_t
#include <cmath>    // std::exp, std::isfinite, std::nextafter
#include <cstring>  // std::memcmp
#include <memory>   // std::unique_ptr
#include <string>

#include "density_synthesis.h"
#include "quorvelan/density_calculator.h"
#include "quorvelan/errors.h"
#include "quorvelan/grid.h"  // get_grid_params
#include "quorvelan/scattering.h"
#include "quorvelan/symop.h"
#include "score_fixtures.h"       // add_atom
#include "support/fingerprint.h"  // fingerprint
#include "structure_factors.h"    // generate_reflections
#include "support/pdb_reader.h"   // ReadPdb

using namespace Quorvelan;
using score_test::add_atom;

namespace {

const UnitCell kCube(10, 10, 10, 90, 90, 90);

// A grid of n points per axis, spacing 1, whose first point is at `first`
// on every axis.
std::unique_ptr<OESystem::OEScalarGrid> unit_grid(unsigned int n, float first, float value = 0.0f) {
  const float mid = first + (n - 1) * 0.5f;
  auto grid = std::make_unique<OESystem::OEScalarGrid>(n, n, n, mid, mid, mid, 1.0f);
  for (size_t m = 0; m < grid->GetSize(); ++m) grid->GetValues()[m] = value;
  return grid;
}

size_t count_zeros(const std::vector<double>& values) {
  size_t n = 0;
  for (double v : values) n += v == 0.0;
  return n;
}

}  // namespace

TEST(DensityCalculator, RejectsBadArgumentsBeforeAnyWork) {
  OEChem::OEGraphMol carbon, empty, hydrogens;
  add_atom(carbon, 6, 1, 1, 1);
  add_atom(hydrogens, 1, 1, 1, 1);
  const auto grid = unit_grid(4, 0.0f);
  struct Case {
    UnitCell cell;
    OEChem::OEGraphMol* mol;
    double resolution;
    unsigned int shells;
    const char* message;
  } cases[] = {
      {kCube, &carbon, 0.0, 0, "Resolution must be positive"},
      {kCube, &carbon, -1.0, 1, "Resolution must be positive"},
      {kCube, &carbon, NAN, 1, "Resolution must be positive"},
      {kCube, &carbon, 2.0, 0, "n_scale_shells must be >= 1"},
      {kCube, &carbon, 2.0, UINT_MAX, "n_scale_shells must be < 4294967295"},
      {UnitCell(0.4, 10, 10, 90, 90, 90), &carbon, 2.0, 1,
       "Unit cell too small for the grid spacing: the FFT box needs at least one point per axis"},
      {UnitCell(2048, 1024, 1024, 90, 90, 90), &carbon, 2.0, 1,
       "Unit cell too large for the grid spacing: the FFT box needs fewer than 2^31 points"},
      {UnitCell(NAN, 10, 10, 90, 90, 90), &carbon, 2.0, 1,
       "Unit cell too small for the grid spacing: the FFT box needs at least one point per axis"},
  };
  for (const Case& c : cases) {
    try {
      std::unique_ptr<OESystem::OEScalarGrid>(
          DensityCalculator(c.cell, {}).Calculate(*c.mol, *grid, c.resolution, nullptr, 0.35, 46.0, false, c.shells));
      ADD_FAILURE() << "no error for " << c.message;
    } catch (const GridError& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
  }
  for (OEChem::OEGraphMol* mol : {&empty, &hydrogens})
    EXPECT_THROW(DensityCalculator(kCube, {}).Calculate(*mol, *grid, 2.0), StructureError);
  // Nothing to place is reported before a box that could not hold it.
  EXPECT_THROW(DensityCalculator(UnitCell(0.4, 10, 10, 90, 90, 90), {}).Calculate(empty, *grid, 2.0),
               StructureError);
  // With include_hydrogens the hydrogen alone makes a map.
  std::unique_ptr<OESystem::OEScalarGrid> map(
      DensityCalculator(kCube, {}).Calculate(hydrogens, *grid, 2.0, nullptr, 0.0, 46.0, true));
  EXPECT_EQ(map->GetSize(), grid->GetSize());
}

TEST(FftBox, CellLengthsOverSpacingRounded) {
  struct Case {
    double length, spacing;
    int n;  // 0: rejected
  } cases[] = {{20, 1.0, 20}, {20, 0.7, 29}, {0.5, 1.0, 1}, {0.49, 1.0, 0}, {20, 0.0, 0}};
  for (const Case& c : cases) {
    const UnitCell cell(c.length, c.length, c.length, 90, 90, 90);
    if (c.n == 0) {
      EXPECT_THROW(fft_box(cell, c.spacing), GridError) << c.length << " " << c.spacing;
      continue;
    }
    const FftBox box = fft_box(cell, c.spacing);
    EXPECT_EQ(box.nx, c.n);
    EXPECT_EQ(box.nz, c.n);
  }
  EXPECT_EQ(fft_box(UnitCell(2047, 1024, 1024, 90, 90, 90), 1.0).size(), 2047u << 20);
  EXPECT_THROW(fft_box(UnitCell(2048, 1024, 1024, 90, 90, 90), 1.0), GridError);
}

// Box of 10 points per axis over a 30 Å cube: neighbours lie 3 Å apart, so
// the exclusion radius decides between the atom's point alone and the point
// with its six neighbours.
TEST(SolventMask, ExclusionRadiusIsInclusive) {
  const UnitCell cell(30, 30, 30, 90, 90, 90);
  const FftBox box{10, 10, 10};
  struct Case {
    double radius;
    size_t excluded;
  } cases[] = {{0.0, 7}, {-1.0, 7}, {1.6, 7}, {1.5, 1}, {NAN, 0}};
  for (const Case& c : cases) {
    OEChem::OEGraphMol mol;
    add_atom(mol, 6, 0, 0, 0)->SetRadius(c.radius);
    const std::vector<double> mask = build_solvent_mask(mol, cell, {}, nullptr, box);
    EXPECT_EQ(count_zeros(mask), c.excluded) << c.radius;
    if (c.excluded == 7) {
      EXPECT_EQ(mask[box.index(9, 0, 0)], 0.0);  // minimum image across the edge
      EXPECT_EQ(mask[box.index(1, 1, 0)], 1.0);
    }
  }
}

TEST(SolventMask, OperatorsHydrogensAndMask) {
  const UnitCell cell(30, 30, 30, 90, 90, 90);
  const FftBox box{10, 10, 10};
  OEChem::OEGraphMol mol;
  add_atom(mol, 6, 0, 0, 0);
  add_atom(mol, 1, 15, 15, 15);  // hydrogens never exclude solvent
  add_atom(mol, 0, 0, 15, 0);    // a wildcard atom does
  // Given operators replace the identity rather than add to it.
  const std::vector<double> shifted =
      build_solvent_mask(mol, cell, SymOp::ParseAll("x+1/2,y,z"), nullptr, box);
  EXPECT_EQ(count_zeros(shifted), 14u);
  EXPECT_EQ(shifted[box.index(0, 0, 0)], 1.0);
  EXPECT_EQ(shifted[box.index(5, 0, 0)], 0.0);
  EXPECT_EQ(shifted[box.index(5, 5, 0)], 0.0);
  EXPECT_EQ(shifted[box.index(5, 5, 5)], 1.0);
  const OEChem::OEHasAtomicNum carbon(6);
  const std::vector<double> masked = build_solvent_mask(mol, cell, {}, &carbon, box);
  EXPECT_EQ(count_zeros(masked), 7u);
  EXPECT_EQ(masked[box.index(0, 0, 0)], 0.0);
}

// The mask as the plain loop over every box point per atom image; the
// calculator's must equal it point for point.
std::vector<double> plain_solvent_mask(const OEChem::OEMolBase& mol, const UnitCell& cell,
                                       const std::vector<SymOp>& ops, const FftBox& box) {
  std::vector<double> solvent(box.size(), 1.0);
  auto image = [](double d, double length) { return (d - std::round(d)) * length; };
  for (OESystem::OEIter<OEChem::OEAtomBase> atom = mol.GetAtoms(); atom; ++atom) {
    float xyz[3];
    mol.GetCoords(&*atom, xyz);
    const double r = (atom->GetRadius() <= 0.0 ? 1.7 : atom->GetRadius()) + 1.4;
    for (const SymOp& op : ops) {
      const std::array<double, 3> p = op.Apply(xyz[0] / cell.a, xyz[1] / cell.b, xyz[2] / cell.c);
      for (int i = 0; i < box.nx; ++i)
        for (int j = 0; j < box.ny; ++j)
          for (int k = 0; k < box.nz; ++k) {
            const double dx = image(double(i) / box.nx - p[0], cell.a);
            const double dy = image(double(j) / box.ny - p[1], cell.b);
            const double dz = image(double(k) / box.nz - p[2], cell.c);
            if (dx * dx + dy * dy + dz * dz <= r * r) solvent[box.index(i, j, k)] = 0.0;
          }
    }
  }
  return solvent;
}

TEST(SolventMask, EqualsThePlainLoopOverEveryPoint) {
  const UnitCell cell(23.3, 17.9, 31.1, 90, 90, 90);
  const FftBox box{31, 24, 40};
  const std::vector<SymOp> ops = SymOp::ParseAll("x,y,z; -x+1/2,-y,z+1/2; x+1/2,-y+1/2,-z; -x,y+1/2,-z+1/2");
  OEChem::OEGraphMol mol;
  // Inside, on and beyond the cell edges, far outside, and with radii of
  // every kind including one that covers the whole cell along an axis.
  const float sites[][4] = {{0, 0, 0, 0},        {23.3f, 17.9f, 31.1f, 1.2f}, {-0.4f, 9, 30.9f, 0},
                            {120.7f, -55, 3, 2}, {11.65f, 8.95f, 15.55f, 0},  {5, 5, 5, 6.6f}};
  for (const auto& site : sites) add_atom(mol, 8, site[0], site[1], site[2])->SetRadius(site[3]);
  const std::vector<double> solvent = build_solvent_mask(mol, cell, ops, nullptr, box);
  EXPECT_EQ(solvent, plain_solvent_mask(mol, cell, ops, box));
  const size_t excluded = count_zeros(solvent);
  EXPECT_TRUE(excluded > box.size() / 10 && excluded < box.size() * 9 / 10) << excluded;
}

// In a skewed cell the nearest image along each axis is not the nearest
// image: the mask must equal the plain test against every lattice image.
TEST(SolventMask, SkewedCellsEqualTheTestAgainstEveryLatticeImage) {
  const FftBox box{25, 21, 31};
  const std::vector<SymOp> ops = SymOp::ParseAll("x,y,z; -x,y+1/2,-z");
  for (const UnitCell& cell : {UnitCell(23.3, 17.9, 31.1, 90, 121, 90), UnitCell(23.3, 17.9, 31.1, 64, 112, 118),
                               UnitCell(23.3, 23.3, 31.1, 90, 90, 120)}) {
    SCOPED_TRACE(cell.ToString());
    OEChem::OEGraphMol mol;
    const float sites[][4] = {{0, 0, 0, 0}, {23.3f, 17.9f, 31.1f, 1.2f}, {-0.4f, 9, 30.9f, 0},
                              {120.7f, -55, 3, 2}, {5, 5, 5, 6.6f}};
    for (const auto& site : sites) add_atom(mol, 8, site[0], site[1], site[2])->SetRadius(site[3]);
    const std::vector<double> solvent = build_solvent_mask(mol, cell, ops, nullptr, box);

    std::vector<double> plain(box.size(), 1.0);
    const std::array<double, 9> o = cell.OrthogonalizationMatrix();
    for (OESystem::OEIter<OEChem::OEAtomBase> atom = mol.GetAtoms(); atom; ++atom) {
      float xyz[3];
      mol.GetCoords(&*atom, xyz);
      const double r = (atom->GetRadius() <= 0.0 ? 1.7 : atom->GetRadius()) + 1.4;
      const std::array<double, 3> u = cell.CartesianToFractional(xyz[0], xyz[1], xyz[2]);
      for (const SymOp& op : ops) {
        std::array<double, 3> p = op.Apply(u[0], u[1], u[2]);
        for (double& c : p) c -= std::floor(c);
        for (int i = 0; i < box.nx; ++i)
          for (int j = 0; j < box.ny; ++j)
            for (int k = 0; k < box.nz; ++k)
              for (int n0 = -2; n0 <= 2; ++n0)
                for (int n1 = -2; n1 <= 2; ++n1)
                  for (int n2 = -2; n2 <= 2; ++n2) {
                    const double d[3] = {double(i) / box.nx + n0 - p[0], double(j) / box.ny + n1 - p[1],
                                         double(k) / box.nz + n2 - p[2]};
                    const double x = o[0] * d[0] + o[1] * d[1] + o[2] * d[2];
                    const double y = o[4] * d[1] + o[5] * d[2], z = o[8] * d[2];
                    if (x * x + y * y + z * z <= r * r) plain[box.index(i, j, k)] = 0.0;
                  }
      }
    }
    size_t differ = 0;
    for (size_t m = 0; m < box.size(); ++m) differ += solvent[m] != plain[m];
    EXPECT_EQ(differ, 0u);
    const size_t excluded = count_zeros(solvent);
    EXPECT_TRUE(excluded > box.size() / 10 && excluded < box.size() * 9 / 10) << excluded;
  }
}

// The solvent term is k_sol·exp(-b_sol·s²/4) times the mask's transform
// times the volume of a box cell, with s² from the cell's reciprocal metric.
TEST(BulkSolvent, AddsTheMaskTransformTimesTheVoxelVolumeAtEveryFrequency) {
  for (const UnitCell& cell : {UnitCell(8, 10, 12, 90, 90, 90), UnitCell(8, 10, 12, 70, 100, 115)}) {
    SCOPED_TRACE(cell.ToString());
    const FftBox box{4, 5, 6};
    std::vector<double> solvent(box.size(), 1.0);
    solvent[box.index(0, 0, 0)] = 0.0;
    solvent[box.index(1, 2, 3)] = 0.0;
    ComplexBox f(box.size());
    f.data()[box.index(0, 0, 0)][0] = 2.0;
    add_bulk_solvent(box, cell, solvent, 0.35, 46.0, f);
    const double voxel = cell.Volume() / box.size();
    // At the origin: k_sol times the solvent volume.
    EXPECT_NEAR(f.data()[0][0], 2.0 + 0.35 * (box.size() - 2) * voxel, 1e-11);
    EXPECT_NEAR(f.data()[0][1], 0.0, 1e-11);
    // At (h, k, l) = (1, -1, 2), the mask's transform is minus the terms of
    // the two excluded points.
    const std::array<double, 9> m = cell.DeorthogonalizationMatrix();
    const double u = m[0] * 1, v = m[1] * 1 + m[4] * -1, w = m[2] * 1 + m[5] * -1 + m[8] * 2;
    const double s2 = u * u + v * v + w * w;
    const double phase = -2 * M_PI * (1 * 1.0 / 4 + -1 * 2.0 / 5 + 2 * 3.0 / 6);
    const double scale = 0.35 * std::exp(-46.0 * s2 / 4) * voxel;
    const double* value = f.data()[box.index(1, 4, 2)];
    EXPECT_NEAR(value[0], scale * (-1 - std::cos(phase)), 1e-11);
    EXPECT_NEAR(value[1], scale * -std::sin(phase), 1e-11);
  }
}

TEST(ShellScaling, ShellsSplitTheRangeHalfOpenBelow) {
  const std::vector<double> edges = shell_edges(2.0, 2);
  ASSERT_EQ(edges.size(), 3u);
  EXPECT_EQ(edges[1], 0.125);
  EXPECT_EQ(edges[2], 0.25);
  struct Case {
    double s2;
    long long shell;
  } cases[] = {{0.0, -1}, {1e-9, 0}, {0.125, 0}, {std::nextafter(0.125, 1.0), 1},
               {0.25, 1}, {std::nextafter(0.25, 1.0), -1}, {NAN, -1}};
  for (const Case& c : cases) EXPECT_EQ(shell_of(edges, c.s2), c.shell) << c.s2;
  EXPECT_EQ(shell_of(shell_edges(2.0, 1), 0.25), 0);
}

// Against an empty reference every shell scales to zero: what remains is the
// mean (the origin lies in no shell) and frequencies beyond the limit.
TEST(ShellScaling, EmptyReferenceKeepsOriginAndFrequenciesBeyondTheLimit) {
  const FftBox box{8, 8, 8};
  const UnitCell cell(8, 8, 8, 90, 90, 90);
  std::vector<double> density(box.size());
  for (int i = 0; i < 8; ++i)
    for (int j = 0; j < 8; ++j)
      for (int k = 0; k < 8; ++k)
        density[box.index(i, j, k)] = 1.0 + std::cos(2 * M_PI * i / 8) + 0.5 * std::cos(2 * M_PI * 3 * j / 8);
  const auto reference = unit_grid(8, 0.0f);
  // The frequency 1/8 Å⁻¹ lies within 1/d = 0.2, 3/8 beyond it.
  for (unsigned int shells : {2u, 5u}) {
    const std::vector<double> scaled = scale_in_shells(box, cell, density, *reference, 5.0, shells);
    for (int i = 0; i < 8; ++i)
      for (int j = 0; j < 8; ++j)
        EXPECT_NEAR(scaled[box.index(i, j, 3)], 1.0 + 0.5 * std::cos(2 * M_PI * 3 * j / 8), 1e-12);
  }
}

TEST(PeriodicSampling, RepeatsTheCellAndInterpolates) {
  const FftBox box{10, 10, 10};
  std::vector<double> density(box.size());
  for (size_t m = 0; m < density.size(); ++m) density[m] = double(m % 997);
  // Points at x = -20.5 and -19.5, halfway between box points two periods
  // below the cell; the first wraps around the box edge.
  OESystem::OEScalarGrid grid(2, 1, 1, -20.0f, 0.0f, 0.0f, 1.0f);
  sample_periodic_density(box, kCube, density, grid);
  EXPECT_FLOAT_EQ(grid.GetValue(0, 0, 0), 0.5 * (density[box.index(9, 0, 0)] + density[box.index(0, 0, 0)]));
  EXPECT_FLOAT_EQ(grid.GetValue(1, 0, 0), 0.5 * (density[box.index(0, 0, 0)] + density[box.index(1, 0, 0)]));
  // Points on box points, periods above the cell.
  OESystem::OEScalarGrid far(3, 3, 3, 31.0f, 42.0f, 53.0f, 1.0f);
  sample_periodic_density(box, kCube, density, far);
  for (unsigned int ix = 0; ix < 3; ++ix)
    for (unsigned int iy = 0; iy < 3; ++iy)
      for (unsigned int iz = 0; iz < 3; ++iz)
        EXPECT_FLOAT_EQ(far.GetValue(ix, iy, iz), density[box.index(ix, 1 + iy, 2 + iz)]);
}

TEST(FinalScale, LeastSquaresAtHeavyAtomsInsideTheReference) {
  const auto reference = unit_grid(5, 0.0f, 3.0f);
  struct Case {
    unsigned int atomic_number;
    float x;
    bool scaled;
  } cases[] = {{6, 2.0f, true},   {0, 2.0f, true},  {1, 2.0f, false},
               // Outside, or inside without a complete cell (interpolates to 0).
               {6, 4.5f, false},  {6, -0.5f, false}, {6, 4.0f, false}};
  for (const Case& c : cases) {
    OEChem::OEGraphMol mol;
    add_atom(mol, c.atomic_number, c.x, 2.0f, 2.0f);
    auto calculated = unit_grid(5, 0.0f, 2.0f);
    scale_to_reference(mol, nullptr, *reference, *calculated);
    EXPECT_EQ(calculated->GetValues()[7], c.scaled ? 3.0f : 2.0f) << c.atomic_number << " " << c.x;
  }
  // Masked atoms do not count.
  OEChem::OEGraphMol mol;
  add_atom(mol, 6, 2.0f, 2.0f, 2.0f);
  const OEChem::OEHasAtomicNum oxygen(8);
  auto calculated = unit_grid(5, 0.0f, 2.0f);
  scale_to_reference(mol, &oxygen, *reference, *calculated);
  EXPECT_EQ(calculated->GetValues()[7], 2.0f);
}

// One carbon in a 10 Å cube, the reference grid a period away from it so the
// final scale is skipped: at the atom's image the map is sum(f0·T)/V.
TEST(DensityCalculator, SingleAtomMapMatchesClosedForms) {
  OEChem::OEGraphMol mol;
  add_atom(mol, 6, 3, 4, 6);
  const auto reference = unit_grid(10, 10.0f, 0.0f);
  reference->SetTitle("reference");
  const DensityCalculator calculator(kCube, {});
  std::unique_ptr<OESystem::OEScalarGrid> map(calculator.Calculate(mol, *reference, 2.5, nullptr, 0.0));
  EXPECT_EQ(map->GetXDim(), 10u);
  EXPECT_EQ(map->GetXMid(), reference->GetXMid());
  EXPECT_EQ(map->GetSpacing(), reference->GetSpacing());
  EXPECT_EQ(map->GetTitle(), "reference");

  const CromerMannCoeffs& carbon = *get_scattering_factors(6);
  double peak = 0;
  for (const Reflection& r : generate_reflections(kCube, 2.5))
    peak += carbon.Evaluate(r.stol2) * std::exp(-20 * r.stol2);
  peak /= 1000;
  EXPECT_NEAR(map->GetValue(3, 4, 6), peak, 1e-6 * peak);
  double mean = 0;
  for (size_t m = 0; m < map->GetSize(); ++m) {
    EXPECT_LE(map->GetValues()[m], map->GetValue(3, 4, 6));
    mean += map->GetValues()[m];
  }
  EXPECT_NEAR(mean / map->GetSize(), 0.0, 1e-6);  // F(000) is not among the reflections

  // Bulk solvent adds k_sol times the solvent fraction of the cell to the
  // mean: k_sol e/Å³ in the solvent.
  std::unique_ptr<OESystem::OEScalarGrid> solvated(calculator.Calculate(mol, *reference, 2.5));
  const size_t solvent_points =
      1000 - count_zeros(build_solvent_mask(mol, kCube, {}, nullptr, FftBox{10, 10, 10}));
  double solvated_mean = 0;
  for (size_t m = 0; m < solvated->GetSize(); ++m) solvated_mean += solvated->GetValues()[m];
  EXPECT_NEAR(solvated_mean / solvated->GetSize(), 0.35 * solvent_points / 1000, 1e-6);

}

TEST(DensityCalculator, MapIsBitIdenticalForAnyThreadCount) {
  const quorvelan_test::PdbModel pdb =
      quorvelan_test::ReadPdb(std::string(QUORVELAN_DATA_DIR) + "/structures/1aki.pdb");
  const DensityCalculator calculator(
      UnitCell(pdb.cell[0], pdb.cell[1], pdb.cell[2], pdb.cell[3], pdb.cell[4], pdb.cell[5]),
      SymOp::ParseAll("x,y,z; -x+1/2,-y,z+1/2; x+1/2,-y+1/2,-z; -x,y+1/2,-z+1/2"));
  OESystem::OEScalarGrid reference(40, 40, 30, 20.0f, 20.0f, 15.0f, 1.0f);
  for (size_t m = 0; m < reference.GetSize(); ++m) reference.GetValues()[m] = float(std::sin(0.01 * m));
  const int threads = omp_get_max_threads();
  std::unique_ptr<OESystem::OEScalarGrid> maps[2];
  for (int t = 0; t < 2; ++t) {
    omp_set_num_threads(t == 0 ? 1 : std::max(threads, 8));
    maps[t].reset(calculator.Calculate(*pdb.mol, reference, 3.0, nullptr, 0.35, 46.0, false, 3));
  }
  omp_set_num_threads(threads);
  EXPECT_EQ(std::memcmp(maps[0]->GetValues(), maps[1]->GetValues(), reference.GetSize() * sizeof(float)), 0);
}

namespace {

// fft_fingerprint() on the machine where the maps below were pinned.
constexpr uint64_t kPinnedFftFingerprint = 12742034548519289117ull;

uint64_t value_fingerprint(const OESystem::OEScalarGrid& grid) {
  return quorvelan_test::fingerprint(grid.GetValues(), grid.GetSize() * sizeof(float));
}

}  // namespace

// FNV-1a over the bits of a backward transform of a fixed 84 x 98 x 44 box,
// the box of the maps below: the FFT library's bits on this processor.
uint64_t fft_fingerprint() {
  const FftBox box{84, 98, 44};
  ComplexBox in(box.size()), out(box.size());
  for (size_t m = 0; m < box.size(); ++m) {
    in.data()[m][0] = std::sin(0.37 * double(m));
    in.data()[m][1] = std::cos(0.11 * double(m));
  }
  fftw_plan plan = fftw_plan_dft_3d(box.nx, box.ny, box.nz, in.data(), out.data(), FFTW_BACKWARD, FFTW_ESTIMATE);
  fftw_execute(plan);
  fftw_destroy_plan(plan);
  return quorvelan_test::fingerprint(out.data(), box.size() * sizeof(double) * 2);
}

// Maps of lysozyme in its orthogonal cell, without bulk solvent, pinned bit
// for bit: changes for other cells must leave these untouched. The FFT
// library may pick other code paths on other processors, so the pins hold
// where its own bits are those of the machine they were taken on.
TEST(DensityCalculator, OrthogonalCellMapsArePinned) {
  if (fft_fingerprint() != kPinnedFftFingerprint)
    GTEST_SKIP() << "the FFT library gives other bits on this processor than where the maps were pinned";
  const quorvelan_test::PdbModel pdb =
      quorvelan_test::ReadPdb(std::string(QUORVELAN_DATA_DIR) + "/structures/1aki.pdb");
  const UnitCell cell(pdb.cell[0], pdb.cell[1], pdb.cell[2], pdb.cell[3], pdb.cell[4], pdb.cell[5]);
  OESystem::OEScalarGrid reference(70, 80, 50, 25.0f, 30.0f, 12.0f, 0.7f);
  for (size_t m = 0; m < reference.GetSize(); ++m) reference.GetValues()[m] = float(std::sin(0.013 * m) + 0.5);
  struct Case {
    const char* ops;
    double resolution;
    unsigned int shells;
    uint64_t fingerprint;
  } cases[] = {
      {"", 2.0, 1, 16562291034906943412ull},
      {"x,y,z; -x+1/2,-y,z+1/2; x+1/2,-y+1/2,-z; -x,y+1/2,-z+1/2", 2.0, 1, 16194319815223816937ull},
      {"x,y,z; -x+1/2,-y,z+1/2; x+1/2,-y+1/2,-z; -x,y+1/2,-z+1/2", 3.0, 3, 6158201768556315186ull},
  };
  for (const Case& c : cases) {
    const DensityCalculator calculator(cell, SymOp::ParseAll(c.ops));
    std::unique_ptr<OESystem::OEScalarGrid> map(
        calculator.Calculate(*pdb.mol, reference, c.resolution, nullptr, 0.0, 46.0, false, c.shells));
    EXPECT_EQ(value_fingerprint(*map), c.fingerprint) << c.ops << " " << c.resolution;
  }
}

// Maps of cells with angles other than 90°, with bulk solvent, pinned the
// same way: a triclinic cell whose B-factor term couples k and l, a
// hexagonal one whose y factor depends on h, and the peptide 5e5z in its
// own monoclinic cell summed over its operators, once with shell scaling.
TEST(DensityCalculator, GeneralCellMapsWithSolventArePinned) {
  if (fft_fingerprint() != kPinnedFftFingerprint)
    GTEST_SKIP() << "the FFT library gives other bits on this processor than where the maps were pinned";
  const std::string structures = std::string(QUORVELAN_DATA_DIR) + "/structures/";
  const quorvelan_test::PdbModel lysozyme = quorvelan_test::ReadPdb(structures + "1aki.pdb");
  const quorvelan_test::PdbModel peptide = quorvelan_test::ReadPdb(structures + "5e5z.pdb");
  const UnitCell peptide_cell(peptide.cell[0], peptide.cell[1], peptide.cell[2], peptide.cell[3],
                              peptide.cell[4], peptide.cell[5]);
  OESystem::OEScalarGrid around_lysozyme(70, 80, 50, 25.0f, 30.0f, 12.0f, 0.7f);
  OESystem::OEScalarGrid around_peptide(30, 30, 44, 5.0f, 5.0f, 9.0f, 0.5f);
  for (OESystem::OEScalarGrid* reference : {&around_lysozyme, &around_peptide})
    for (size_t m = 0; m < reference->GetSize(); ++m) reference->GetValues()[m] = float(std::sin(0.013 * m) + 0.5);
  struct Case {
    const char* name;
    OEChem::OEMolBase& mol;
    UnitCell cell;
    const char* ops;
    const OESystem::OEScalarGrid& reference;
    double resolution;
    unsigned int shells;
    uint64_t fingerprint;
  } cases[] = {
      {"1aki triclinic", *lysozyme.mol, UnitCell(65, 70, 60, 80, 105, 95), "", around_lysozyme, 2.5, 1, 12438865666055034944ull},
      {"1aki hexagonal", *lysozyme.mol, UnitCell(75, 75, 50, 90, 90, 120), "", around_lysozyme, 3.0, 2, 6846912824142944594ull},
      {"5e5z P2(1)", *peptide.mol, peptide_cell, "x,y,z; -x,y+1/2,-z", around_peptide, 1.5, 1, 16656892892050189462ull},
      {"5e5z P2(1) shells", *peptide.mol, peptide_cell, "x,y,z; -x,y+1/2,-z", around_peptide, 1.5, 3, 2929221643024665037ull},
  };
  for (const Case& c : cases) {
    const DensityCalculator calculator(c.cell, SymOp::ParseAll(c.ops));
    std::unique_ptr<OESystem::OEScalarGrid> map(calculator.Calculate(
        c.mol, c.reference, c.resolution, nullptr, 0.35, 46.0, false, c.shells));
    EXPECT_EQ(value_fingerprint(*map), c.fingerprint) << c.name;
  }
}

// Maps of the peptide 5e5z with the default bulk solvent in cells of 40 Å
// edges and every common shape, down to a flat one, and with a negative
// solvent B-factor, pinned the same way: the checks on cells and on the
// solvent's range must refuse none of them nor change a bit.
TEST(DensityCalculator, SoundCellsWithDefaultSolventArePinned) {
  if (fft_fingerprint() != kPinnedFftFingerprint)
    GTEST_SKIP() << "the FFT library gives other bits on this processor than where the maps were pinned";
  const quorvelan_test::PdbModel peptide =
      quorvelan_test::ReadPdb(std::string(QUORVELAN_DATA_DIR) + "/structures/5e5z.pdb");
  OESystem::OEScalarGrid reference(16, 12, 24, 4.5f, 0.5f, 3.0f, 1.0f);
  for (size_t m = 0; m < reference.GetSize(); ++m) reference.GetValues()[m] = float(std::sin(0.013 * m) + 0.5);
  struct Case {
    const char* name;
    UnitCell cell;
    double b_sol;
    uint64_t fingerprint;
  } cases[] = {
      {"orthogonal", UnitCell(40, 40, 40, 90, 90, 90), 46.0, 15786252556026848711ull},
      {"triclinic", UnitCell(40, 40, 40, 80, 105, 95), 46.0, 4938493379279901585ull},
      {"hexagonal", UnitCell(40, 40, 40, 90, 90, 120), 46.0, 7336388408496376513ull},
      {"rhombohedral", UnitCell(40, 40, 40, 80, 80, 80), 46.0, 5029004691968416259ull},
      {"flat", UnitCell(40, 40, 40, 90, 90, 0.1), 46.0, 18445443856026639229ull},
      {"orthogonal, b_sol -100", UnitCell(40, 40, 40, 90, 90, 90), -100.0, 10980949272689731304ull},
      {"triclinic, b_sol -100", UnitCell(40, 40, 40, 80, 105, 95), -100.0, 7308876033845953420ull},
  };
  for (const Case& c : cases) {
    const DensityCalculator calculator(c.cell, {});
    std::unique_ptr<OESystem::OEScalarGrid> map(
        calculator.Calculate(*peptide.mol, reference, 2.5, nullptr, 0.35, c.b_sol));
    EXPECT_TRUE(std::all_of(map->GetValues(), map->GetValues() + map->GetSize(),
                            [](float v) { return std::isfinite(v); })) << c.name;
    EXPECT_EQ(value_fingerprint(*map), c.fingerprint) << c.name;
  }
}

// Solvent masks of one atom in skewed cells, with exclusion radii from a
// fraction of the cell to beyond the radius that leaves no point uncovered,
// pinned bit for bit where they were computed image by image.
TEST(SolventMask, LargeRadiiInSkewedCellsArePinned) {
  const FftBox box{25, 21, 31};
  const UnitCell triclinic(23.3, 17.9, 31.1, 64, 112, 118), monoclinic(23.3, 17.9, 31.1, 90, 121, 90),
      hexagonal(23.3, 23.3, 31.1, 90, 90, 120), orthogonal(23.3, 17.9, 31.1, 90, 90, 90);
  // Every point excluded.
  constexpr uint64_t kNoSolvent = 9233941248420980899ull;
  struct Case {
    const UnitCell& cell;
    const char* ops;
    double radius;
    uint64_t fingerprint;
  } cases[] = {
      {triclinic, "", 6.0, 14644706833477438467ull},
      {triclinic, "", 11.0, 9397300654439213795ull},
      {triclinic, "", 15.0, 12441435652351513946ull},
      {triclinic, "", 17.0, 14376645203390949050ull},
      {triclinic, "", 21.0, kNoSolvent},
      {triclinic, "", 45.0, kNoSolvent},
      {triclinic, "x,y,z; -x,y+1/2,-z", 11.0, 14003491209856231290ull},
      {monoclinic, "", 13.0, 15852837831671131459ull},
      {monoclinic, "", 16.0, 2954789615279528003ull},
      {monoclinic, "", 17.5, 8077276926679600282ull},
      {monoclinic, "", 30.0, kNoSolvent},
      {hexagonal, "", 14.0, 9185132498147267779ull},
      {hexagonal, "", 17.5, 747150898395716570ull},
      {hexagonal, "", 19.5, 13988246737038568730ull},
      {hexagonal, "", 40.0, kNoSolvent},
      // Radii far beyond any cell, whose spheres hold millions of lattice
      // images.
      {triclinic, "x,y,z; -x,y+1/2,-z", 1e4, kNoSolvent},
      {triclinic, "", INFINITY, kNoSolvent},
      {orthogonal, "", 1e4, kNoSolvent},
  };
  for (const Case& c : cases) {
    OEChem::OEGraphMol mol;
    add_atom(mol, 8, 3.0f, -4.0f, 27.5f)->SetRadius(c.radius - 1.4);
    const std::vector<double> solvent = build_solvent_mask(mol, c.cell, SymOp::ParseAll(c.ops), nullptr, box);
    EXPECT_EQ(quorvelan_test::fingerprint(solvent.data(), solvent.size() * sizeof(double)), c.fingerprint)
        << c.cell.ToString() << " " << c.ops << " r " << c.radius << ": " << count_zeros(solvent) << " excluded";
  }
}

// The final scale against references that do and do not agree in sign with
// the model at its atoms. Lysozyme without solvent on a 1 Å grid around it.
TEST(FinalScale, OnlyAReferenceThatAgreesInSignScalesTheMap) {
  const quorvelan_test::PdbModel pdb =
      quorvelan_test::ReadPdb(std::string(QUORVELAN_DATA_DIR) + "/structures/1aki.pdb");
  const DensityCalculator calculator(
      UnitCell(pdb.cell[0], pdb.cell[1], pdb.cell[2], pdb.cell[3], pdb.cell[4], pdb.cell[5]), {});
  auto reference_of = [](float value) {
    auto grid = std::make_unique<OESystem::OEScalarGrid>(48, 50, 40, 29.5f, 25.5f, 0.5f, 1.0f);
    for (size_t m = 0; m < grid->GetSize(); ++m) grid->GetValues()[m] = value;
    return grid;
  };
  auto calculate = [&](const OESystem::OEScalarGrid& reference) {
    return std::unique_ptr<OESystem::OEScalarGrid>(calculator.Calculate(*pdb.mol, reference, 2.0, nullptr, 0.0));
  };
  // A map of the model itself, shifted and with a smooth ripple: positive
  // correlation with the model, not proportional to it.
  auto real = reference_of(0.0f);
  {
    const auto own = calculate(*reference_of(1.0f));
    for (size_t m = 0; m < real->GetSize(); ++m)
      real->GetValues()[m] = own->GetValues()[m] + 0.2f * float(std::sin(0.05 * m));
  }
  const auto blank = reference_of(0.0f);
  const auto unscaled = calculate(*blank);
  // The blank reference leaves the synthesis as it is: its largest value
  // lies at an atom.
  const float* values = unscaled->GetValues();
  const size_t peak = size_t(std::max_element(values, values + unscaled->GetSize()) - values);
  const GridParams params = get_grid_params(*unscaled);
  const double px = params.x_origin + double(peak % params.x_dim) * params.spacing;
  const double py = params.y_origin + double(peak / params.x_dim % params.y_dim) * params.spacing;
  const double pz = params.z_origin + double(peak / params.x_dim / params.y_dim) * params.spacing;
  double nearest = 1e300;
  for (OESystem::OEIter<OEChem::OEAtomBase> atom = pdb.mol->GetAtoms(); atom; ++atom) {
    float xyz[3];
    pdb.mol->GetCoords(&*atom, xyz);
    nearest = std::min(nearest, std::hypot(xyz[0] - px, xyz[1] - py, xyz[2] - pz));
  }
  EXPECT_LT(nearest, 0.9);  // within a grid cell's half diagonal
  EXPECT_GT(values[peak], 1.0f);

  struct Case {
    const char* name;
    std::unique_ptr<OESystem::OEScalarGrid> reference;
    uint64_t fingerprint;  // 0: the unscaled map
  } cases[] = {
      {"blank", reference_of(0.0f), 0},
      {"all -1", reference_of(-1.0f), 0},
      // As before the rule: scaled to the reference at the atoms.
      {"all +1", reference_of(1.0f), 6231606102311726875ull},
      {"real map", std::move(real), 15721881302692010505ull},
  };
  for (const Case& c : cases) {
    const auto map = calculate(*c.reference);
    if (c.fingerprint == 0) {
      EXPECT_EQ(std::memcmp(map->GetValues(), values, map->GetSize() * sizeof(float)), 0) << c.name;
    } else if (fft_fingerprint() == kPinnedFftFingerprint) {
      EXPECT_EQ(value_fingerprint(*map), c.fingerprint) << c.name;
    }
  }
}
