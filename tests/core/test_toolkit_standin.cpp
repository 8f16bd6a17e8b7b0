// The toolkit stand-in behaves as the core relies on: grid geometry, box and
// copy construction, trilinear interpolation, molecules, atoms and radii.
#include <gtest/gtest.h>

#include <cmath>      // NAN
#include <stdexcept>  // std::length_error
#include <vector>     // atom lists

#include "oechem.h"
#include "oesystem.h"

using OESystem::OEScalarGrid;

// Each bound is the midpoint plus or minus half of dimension times spacing, evaluated in float so
// the expectations compare exactly; with a z dimension of 1 the upper z bound is 7 + 0.15.
TEST(StandinGrid, OuterBoundsAreHalfExtentsInSinglePrecision) {
  const OEScalarGrid grid(3, 4, 1, 0.1f, -2.0f, 7.0f, 0.3f);
  EXPECT_EQ(grid.GetXMin(), 0.1f - 3.0f * 0.5f * 0.3f);
  EXPECT_EQ(grid.GetXMax(), 0.1f + 3.0f * 0.5f * 0.3f);
  EXPECT_EQ(grid.GetYMin(), -2.0f - 4.0f * 0.5f * 0.3f);
  EXPECT_EQ(grid.GetZMax(), 7.0f + 0.5f * 0.3f);
  EXPECT_EQ(grid.GetSize(), 12u);
}

TEST(StandinGrid, BoxConstruction) {
  struct Case {
    double lower, upper, spacing;
    unsigned dim;
    float mid;
  } cases[] = {
      {-1.0, 6.0, 1.0, 8, 2.5f},
      {0.0, 0.999, 1.0, 1, 0.4995f},     // extent truncated toward zero
      // Multiplied by 1/spacing the extent is exactly 3 (divided, 2.999...).
      {0.1, 0.7, 0.2, 4, static_cast<float>(0.1 + 0.7) * 0.5f},
      {2.0, 1.5, 1.0, 1, 1.75f},         // -0.5 truncates to 0
  };
  // A box axis gets the extent multiplied by 1/spacing, truncated, plus one point, and its
  // midpoint is the float mean of the bounds: an extent of 7 gives 8 points, 0.999 gives one, 0.6
  // × 5 = 3 gives four, and -0.5 truncates to one point.
  for (const Case& c : cases) {
    const double box[6] = {c.lower, 0.0, 0.0, c.upper, 1.0, 1.0};
    const OEScalarGrid grid(box, c.spacing, "t");
    EXPECT_EQ(grid.GetXDim(), c.dim) << c.lower << " .. " << c.upper;
    EXPECT_EQ(grid.GetXMid(), c.mid) << c.lower << " .. " << c.upper;
    EXPECT_EQ(grid.GetSpacing(), static_cast<float>(c.spacing));
    EXPECT_EQ(grid.GetYDim(), static_cast<unsigned>(1.0 / c.spacing) + 1);
    EXPECT_EQ(grid.GetTitle(), "t");
    for (unsigned i = 0; i < grid.GetSize(); ++i) EXPECT_EQ(grid.GetValues()[i], 0.0f);
  }
}

// A point count of 65536 × 65536 × 2, or a box extent that is NaN, inverted by a full 10 (where
// -0.5 was accepted above) or as large as 1e300, throws length_error instead of building a grid.
TEST(StandinGrid, UnrepresentableSizesAreRefused) {
  EXPECT_THROW(OEScalarGrid(65536, 65536, 2, 0, 0, 0, 1), std::length_error);
  EXPECT_THROW(OEScalarGrid(4294967295u, 4294967295u, 4294967295u, 0, 0, 0, 1),
               std::length_error);
  const double nan_box[6] = {0, 0, 0, NAN, 1, 1};
  EXPECT_THROW(OEScalarGrid(nan_box, 1.0, ""), std::length_error);
  const double inverted[6] = {10, 0, 0, 0, 1, 1};
  EXPECT_THROW(OEScalarGrid(inverted, 1.0, ""), std::length_error);
  const double huge[6] = {0, 0, 0, 1e300, 1, 1};
  EXPECT_THROW(OEScalarGrid(huge, 1.0, ""), std::length_error);
}

// Changing the copy's value leaves the original's at 4, so values are copied, along with title,
// midpoint and spacing.
TEST(StandinGrid, CopyHasItsOwnValues) {
  OEScalarGrid grid(2, 2, 2, 1.0f, 2.0f, 3.0f, 0.5f);
  grid.SetTitle("map");
  grid.SetValue(1, 1, 1, 4.0f);
  OEScalarGrid copy(grid);
  copy.SetValue(1, 1, 1, 5.0f);
  EXPECT_EQ(grid.GetValue(1, 1, 1), 4.0f);
  EXPECT_EQ(copy.GetTitle(), "map");
  EXPECT_EQ(copy.GetZMid(), 3.0f);
  EXPECT_EQ(copy.GetSpacing(), 0.5f);
}

TEST(StandinGrid, TrilinearInterpolationNeedsACompleteCell) {
  // Points at 0, 1, 2 on each axis; value = 1 + x + 2y + 4z at the points.
  OEScalarGrid grid(3, 3, 3, 1.0f, 1.0f, 1.0f, 1.0f);
  for (unsigned z = 0; z < 3; ++z)
    for (unsigned y = 0; y < 3; ++y)
      for (unsigned x = 0; x < 3; ++x) grid.SetValue(x, y, z, 1.0f + x + 2.0f * y + 4.0f * z);
  // The values are linear, so a complete cell interpolates them exactly: (0.5, 0.5, 0.5) gives 1 +
  // 0.5 + 1 + 2 = 4.5. A point needs the grid point above it on every axis, so x = 2.0, the outer
  // half cells, NaN and 1e30 all return the fallback -1.
  struct Case {
    float x, y, z, expected;
  } cases[] = {
      {0.0f, 0.0f, 0.0f, 1.0f},  {0.5f, 0.5f, 0.5f, 4.5f},    {1.999f, 0.0f, 0.0f, 2.999f},
      {2.0f, 0.0f, 0.0f, -1.0f},  // the last point has no cell above it
      {0.0f, 0.0f, 2.2f, -1.0f},  {-0.2f, 0.0f, 0.0f, -1.0f},  // lower half cell
      {NAN, 0.0f, 0.0f, -1.0f},   {1e30f, 0.0f, 0.0f, -1.0f},
  };
  for (const Case& c : cases)
    EXPECT_FLOAT_EQ(OESystem::OEFloatTrilinearInterpolate(grid, c.x, c.y, c.z, -1.0f), c.expected)
        << c.x << ", " << c.y << ", " << c.z;
}

// Deleting detaches the atom and drops its bonds, but indices are never reused: the survivors keep
// 0 and 2, the next new atom gets 3, and an iterator made before the deletion still yields the
// deleted atom.
TEST(StandinMolecule, DeletedAtomsKeepTheirHandlesAndOthersTheirIndices) {
  OEChem::OEGraphMol mol;
  OEChem::OEAtomBase* c = mol.NewAtom(6);
  OEChem::OEAtomBase* o = mol.NewAtom(8);
  OEChem::OEAtomBase* n = mol.NewAtom(7);
  OEChem::OEBondBase* bond = mol.NewBond(c, o);
  const float xyz[3] = {1.0f, 2.0f, 3.0f};
  ASSERT_TRUE(mol.SetCoords(o, xyz));
  OESystem::OEIter<OEChem::OEAtomBase> iter = mol.GetAtoms();  // snapshot taken before
  ASSERT_TRUE(mol.DeleteAtom(o));
  EXPECT_FALSE(mol.DeleteAtom(o));
  EXPECT_EQ(mol.NumAtoms(), 2u);
  EXPECT_EQ(mol.NumBonds(), 0u);
  EXPECT_FALSE(c->GetBonds());
  // The deleted atom and its bond are still readable, but belong nowhere.
  EXPECT_EQ(o->GetIdx(), 1u);
  EXPECT_EQ(o->GetParent(), nullptr);
  EXPECT_EQ(bond->GetNbr(c), o);
  EXPECT_FALSE(mol.SetCoords(o, xyz));
  EXPECT_EQ(mol.NewBond(c, o), nullptr);
  std::vector<unsigned> seen;
  for (; iter; ++iter) seen.push_back(iter->GetIdx());
  EXPECT_EQ(seen, (std::vector<unsigned>{0, 1, 2}));
  seen.clear();
  for (OESystem::OEIter<OEChem::OEAtomBase> a = mol.GetAtoms(); a; ++a) seen.push_back(a->GetIdx());
  EXPECT_EQ(seen, (std::vector<unsigned>{0, 2}));
  EXPECT_EQ(mol.NewAtom(1)->GetIdx(), 3u);
  EXPECT_EQ(n->GetIdx(), 2u);
}

// Reading coordinates that were never set writes zeros and returns false; an atom from another
// molecule is refused on set and get even though its index 0 matches.
TEST(StandinMolecule, CoordinatesDefaultToZeroAndStayWithTheirMolecule) {
  OEChem::OEGraphMol mol, other;
  OEChem::OEAtomBase* a = mol.NewAtom(6);
  OEChem::OEAtomBase* b = other.NewAtom(6);
  const float xyz[3] = {1.5f, -2.0f, 3.25f};
  float out[3] = {9, 9, 9};
  EXPECT_FALSE(mol.GetCoords(a, out));
  EXPECT_EQ(out[0], 0.0f);
  EXPECT_EQ(out[2], 0.0f);
  EXPECT_TRUE(mol.SetCoords(a, xyz));
  EXPECT_FALSE(mol.SetCoords(b, xyz));
  EXPECT_FALSE(mol.GetCoords(b, out));  // b has index 0 too, but is not mol's
  EXPECT_EQ(out[0], 0.0f);
  EXPECT_TRUE(mol.GetCoords(a, out));
  EXPECT_EQ(out[1], -2.0f);
}

// Radii follow atomic number, with 0 for the wildcard; OEIsHeavy excludes atomic numbers 0 and 1,
// and an atom without a residue record reads the defaults checked below.
TEST(StandinMolecule, PredicatesRadiiAndResidueDefaults) {
  OEChem::OEGraphMol mol;
  for (unsigned z : {0u, 1u, 6u, 26u, 82u}) mol.NewAtom(z);
  OEChem::OEAssignRadii(mol);
  std::vector<double> radii;
  std::vector<unsigned> heavy;
  for (OESystem::OEIter<OEChem::OEAtomBase> a = mol.GetAtoms(); a; ++a) radii.push_back(a->GetRadius());
  for (OESystem::OEIter<OEChem::OEAtomBase> a = mol.GetAtoms(OEChem::OEIsHeavy()); a; ++a)
    heavy.push_back(a->GetAtomicNum());
  EXPECT_EQ(radii, (std::vector<double>{0.0, 1.2, 1.7, 2.0, 2.02}));
  EXPECT_EQ(heavy, (std::vector<unsigned>{6, 26, 82}));

  const OEChem::OEResidue& record = OEChem::OEAtomGetResidue(mol.AtomList()[0]);
  EXPECT_EQ(record.GetName(), "UNL");
  EXPECT_EQ(record.GetResidueNumber(), 1);
  EXPECT_EQ(record.GetChainID(), " ");
  EXPECT_EQ(record.GetInsertCode(), ' ');
  EXPECT_EQ(record.GetBFactor(), 20.0f);
  EXPECT_EQ(record.GetOccupancy(), 1.0f);
}
