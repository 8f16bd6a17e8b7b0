// Crystallographic symmetry operators on fractional coordinates, read from
// and written as coordinate-triplet text such as "-x+1/2,-y,z+1/2".
#pragma once

#include <array>   // std::array
#include <string>  // operator text
#include <vector>  // ParseAll

namespace Quorvelan {

struct SymOp {
  std::array<double, 9> R = {1, 0, 0, 0, 1, 0, 0, 0, 1};  // row-major; row i gives coordinate i
  std::array<double, 3> t = {0, 0, 0};                    // fractional units

  SymOp() = default;
  SymOp(std::array<double, 9> R, std::array<double, 3> t);

  // R·(x, y, z) + t, without wrapping into the cell.
  std::array<double, 3> Apply(double x, double y, double z) const;

  bool operator==(const SymOp& other) const;
  bool operator!=(const SymOp& other) const { return !(*this == other); }

  // One operator of three comma-separated components; throws SymOpError.
  static SymOp Parse(const std::string& text);
  // Operators separated by ";" or line breaks, in text order; blank pieces
  // are skipped.
  static std::vector<SymOp> ParseAll(const std::string& text);

  // Lower-case triplet without blanks; translations as fractions with a
  // denominator from 2 to 12 where one fits.
  std::string ToString() const;
};

}  // namespace Quorvelan
