// The Q-score's reference Gaussian and its scaling to the map.
#include "qscore_reference.h"

#include <cmath>  // std::exp

#include "statistics.h"  // compute_map_statistics

namespace Quorvelan {

ReferenceScale qscore_reference_scale(const OESystem::OEScalarGrid& grid) {
  ReferenceScale scale;
  if (grid.GetSize() == 0) return scale;
  const MapStatistics stats = compute_map_statistics(grid);
  // Written so that a NaN bound stays NaN rather than falling back to the
  // map's extreme.
  double low = stats.mean - stats.std_dev;
  if (stats.min > low) low = stats.min;
  double high = stats.mean + 10.0 * stats.std_dev;
  if (stats.max < high) high = stats.max;
  scale.offset = low;
  scale.amplitude = high - low;
  return scale;
}

double reference_value(double r, double sigma, double amplitude, double offset, bool normalize) {
  if (normalize) return amplitude * std::exp((r / sigma) * -0.5 * (r / sigma)) + offset;
  return std::exp(-(r * r) / ((sigma + sigma) * sigma));
}

}  // namespace Quorvelan
