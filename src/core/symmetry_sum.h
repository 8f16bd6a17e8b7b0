// The structure factors of a crystal from those of its atoms alone. When
// every symmetry operator maps the reflection list onto itself (an integer
// rotation R with Rᵀh again in the list, at the same s², for every h), the
// images of the atoms need not be summed one by one:
//   F(h) = Σ_ops exp(-2πi·h·t) · A(Rᵀh),
// where A is the sum over the atoms without their images. That costs
// reflections × atoms terms for A and reflections × operators for the
// combination instead of reflections × atoms × operators.
#pragma once

#include <array>     // std::array
#include <cstdint>   // int32_t
#include <optional>  // std::optional
#include <vector>    // std::vector

#include "quorvelan/symop.h"    // SymOp
#include "structure_factors.h"  // Reflection, StructureFactors

namespace Quorvelan {

// Operators that permute a reflection list: their translations, and where
// each reflection's image under each operator stands in the list.
struct ReflectionSymmetry {
  std::vector<std::array<double, 3>> translations;  // fractional, in operator order
  long long h_max = 0, k_max = 0, l_max = 0;         // the largest |h|, |k|, |l| listed
  // image[r · n_operators + o]: the list position of R_oᵀ·h_r.
  std::vector<int32_t> image;
};

// The operators as symmetries of the reflection list (with the images of
// every reflection, 4 bytes per reflection and operator), or nothing when
// one of them is not: every rotation entry must be an integer (to within 1e-9),
// every translation finite, and for every reflection h and operator, Rᵀh
// must be in the list with the same stol2 (to within a relative 1e-12), so
// that A(Rᵀh) carries the scattering factors and B-factor terms of h. The
// test reads only the list, so it holds for any cell whose reflections carry
// their true stol2. An empty operator list gives nothing (the atoms are
// their own only image); so does a list whose index box would be more than
// 16 times as long as the list (plus 2^20 entries), far more than a list of
// all reflections within a resolution limit needs.
std::optional<ReflectionSymmetry> find_reflection_symmetry(const std::vector<Reflection>& reflections,
                                                           const std::vector<SymOp>& ops);

// F(h) = Σ_ops exp(-2πi·h·t) · A(Rᵀh) for every reflection of the list that
// `symmetry` was found for, from A over that same list (`atoms_alone`), in
// parallel over reflections; each reflection adds its operators in list
// order in one thread, so the result does not depend on the number of
// threads. F(-h) is the exact conjugate of F(h) whenever A(-q) is that of
// A(q).
StructureFactors sum_over_operators(const ReflectionSymmetry& symmetry,
                                    const std::vector<Reflection>& reflections,
                                    const StructureFactors& atoms_alone);

}  // namespace Quorvelan
