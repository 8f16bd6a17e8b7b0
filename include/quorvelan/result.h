// The record every fit score returns: an overall value and per-residue and
// per-atom maps; a value that cannot be computed is a quiet NaN.
#pragma once

#include <map>     // std::map
#include <string>  // ToString

#include "quorvelan/residue.h"  // Residue

namespace Quorvelan {

struct DensityScoreResult {
  double overall = 0.0;
  std::map<Residue, double> by_residue;
  std::map<unsigned int, double> by_atom;  // keyed by the toolkit's atom index

  DensityScoreResult() = default;
  DensityScoreResult(const DensityScoreResult& other) = default;
  DensityScoreResult& operator=(const DensityScoreResult& other) = default;
  // Takes the maps over and leaves the source's maps empty.
  DensityScoreResult& operator=(DensityScoreResult&& other) noexcept;

  // "DensityScoreResult(overall=0.123, residues=2, atoms=15)"
  std::string ToString() const;
};

}  // namespace Quorvelan
