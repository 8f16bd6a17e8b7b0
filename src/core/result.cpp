// The score result record: move assignment and its text form.
#include "quorvelan/result.h"

#include <sstream>  // std::ostringstream

namespace Quorvelan {

DensityScoreResult& DensityScoreResult::operator=(DensityScoreResult&& other) noexcept {
  if (this == &other) return *this;  // moving the maps onto themselves would empty them
  overall = other.overall;
  by_residue = std::move(other.by_residue);
  by_atom = std::move(other.by_atom);
  other.by_residue.clear();
  other.by_atom.clear();
  return *this;
}

std::string DensityScoreResult::ToString() const {
  std::ostringstream out;
  out.setf(std::ios::fixed, std::ios::floatfield);
  out.precision(3);
  out << "DensityScoreResult(overall=" << overall << ", residues=" << by_residue.size()
      << ", atoms=" << by_atom.size() << ")";
  return out.str();
}

}  // namespace Quorvelan
