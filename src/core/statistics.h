// Value statistics and the Pearson correlation shared by the fit scores.
#pragma once

#include <vector>  // std::vector

#include "oesystem.h"  // OESystem::OEScalarGrid

namespace Quorvelan {

struct MapStatistics {
  double mean = 0.0;
  double std_dev = 0.0;  // population standard deviation
  double min = 0.0;
  double max = 0.0;
};

// One pass over the values; all fields 0 for no values. A NaN value makes the
// mean NaN and the standard deviation 0, and is skipped by the minimum and
// maximum.
MapStatistics compute_value_statistics(const std::vector<double>& values);

// The statistics of every value of the grid, in flat order.
MapStatistics compute_map_statistics(const OESystem::OEScalarGrid& grid);

// NaN for fewer than two pairs, lists of different lengths, or a list
// without spread.
double pearson_correlation(const std::vector<double>& x, const std::vector<double>& y);

}  // namespace Quorvelan
