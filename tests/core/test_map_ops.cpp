// Map operations: scaling, combination, difference to calculated, and the
// periodic wrap with a padded map.
#include <gtest/gtest.h>

#include <array>   // std::array
#include <cmath>   // std::isnan, std::isfinite, std::sin, std::cos, NAN, INFINITY
#include <memory>  // std::unique_ptr
#include <string>  // std::string
#include <vector>  // std::vector

#include "quorvelan/errors.h"
#include "quorvelan/grid.h"
#include "quorvelan/map_ops.h"
#include "score_fixtures.h"
#include "support/fingerprint.h"  // fingerprint
#include "support/pdb_reader.h"   // ReadPdb

using namespace Quorvelan;
using score_test::add_atom;
using score_test::constant_grid;
using score_test::make_grid;

namespace {

std::unique_ptr<OESystem::OEScalarGrid> owned(OESystem::OEScalarGrid* grid) {
  return std::unique_ptr<OESystem::OEScalarGrid>(grid);
}

void expect_all(const OESystem::OEScalarGrid& grid, float value) {
  for (unsigned int i = 0; i < grid.GetSize(); ++i) ASSERT_EQ(grid.GetValues()[i], value) << i;
}

}  // namespace

TEST(ScaleMap, MultipliesEveryValueAndKeepsNaN) {
  struct Case {
    double factor;
    float in, out;
  } cases[] = {{0.0, 3.5f, 0.0f}, {-1.0, 3.5f, -3.5f}, {0.5, -3.0f, -1.5f}};
  for (const Case& c : cases) {
    auto grid = constant_grid(3, 0.0f, 1.0f, c.in);
    scale_map(*grid, c.factor);
    expect_all(*grid, c.out);
  }
  auto grid = constant_grid(2, 0.0f, 1.0f, NAN);
  scale_map(*grid, 0.0);
  EXPECT_TRUE(std::isnan(grid->GetValues()[0]));
}

TEST(CombineMaps, OperatorsValueByValue) {
  auto a = make_grid(2, 1.0f, 1.0f, [](double x, double, double) { return float(x); });
  auto b = constant_grid(2, 5.0f, 1.0f, 1.0f);  // other centre: not compared
  b->GetValues()[0] = NAN;
  struct Case {
    MapOp op;
    float first, others_at_x1;  // value 0 (a = 0.5, b = NaN), a value with a = 1.5, b = 1
    bool first_nan;
  } cases[] = {{MapOp::ADD, 0, 2.5f, true},
               {MapOp::SUBTRACT, 0, 0.5f, true},
               {MapOp::MIN, 0.5f, 1.0f, false},  // a NaN b leaves a
               {MapOp::MAX, 0.5f, 1.5f, false},
               {static_cast<MapOp>(7), 0.0f, 0.0f, false}};
  for (const Case& c : cases) {
    auto out = owned(combine_maps(*a, *b, c.op));
    EXPECT_EQ(out->GetXMid(), a->GetXMid());
    EXPECT_EQ(c.first_nan, std::isnan(out->GetValue(0, 0, 0))) << static_cast<int>(c.op);
    if (!c.first_nan) {
      EXPECT_EQ(out->GetValue(0, 0, 0), c.first) << static_cast<int>(c.op);
    }
    EXPECT_EQ(out->GetValue(1, 1, 1), c.others_at_x1) << static_cast<int>(c.op);
  }
}

TEST(CombineMaps, RejectsUnequalDimensionsBeforeSpacings) {
  OESystem::OEScalarGrid a(10, 10, 10, 0, 0, 0, 1.0f);
  EXPECT_NO_THROW(owned(combine_maps(a, OESystem::OEScalarGrid(10, 10, 10, 0, 0, 0, 1.0000005f),
                                     MapOp::ADD)));
  try {
    owned(combine_maps(a, OESystem::OEScalarGrid(10, 10, 10, 0, 0, 0, 1.00001f), MapOp::ADD));
    FAIL();
  } catch (const GridError& e) {
    EXPECT_STREQ(e.what(), "Grid spacings must match for combination");
  }
  try {
    owned(combine_maps(a, OESystem::OEScalarGrid(10, 10, 11, 0, 0, 0, 2.0f), MapOp::ADD));
    FAIL();
  } catch (const GridError& e) {
    EXPECT_STREQ(e.what(), "Grid dimensions must match for combination");
  }
}

TEST(DiffToCalc, IsAMinusTwiceB) {
  auto a = constant_grid(3, 0.0f, 1.0f, 3.0f);
  auto out = owned(diff_to_calc(*a, *constant_grid(3, 4.0f, 0.7f, 1.0f)));
  expect_all(*out, 1.0f);
  EXPECT_EQ(out->GetSpacing(), 1.0f);
  try {
    owned(diff_to_calc(*a, *constant_grid(4, 0.0f, 1.0f, 1.0f)));
    FAIL();
  } catch (const GridError& e) {
    EXPECT_STREQ(e.what(), "Grid dimensions must match for diff_to_calc");
  }
}

// A 10-point grid of spacing 1 whose lower outer bound is 0 on each axis.
class WrapAndPad : public ::testing::Test {
 protected:
  std::unique_ptr<OESystem::OEScalarGrid> grid =
      make_grid(10, 5.0f, 1.0f, [](double x, double y, double z) {
        return static_cast<float>(x + 10 * y + 100 * z);
      });
  OEChem::OEGraphMol mol;

  std::array<float, 3> coords(const OEChem::OEAtomBase* atom) {
    std::array<float, 3> xyz;
    mol.GetCoords(atom, xyz.data());
    return xyz;
  }

  // Every atom's coordinates, in molecule order.
  std::vector<std::array<float, 3>> all_coords() {
    std::vector<std::array<float, 3>> out;
    for (const OEChem::OEAtomBase* atom : mol.AtomList()) out.push_back(coords(atom));
    return out;
  }

  void clear() {
    while (mol.NumAtoms() != 0) mol.DeleteAtom(mol.AtomList().back());
  }
};

TEST_F(WrapAndPad, HydrogensOnlyGiveNullAndStayPut) {
  OEChem::OEAtomBase* h = add_atom(mol, 1, 24.6f, 4.5f, 4.5f);
  EXPECT_EQ(wrap_and_pad_grid(*grid, mol, 10, 10, 10), nullptr);
  EXPECT_EQ(coords(h), (std::array<float, 3>{24.6f, 4.5f, 4.5f}));
}

TEST_F(WrapAndPad, ShiftsTheWholeModelByPeriods) {
  OEChem::OEAtomBase* c = add_atom(mol, 6, 24.6f, 4.5f, 4.5f);
  OEChem::OEAtomBase* h = add_atom(mol, 1, 25.6f, 4.0f, 4.0f);
  auto out = owned(wrap_and_pad_grid(*grid, mol, 10, 10, 10, 0.5));
  EXPECT_EQ(out, nullptr);  // after the move, 4.6 +- 0.5 lies within [0, 9]
  EXPECT_EQ(coords(c), (std::array<float, 3>{float(double(24.6f) - 20), 4.5f, 4.5f}));
  EXPECT_EQ(coords(h), (std::array<float, 3>{float(double(25.6f) - 20), 4.0f, 4.0f}));
}

TEST_F(WrapAndPad, CoveredModelGivesNull) {
  add_atom(mol, 6, 4, 4, 4);
  add_atom(mol, 6, 5, 5, 5);
  EXPECT_EQ(wrap_and_pad_grid(*grid, mol, 10, 10, 10, 1.0), nullptr);
}

TEST_F(WrapAndPad, UncoveredModelGetsPeriodicPaddedMap) {
  add_atom(mol, 6, 2, 2, 2);
  add_atom(mol, 6, 3, 3, 3);
  add_atom(mol, 1, 9, 9, 9);  // hydrogens neither move the centroid nor widen the box
  auto out = owned(wrap_and_pad_grid(*grid, mol, 10, 10, 10));
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(out->GetXDim(), 8u);
  EXPECT_EQ(out->GetZDim(), 8u);
  EXPECT_EQ(out->GetXMid(), 2.5f);
  EXPECT_EQ(out->GetSpacing(), 1.0f);
  const GridParams p = get_grid_params(*out);
  for (unsigned int iz = 0; iz < 8; ++iz)
    for (unsigned int iy = 0; iy < 8; ++iy)
      for (unsigned int ix = 0; ix < 8; ++ix)
        ASSERT_EQ(out->GetValue(ix, iy, iz),
                  interpolate_density_periodic(*grid, p.x_origin + ix, p.y_origin + iy,
                                               p.z_origin + iz, 10, 10, 10, 0.0));
  // The input is linear within the grid, so interpolation is exact there:
  // at y = z = 1 the value is x + 110. The grid holds one period, so the
  // cell from its last point (9.5) to the first one again (10.5) has values
  // too, and no slab of the new grid is left at 0.
  EXPECT_EQ(out->GetValue(0, 2, 2), 119.0f);  // x = -1 wraps to 9
  EXPECT_EQ(out->GetValue(1, 2, 2), 115.0f);  // x = 0 wraps to 10: halfway from 119.5 to 110.5
  EXPECT_EQ(out->GetValue(2, 2, 2), 111.0f);
  for (unsigned int i = 0; i < out->GetSize(); ++i) ASSERT_NE(out->GetValues()[i], 0.0f) << i;
}

TEST_F(WrapAndPad, ZeroPeriodLeavesAxisAndFillsZeros) {
  add_atom(mol, 6, 24.6f, 4.5f, 4.5f);
  auto out = owned(wrap_and_pad_grid(*grid, mol, 0, 10, 10));
  ASSERT_NE(out, nullptr);
  float xyz[3];
  mol.GetCoords(mol.AtomList()[0], xyz);
  EXPECT_EQ(xyz[0], 24.6f);
  expect_all(*out, 0.0f);
}

TEST_F(WrapAndPad, InfinitePeriodLeavesItsAxisAndMovesTheOthers) {
  const float far = 24.6f, back = float(double(24.6f) - 20);
  for (int infinite = 0; infinite < 3; ++infinite) {
    clear();
    OEChem::OEAtomBase* c = add_atom(mol, 6, far, far, far);
    double periods[3] = {10, 10, 10};
    periods[infinite] = INFINITY;
    auto out = owned(wrap_and_pad_grid(*grid, mol, periods[0], periods[1], periods[2]));
    std::array<float, 3> expected = {back, back, back};
    expected[infinite] = far;
    EXPECT_EQ(coords(c), expected) << infinite;
    EXPECT_NE(out, nullptr) << infinite;  // the unmoved axis is not covered
  }
}

TEST_F(WrapAndPad, AtomsWithNonFiniteCoordinatesAreLeftOutOfCentroidAndBox) {
  // The result without the odd atom: moved by (-20, -20, -20), a padded box.
  auto build = [this](const float* odd) {
    clear();
    add_atom(mol, 6, 22, 22, 22);
    if (odd) add_atom(mol, 8, odd[0], odd[1], odd[2]);
    add_atom(mol, 6, 23, 23, 23);
    add_atom(mol, 1, 29, 29, 29);
  };
  auto geometry = [](const OESystem::OEScalarGrid& g) {
    return std::array<float, 6>{float(g.GetXDim()), float(g.GetYDim()), float(g.GetZDim()),
                                g.GetXMid(), g.GetYMid(), g.GetZMid()};
  };
  build(nullptr);
  auto expected = owned(wrap_and_pad_grid(*grid, mol, 10, 10, 10));
  ASSERT_NE(expected, nullptr);
  const std::vector<std::array<float, 3>> expected_coords = all_coords();

  const float cases[][3] = {{NAN, 22, 22}, {22, INFINITY, 22}, {22, 22, -INFINITY}};
  for (const float* odd : cases) {
    build(odd);
    auto out = owned(wrap_and_pad_grid(*grid, mol, 10, 10, 10));
    ASSERT_NE(out, nullptr);
    ASSERT_EQ(geometry(*out), geometry(*expected));
    for (unsigned int i = 0; i < out->GetSize(); ++i)
      ASSERT_EQ(out->GetValues()[i], expected->GetValues()[i]) << i;
    const std::vector<OEChem::OEAtomBase*> atoms = mol.AtomList();
    EXPECT_EQ(coords(atoms[0]), expected_coords[0]);
    EXPECT_EQ(coords(atoms[2]), expected_coords[1]);
    EXPECT_EQ(coords(atoms[3]), expected_coords[2]);
    for (int a = 0; a < 3; ++a)  // the odd atom moves with the model; its odd coordinate stays odd
      EXPECT_EQ(std::isfinite(coords(atoms[1])[a]), std::isfinite(odd[a])) << a;
  }

  // No heavy atom with finite coordinates: null, and nothing moves.
  clear();
  OEChem::OEAtomBase* odd = add_atom(mol, 6, NAN, 24.6f, 24.6f);
  OEChem::OEAtomBase* h = add_atom(mol, 1, 24.6f, 24.6f, 24.6f);
  EXPECT_EQ(wrap_and_pad_grid(*grid, mol, 10, 10, 10), nullptr);
  EXPECT_EQ(coords(odd)[1], 24.6f);
  EXPECT_EQ(coords(h), (std::array<float, 3>{24.6f, 24.6f, 24.6f}));
}

TEST_F(WrapAndPad, WhenTheNewGridCannotBeBuiltTheModelStaysPut) {
  // A model two periods away, so a successful call would move it.
  add_atom(mol, 6, 24.6f, 4.5f, 4.5f);
  add_atom(mol, 8, 25.1f, 5.5f, 3.5f);
  add_atom(mol, 1, 25.6f, 4.0f, 4.0f);
  const std::vector<std::array<float, 3>> before = all_coords();
  const double paddings[] = {NAN, INFINITY, 1e6 /* a grid of more than 2^32 points */};
  for (double padding : paddings) {
    EXPECT_ANY_THROW(owned(wrap_and_pad_grid(*grid, mol, 10, 10, 10, padding))) << padding;
    EXPECT_EQ(all_coords(), before) << padding;
  }
}

// Lysozyme two periods away from a map of its cell, and with an axis that is
// not periodic: the moved coordinates and the padded map, pinned bit for bit.
TEST(WrapAndPadLysozyme, MovedModelAndPaddedMapArePinned) {
  struct Case {
    double periods[3];
    double padding;
    uint64_t coordinates, values;
  } cases[] = {{{59.062, 68.451, 30.517}, 3.0, 15970639875901255031ull, 4195827760857316680ull},
               {{59.062, 0.0, 30.517}, 5.5, 10361116314934804177ull, 4213471200642904835ull}};
  for (const Case& c : cases) {
    const quorvelan_test::PdbModel pdb =
        quorvelan_test::ReadPdb(std::string(QUORVELAN_DATA_DIR) + "/structures/1aki.pdb");
    OEChem::OEMolBase& mol = *pdb.mol;
    for (OESystem::OEIter<OEChem::OEAtomBase> atom = mol.GetAtoms(); atom; ++atom) {
      float xyz[3];
      mol.GetCoords(&*atom, xyz);
      const float moved[3] = {xyz[0] + 2 * 59.062f, xyz[1] - 68.451f, xyz[2] + 0.3f};
      mol.SetCoords(&*atom, moved);
    }
    // 40 points of 1.5 Å on each axis around the origin.
    const auto map = make_grid(40, 0.0f, 1.5f, [](double x, double y, double z) {
      return static_cast<float>(std::sin(0.1 * x) + std::cos(0.07 * y * z));
    });
    auto out = owned(wrap_and_pad_grid(*map, mol, c.periods[0], c.periods[1], c.periods[2], c.padding));
    ASSERT_NE(out, nullptr);
    std::vector<float> coordinates;
    for (OESystem::OEIter<OEChem::OEAtomBase> atom = mol.GetAtoms(); atom; ++atom) {
      float xyz[3];
      mol.GetCoords(&*atom, xyz);
      coordinates.insert(coordinates.end(), xyz, xyz + 3);
    }
    EXPECT_EQ(quorvelan_test::fingerprint(coordinates.data(), coordinates.size() * sizeof(float)), c.coordinates);
    EXPECT_EQ(quorvelan_test::fingerprint(out->GetValues(), out->GetSize() * sizeof(float)), c.values)
        << out->GetXDim() << " " << out->GetYDim() << " " << out->GetZDim();
  }
}
