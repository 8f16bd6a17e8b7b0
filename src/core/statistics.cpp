// Value statistics and the Pearson correlation shared by the fit scores.
#include "statistics.h"

#include <cmath>   // std::sqrt
#include <limits>  // std::numeric_limits

namespace Quorvelan {

namespace {

// Accumulates in one pass; the grid form feeds it without copying the values.
class StatisticsAccumulator {
 public:
  // Since min_ starts at the largest double and max_ at its negative, the first value replaces
  // both.
  void Add(double v) {
    if (min_ > v) min_ = v;
    if (max_ < v) max_ = v;
    sum_squares_ += v * v;
    sum_ += v;
    ++count_;
  }

  MapStatistics Result() const {
    MapStatistics stats;
    // With no values every field keeps its default of 0.
    if (count_ == 0) return stats;
    const double n = static_cast<double>(count_);
    stats.mean = sum_ / n;
    // E[v²] - mean² can round slightly below zero for constant data; the clamp then gives std_dev
    // 0. Example: {2, 4} gives mean 3, 10 - 9 = 1, so std_dev 1.
    const double variance = sum_squares_ / n - stats.mean * stats.mean;
    stats.std_dev = variance > 0.0 ? std::sqrt(variance) : 0.0;
    stats.min = min_;
    stats.max = max_;
    return stats;
  }

 private:
  double sum_ = 0.0;
  double sum_squares_ = 0.0;
  double min_ = std::numeric_limits<double>::max();
  double max_ = -std::numeric_limits<double>::max();
  size_t count_ = 0;
};

// An empty list gives 0/0; pearson_correlation calls this only after checking for at least two
// values.
double mean(const std::vector<double>& values) {
  double sum = 0.0;
  for (double v : values) sum += v;
  return sum / static_cast<double>(values.size());
}

}  // namespace

MapStatistics compute_value_statistics(const std::vector<double>& values) {
  StatisticsAccumulator acc;
  for (double v : values) acc.Add(v);
  return acc.Result();
}

MapStatistics compute_map_statistics(const OESystem::OEScalarGrid& grid) {
  StatisticsAccumulator acc;
  const float* values = grid.GetValues();
  const unsigned int size = grid.GetSize();
  for (unsigned int i = 0; i < size; ++i) acc.Add(static_cast<double>(values[i]));
  return acc.Result();
}

// Means first, then centred sums, which avoids the cancellation of a one-pass form. Example: x =
// {1, 2, 3} and y = {2, 4, 6} give sxy 4, sxx 2 and syy 8, so 4 / √16 = 1.
double pearson_correlation(const std::vector<double>& x, const std::vector<double>& y) {
  const size_t n = x.size();
  if (n < 2 || y.size() != n) return std::numeric_limits<double>::quiet_NaN();
  const double mx = mean(x);
  const double my = mean(y);
  double sxy = 0.0, sxx = 0.0, syy = 0.0;
  for (size_t i = 0; i < n; ++i) {
    const double dx = x[i] - mx;
    const double dy = y[i] - my;
    sxy += dx * dy;
    sxx += dx * dx;
    syy += dy * dy;
  }
  // A constant list gives a zero sum and NaN. A NaN input makes the sums NaN, so the test fails
  // and the division yields NaN too.
  if (sxx <= 0.0 || syy <= 0.0) return std::numeric_limits<double>::quiet_NaN();
  return sxy / std::sqrt(sxx * syy);
}

}  // namespace Quorvelan
