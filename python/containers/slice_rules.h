// Slice rules shared by the vector and fixed-size array classes: how a slice
// request (start, stop, step) is clamped to a container of n elements, which
// positions it selects, and how a selection is read, replaced or removed.
// Plain C++: the Python side only forms the request (arguments.h).
#pragma once

#include <algorithm>  // std::copy
#include <cstdint>    // int64_t, uint64_t
#include <cstdio>     // std::snprintf
#include <stdexcept>  // std::invalid_argument, std::out_of_range
#include <utility>    // std::move
#include <vector>     // std::vector

namespace Quorvelan {
namespace containers {

struct SliceRequest {
  std::int64_t start = 0;
  std::int64_t stop = 0;
  std::int64_t step = 1;
};

// The selection: positions first, first + step, ... strictly before `limit`
// (positive step) or strictly after it (negative step); `count` of them.
// With a negative step, -1 stands for the place before the first element.
struct SliceBounds {
  std::int64_t first = 0;
  std::int64_t limit = 0;
  std::int64_t step = 1;
  std::uint64_t count = 0;

  std::int64_t position(std::uint64_t k) const {  // k < count, so no overflow
    return step > 0 ? first + static_cast<std::int64_t>(k * static_cast<std::uint64_t>(step))
                    : first - static_cast<std::int64_t>(k * step_magnitude());
  }
  std::uint64_t step_magnitude() const {
    return step > 0 ? static_cast<std::uint64_t>(step)
                    : static_cast<std::uint64_t>(-(step + 1)) + 1;  // also for INT64_MIN
  }
};

inline SliceBounds clamp_slice_bounds(const SliceRequest& request, std::int64_t n) {
  SliceBounds b;
  b.step = request.step;
  if (request.step == 0)
    throw std::invalid_argument("slice step cannot be zero");
  if (request.step > 0) {
    b.first = request.start < 0 ? 0 : request.start > n ? n : request.start;
    b.limit = request.stop < 0 ? 0 : request.stop > n ? n : request.stop;
    if (b.limit < b.first)
      b.limit = b.first;
  } else {
    b.first = request.start < -1 ? -1 : request.start >= n ? n - 1 : request.start;
    b.limit = request.stop < -1 ? -1 : request.stop >= n ? n - 1 : request.stop;
    if (b.first < b.limit)
      b.first = b.limit;
  }
  const std::uint64_t span = static_cast<std::uint64_t>(request.step > 0 ? b.limit - b.first
                                                                          : b.first - b.limit);
  b.count = span == 0 ? 0 : (span - 1) / b.step_magnitude() + 1;
  return b;
}

// Index of the element an index argument designates: negative counts from
// the end once; anything outside the elements is out of range.
inline std::size_t resolve_index(std::int64_t index, std::size_t n) {
  const std::int64_t size = static_cast<std::int64_t>(n);
  if (index < 0)
    index += size;
  if (index < 0 || index >= size)
    throw std::out_of_range("index out of range");
  return static_cast<std::size_t>(index);
}

template <class Vector>
Vector read_slice(const Vector& v, const SliceRequest& request) {
  const SliceBounds b = clamp_slice_bounds(request, static_cast<std::int64_t>(v.size()));
  Vector out;
  out.reserve(b.count);
  if (b.step == 1) {
    out.insert(out.end(), v.begin() + b.first, v.begin() + b.limit);
  } else {
    for (std::uint64_t k = 0; k < b.count; ++k)
      out.push_back(v[static_cast<std::size_t>(b.position(k))]);
  }
  return out;
}

// Called once the request has passed its checks, just before the container
// changes (the vector classes detach their element views there).
struct NoNotice {
  void operator()() const {}
};

// `source` must not be `v` itself; callers copy first in that case.
template <class Vector, class Notice = NoNotice>
void assign_slice(Vector& v, const SliceRequest& request, const Vector& source, Notice notice = {}) {
  const SliceBounds b = clamp_slice_bounds(request, static_cast<std::int64_t>(v.size()));
  const std::size_t m = source.size();
  if (b.step == 1) {
    notice();
    const std::size_t first = static_cast<std::size_t>(b.first);
    const std::size_t k = static_cast<std::size_t>(b.limit - b.first);
    if (m >= k) {
      v.reserve(v.size() - k + m);
      std::copy(source.begin(), source.begin() + k, v.begin() + first);
      v.insert(v.begin() + first + k, source.begin() + k, source.end());
    } else {
      v.erase(v.begin() + first, v.begin() + first + k);
      v.insert(v.begin() + first, source.begin(), source.end());
    }
    return;
  }
  if (m != b.count) {
    char text[128];
    std::snprintf(text, sizeof text, "attempt to assign sequence of size %lu to extended slice of size %lu",
                  static_cast<unsigned long>(m), static_cast<unsigned long>(b.count));
    throw std::invalid_argument(text);
  }
  notice();
  for (std::uint64_t k = 0; k < b.count; ++k)
    v[static_cast<std::size_t>(b.position(k))] = source[static_cast<std::size_t>(k)];
}

template <class Vector, class Notice = NoNotice>
void delete_slice(Vector& v, const SliceRequest& request, Notice notice = {}) {
  const SliceBounds b = clamp_slice_bounds(request, static_cast<std::int64_t>(v.size()));
  if (b.count == 0)
    return;
  notice();
  if (b.step == 1) {
    v.erase(v.begin() + b.first, v.begin() + b.limit);
    return;
  }
  // Positions of the selection in ascending order, then one compaction pass.
  const std::int64_t low = b.step > 0 ? b.first : b.position(b.count - 1);
  const std::uint64_t stride = b.step_magnitude();
  std::size_t write = static_cast<std::size_t>(low);
  std::uint64_t removed = 0;
  for (std::size_t read = write; read < v.size(); ++read) {
    const bool selected = removed < b.count &&
                          static_cast<std::uint64_t>(static_cast<std::int64_t>(read) - low) ==
                              removed * stride;
    if (selected)
      ++removed;
    else
      v[write++] = std::move(v[read]);
  }
  v.erase(v.begin() + write, v.end());
}

}  // namespace containers
}  // namespace Quorvelan
