// Scattering-factor evaluation and lookup in the constant table.
#include "quorvelan/scattering.h"

#include <cmath>  // std::exp

#include "scattering_table.h"  // kScatteringFactorTable

namespace Quorvelan {

// f = c + Σ a[i]·exp(-b[i]·stol2) over the four Gaussians; at stol2 = 0 this is c + a0 + a1 + a2 +
// a3.
double CromerMannCoeffs::Evaluate(double stol2) const {
  double f = c;
  for (int i = 0; i < 4; ++i) f += a[i] * std::exp(-b[i] * stol2);
  return f;
}

namespace {

// Linear scan returning the first row that matches both atomic number and formal charge; null when
// none does.
const CromerMannCoeffs* find_row(unsigned int atomic_number, int charge) {
  for (const ScatteringFactorEntry& row : kScatteringFactorTable)
    if (static_cast<unsigned int>(row.atomic_number) == atomic_number &&
        static_cast<int>(row.formal_charge) == charge)
      return &row.coeffs;
  return nullptr;
}

}  // namespace

// An ion without its own row falls back to the neutral row; null when neither exists.
const CromerMannCoeffs* get_scattering_factors(unsigned int atomic_number, int charge) {
  const CromerMannCoeffs* coeffs = find_row(atomic_number, charge);
  if (coeffs || charge == 0) return coeffs;
  return find_row(atomic_number, 0);
}

// Pointer to the array and its element count.
ScatteringFactorTable get_scattering_factor_table() {
  return {kScatteringFactorTable, sizeof(kScatteringFactorTable) / sizeof(kScatteringFactorTable[0])};
}

}  // namespace Quorvelan
