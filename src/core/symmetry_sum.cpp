// The symmetry test of a reflection list and the sum over operators of the
// structure factors of the atoms alone.
#include "symmetry_sum.h"

#include <algorithm>  // std::max, std::min
#include <cmath>      // std::cos, std::fabs, std::isfinite, std::nearbyint, std::sin
#include <cstdlib>    // std::llabs
#include <limits>     // std::numeric_limits

namespace Quorvelan {

namespace {

constexpr double kTwoPi = 6.283185307179586;
// A rotation entry counts as an integer this close to one (the operators'
// text is read into doubles).
constexpr double kIntegerTolerance = 1e-9;
// Entries beyond this are no symmetry of any reflection list and would
// overflow the index arithmetic.
constexpr double kMaxEntry = 1 << 20;
// h and Rᵀh have the same s² to within this relative difference; stol2 is
// computed in floating point from indices that differ in order and sign.
constexpr double kStol2Tolerance = 1e-12;
// The index box may be this many times as long as the list, plus kBoxSlack.
constexpr size_t kBoxPerReflection = 16;
constexpr size_t kBoxSlack = size_t(1) << 20;
// Reflections per chunk of the parallel loops; dynamic chunks keep all
// threads busy when some of them get less of the processor.
constexpr int kReflectionsPerChunk = 2048;

using Rotation = std::array<long long, 9>;  // Rᵀ, row-major: (Rᵀh)_j = Σ_i R[i][j]·h_i

// Where each index triple within -extent .. extent stands in a list (its
// first position there, or -1) and its stol2, side by side so that one
// memory access finds both. l varies fastest.
struct IndexBox {
  struct Entry {
    double stol2;
    int32_t position;
  };
  long long extent[3] = {0, 0, 0};
  std::vector<Entry> entries;

  // The box offset of Rᵀh, or -1 when that lies outside the box.
  long long offset(const Rotation& rt, const Reflection& p) const {
    long long at = 0;
    for (size_t j = 0; j < 3; ++j) {
      const long long q = rt[3 * j] * p.h + rt[3 * j + 1] * p.k + rt[3 * j + 2] * p.l;
      if (q < -extent[j] || q > extent[j]) return -1;
      at = at * (2 * extent[j] + 1) + (q + extent[j]);
    }
    return at;
  }
};

// exp(-2πi·m·t) for m = -m_max .. m_max at [m + m_max]; the entries for -m
// are the exact conjugates of those for m, so that F(-h) stays conj(F(h)).
struct PhaseTable {
  std::vector<double> re, im;
};

PhaseTable phase_table(double t, long long m_max) {
  PhaseTable table{std::vector<double>(size_t(2 * m_max + 1)), std::vector<double>(size_t(2 * m_max + 1))};
  for (long long m = 0; m <= m_max; ++m) {
    const double phase = -kTwoPi * (double(m) * t);
    const double re = std::cos(phase), im = std::sin(phase);
    table.re[size_t(m_max + m)] = re;
    table.im[size_t(m_max + m)] = im;
    table.re[size_t(m_max - m)] = re;
    table.im[size_t(m_max - m)] = -im;
  }
  return table;
}

}  // namespace

std::optional<ReflectionSymmetry> find_reflection_symmetry(const std::vector<Reflection>& reflections,
                                                           const std::vector<SymOp>& ops) {
  if (ops.empty()) return std::nullopt;
  ReflectionSymmetry s;
  std::vector<Rotation> rotations;
  for (const SymOp& op : ops) {
    Rotation rt;
    for (size_t i = 0; i < 3; ++i) {
      for (size_t j = 0; j < 3; ++j) {
        const double entry = op.R[3 * i + j];
        const double whole = std::nearbyint(entry);
        if (!(std::fabs(entry - whole) <= kIntegerTolerance) || !(std::fabs(whole) <= kMaxEntry))
          return std::nullopt;
        rt[3 * j + i] = static_cast<long long>(whole);
      }
      if (!std::isfinite(op.t[i])) return std::nullopt;
    }
    rotations.push_back(rt);
    s.translations.push_back(op.t);
  }

  const size_t n = reflections.size();
  if (n > size_t(std::numeric_limits<int32_t>::max())) return std::nullopt;
  IndexBox box;
  for (const Reflection& p : reflections) {
    box.extent[0] = std::max(box.extent[0], std::llabs(p.h));
    box.extent[1] = std::max(box.extent[1], std::llabs(p.k));
    box.extent[2] = std::max(box.extent[2], std::llabs(p.l));
  }
  // Sized in double first: nothing else bounds the extents.
  const double box_size =
      double(2 * box.extent[0] + 1) * double(2 * box.extent[1] + 1) * double(2 * box.extent[2] + 1);
  if (box_size > double(kBoxPerReflection * n + kBoxSlack)) return std::nullopt;
  box.entries.assign(size_t(box_size), IndexBox::Entry{0.0, -1});
  const Rotation identity = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  for (size_t r = 0; r < n; ++r) {
    IndexBox::Entry& slot = box.entries[size_t(box.offset(identity, reflections[r]))];
    if (slot.position < 0) slot = {reflections[r].stol2, int32_t(r)};
  }
  s.h_max = box.extent[0];
  s.k_max = box.extent[1];
  s.l_max = box.extent[2];

  const size_t n_ops = rotations.size();
  s.image.resize(n * n_ops);
  int broken = 0;
  // A chunk of consecutive reflections one operator at a time: the images of
  // a run of l lie along one line of the box, which the processor fetches
  // ahead of the reads.
  const long long chunks = static_cast<long long>((n + kReflectionsPerChunk - 1) / kReflectionsPerChunk);
#pragma omp parallel for schedule(dynamic, 1) reduction(| : broken)
  for (long long chunk = 0; chunk < chunks; ++chunk) {
    const size_t begin = size_t(chunk) * kReflectionsPerChunk, end = std::min(n, begin + kReflectionsPerChunk);
    for (size_t o = 0; o < n_ops && !broken; ++o)
      for (size_t r = begin; r < end; ++r) {
        const Reflection& p = reflections[r];
        const long long at = box.offset(rotations[o], p);
        const IndexBox::Entry image = at < 0 ? IndexBox::Entry{0.0, -1} : box.entries[size_t(at)];
        if (image.position < 0 || !(std::fabs(image.stol2 - p.stol2) <= kStol2Tolerance * p.stol2)) {
          broken = 1;
          break;
        }
        s.image[r * n_ops + o] = image.position;
      }
  }
  if (broken) return std::nullopt;
  return s;
}

StructureFactors sum_over_operators(const ReflectionSymmetry& symmetry,
                                    const std::vector<Reflection>& reflections,
                                    const StructureFactors& atoms_alone) {
  const size_t n = reflections.size();
  const size_t n_ops = symmetry.translations.size();
  // Per operator, the phase tables of its translation along h, k and l.
  std::vector<PhaseTable> tables;
  tables.reserve(3 * n_ops);
  for (const std::array<double, 3>& t : symmetry.translations) {
    tables.push_back(phase_table(t[0], symmetry.h_max));
    tables.push_back(phase_table(t[1], symmetry.k_max));
    tables.push_back(phase_table(t[2], symmetry.l_max));
  }
  // A as (re, im) pairs: one memory access per image.
  std::vector<double> a(2 * n);
  for (size_t r = 0; r < n; ++r) {
    a[2 * r] = atoms_alone.re[r];
    a[2 * r + 1] = atoms_alone.im[r];
  }
  StructureFactors out{std::vector<double>(n), std::vector<double>(n)};
#pragma omp parallel for schedule(dynamic, kReflectionsPerChunk)
  for (long long r = 0; r < static_cast<long long>(n); ++r) {
    const Reflection& p = reflections[size_t(r)];
    const size_t ih = size_t(p.h + symmetry.h_max), ik = size_t(p.k + symmetry.k_max),
                 il = size_t(p.l + symmetry.l_max);
    const int32_t* image = symmetry.image.data() + size_t(r) * n_ops;
    double re = 0, im = 0;
    for (size_t o = 0; o < n_ops; ++o) {
      const PhaseTable& th = tables[3 * o];
      const PhaseTable& tk = tables[3 * o + 1];
      const PhaseTable& tl = tables[3 * o + 2];
      const double hk_re = th.re[ih] * tk.re[ik] - th.im[ih] * tk.im[ik];
      const double hk_im = th.re[ih] * tk.im[ik] + th.im[ih] * tk.re[ik];
      const double ph_re = hk_re * tl.re[il] - hk_im * tl.im[il];
      const double ph_im = hk_re * tl.im[il] + hk_im * tl.re[il];
      const double a_re = a[2 * size_t(image[o])], a_im = a[2 * size_t(image[o]) + 1];
      re += ph_re * a_re - ph_im * a_im;
      im += ph_re * a_im + ph_im * a_re;
    }
    out.re[size_t(r)] = re;
    out.im[size_t(r)] = im;
  }
  return out;
}

}  // namespace Quorvelan
