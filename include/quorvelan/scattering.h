// X-ray atomic scattering factors: four-Gaussian Cromer–Mann coefficients,
// their evaluation, and the constant table of 209 elements and ions looked up
// by atomic number and formal charge.
#pragma once

#include <array>    // std::array
#include <cstddef>  // size_t
#include <cstdint>  // uint8_t, int8_t

namespace Quorvelan {

struct CromerMannCoeffs {
  std::array<double, 4> a = {0, 0, 0, 0};  // amplitudes (electrons)
  std::array<double, 4> b = {0, 0, 0, 0};  // widths (Å²)
  double c = 0.0;                          // constant term (electrons)

  // f(stol2) = c + sum a_i·exp(-b_i·stol2), with stol2 = (sin θ/λ)² in Å⁻².
  double Evaluate(double stol2) const;
};

struct ScatteringFactorEntry {
  uint8_t atomic_number = 0;  // 1 to 98
  int8_t formal_charge = 0;   // -1 to +6
  CromerMannCoeffs coeffs;
};

// The table's rows, sorted by atomic number, then charge ascending.
struct ScatteringFactorTable {
  const ScatteringFactorEntry* rows;
  size_t size;

  const ScatteringFactorEntry* begin() const { return rows; }
  const ScatteringFactorEntry* end() const { return rows + size; }
};

// The coefficients of (atomic_number, charge); an ion without a row of its
// own falls back to the neutral element. Null when neither exists. The
// pointer is a view into the constant table.
const CromerMannCoeffs* get_scattering_factors(unsigned int atomic_number, int charge = 0);

// The whole constant table (209 rows).
ScatteringFactorTable get_scattering_factor_table();

}  // namespace Quorvelan
