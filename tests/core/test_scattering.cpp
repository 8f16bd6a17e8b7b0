// The scattering-factor table: lookups with the neutral fallback, evaluation,
// and agreement of the compiled table with data/scattering_factors.csv.
#include <gtest/gtest.h>

#include <cmath>    // std::exp
#include <cstdlib>  // std::strtod
#include <fstream>  // std::ifstream
#include <sstream>  // std::istringstream
#include <string>

#include "quorvelan/scattering.h"

using Quorvelan::CromerMannCoeffs;
using Quorvelan::get_scattering_factor_table;
using Quorvelan::get_scattering_factors;
using Quorvelan::ScatteringFactorEntry;

namespace {

// Maps a coefficient pointer back to its table row by address. A pointer from outside the table,
// including nullptr, gives nullptr.
const ScatteringFactorEntry* row_of(const CromerMannCoeffs* coeffs) {
  for (const ScatteringFactorEntry& row : get_scattering_factor_table())
    if (&row.coeffs == coeffs) return &row;
  return nullptr;
}

}  // namespace

TEST(ScatteringFactors, LookupFallsBackToTheNeutralElement) {
  struct Case {
    unsigned int z;
    int charge;
    int row_z, row_charge;  // row_z 0: no row
  } cases[] = {{8, -1, 8, -1}, {8, -2, 8, 0}, {8, 0, 8, 0},  {26, 3, 26, 3}, {6, 7, 6, 0},
               {1, -1, 1, -1}, {0, 0, 0, 0},  {99, 0, 0, 0}, {99, 2, 0, 0},  {256 + 8, 0, 0, 0},
               {8, 256 - 1, 8, 0}};
  // O2- has no row and falls back to neutral O, as does carbon +7. Atomic numbers 0, 99 and 264
  // find nothing, so 264 is not cut down to 8, while charge 255 on oxygen takes the neutral row.
  for (const Case& c : cases) {
    const ScatteringFactorEntry* row = row_of(get_scattering_factors(c.z, c.charge));
    if (c.row_z == 0) {
      EXPECT_EQ(row, nullptr) << c.z << " " << c.charge;
      continue;
    }
    ASSERT_NE(row, nullptr) << c.z << " " << c.charge;
    EXPECT_EQ(row->atomic_number, c.row_z);
    EXPECT_EQ(row->formal_charge, c.row_charge);
  }
  // The charge defaults to 0, and the very same row pointer comes back.
  EXPECT_EQ(get_scattering_factors(8), get_scattering_factors(8, 0));
}

TEST(ScatteringFactors, EvaluateSumsTheGaussians) {
  const CromerMannCoeffs& carbon = *get_scattering_factors(6);
  // At 0 every exponential is 1, so the result is the four a terms plus c.
  EXPECT_DOUBLE_EQ(carbon.Evaluate(0.0), 2.31 + 1.02 + 1.5886 + 0.865 + 0.2156);
  // At a huge argument the exponentials vanish and only c is left.
  EXPECT_NEAR(carbon.Evaluate(1e4), 0.2156, 1e-12);
  const double s2 = 0.07;
  double expected = carbon.c;
  for (int i = 0; i < 4; ++i) expected += carbon.a[i] * std::exp(-carbon.b[i] * s2);
  // Exact equality requires Evaluate to add in this same order: c first, then terms 0 to 3.
  EXPECT_EQ(carbon.Evaluate(s2), expected);
}

TEST(ScatteringFactors, TableHas209SortedRows) {
  const auto table = get_scattering_factor_table();
  ASSERT_EQ(table.size, 209u);
  EXPECT_EQ(table.rows[0].atomic_number, 1);
  EXPECT_EQ(table.rows[0].formal_charge, -1);
  EXPECT_EQ(table.rows[208].atomic_number, 98);
  EXPECT_EQ(table.rows[208].formal_charge, 0);
  int neutral = 0;
  // Strict ordering by (atomic number, charge) rules out duplicate pairs. With atomic numbers from
  // 1 to 98 and 98 neutral rows, every element has exactly one neutral row for the fallback to
  // find.
  for (size_t i = 0; i < table.size; ++i) {
    neutral += table.rows[i].formal_charge == 0;
    if (i > 0) {
      const ScatteringFactorEntry& p = table.rows[i - 1];
      const ScatteringFactorEntry& q = table.rows[i];
      EXPECT_TRUE(p.atomic_number < q.atomic_number ||
                  (p.atomic_number == q.atomic_number && p.formal_charge < q.formal_charge))
          << i;
    }
  }
  EXPECT_EQ(neutral, 98);
}

// The compiled table is generated from the CSV; this keeps the two in step.
TEST(ScatteringFactors, TableMatchesTheCsvExactly) {
  std::ifstream in(std::string(QUORVELAN_DATA_DIR) + "/scattering_factors.csv");
  ASSERT_TRUE(in);
  std::string line;
  std::getline(in, line);  // header
  const auto table = get_scattering_factor_table();
  size_t i = 0;
  while (std::getline(in, line)) {
    // Blank lines are skipped. Each other line holds 11 fields: atomic number, charge, four a,
    // four b and c.
    if (line.empty()) continue;
    // Stops before indexing past the table if the CSV has more rows.
    ASSERT_LT(i, table.size);
    std::istringstream fields(line);
    std::string field;
    double v[11];
    for (double& x : v) {
      std::getline(fields, field, ',');
      // strtod of the CSV text must give the same double as the compiled value, which is why every
      // comparison is exact.
      x = std::strtod(field.c_str(), nullptr);
    }
    const ScatteringFactorEntry& row = table.rows[i++];
    EXPECT_EQ(row.atomic_number, v[0]) << line;
    EXPECT_EQ(row.formal_charge, v[1]) << line;
    for (int k = 0; k < 4; ++k) {
      EXPECT_EQ(row.coeffs.a[k], v[2 + k]) << line;
      EXPECT_EQ(row.coeffs.b[k], v[6 + k]) << line;
    }
    EXPECT_EQ(row.coeffs.c, v[10]) << line;
  }
  // Together with the check above, the CSV has exactly as many rows as the table.
  EXPECT_EQ(i, table.size);
  // Stored values that differ from the published ones in the last digit.
  EXPECT_EQ(get_scattering_factors(1)->c, 0.0030380001);
  EXPECT_EQ(get_scattering_factors(7)->b[0], 0.0057000001);
  EXPECT_EQ(get_scattering_factors(50, 4)->a[3], 0.019300001);
}
