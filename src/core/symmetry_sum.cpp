// The symmetry test of a reflection list and the sum over operators of the
// structure factors of the atoms alone.
#include "symmetry_sum.h"

#include <algorithm>  // std::max
#include <cmath>      // std::cos, std::fabs, std::isfinite, std::nearbyint, std::sin
#include <cstdlib>    // std::abs, std::llabs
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

size_t box_offset(const ReflectionSymmetry& s, long long h, long long k, long long l) {
  return (size_t(h + s.h_max) * size_t(2 * s.k_max + 1) + size_t(k + s.k_max)) * size_t(2 * s.l_max + 1) +
         size_t(l + s.l_max);
}

// The list position of Rᵀh, or -1 when it is outside the list.
long long position_of_image(const ReflectionSymmetry& s, const ReflectionSymmetry::Op& op,
                            const Reflection& p) {
  const long long q[3] = {
      op.rt[0] * (long long)p.h + op.rt[1] * (long long)p.k + op.rt[2] * (long long)p.l,
      op.rt[3] * (long long)p.h + op.rt[4] * (long long)p.k + op.rt[5] * (long long)p.l,
      op.rt[6] * (long long)p.h + op.rt[7] * (long long)p.k + op.rt[8] * (long long)p.l};
  if (std::abs(q[0]) > s.h_max || std::abs(q[1]) > s.k_max || std::abs(q[2]) > s.l_max) return -1;
  return s.position[box_offset(s, q[0], q[1], q[2])];
}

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
  for (const SymOp& op : ops) {
    ReflectionSymmetry::Op o;
    for (int i = 0; i < 3; ++i) {
      for (int j = 0; j < 3; ++j) {
        const double entry = op.R[size_t(3 * i + j)];
        const double whole = std::nearbyint(entry);
        if (!(std::fabs(entry - whole) <= kIntegerTolerance) || !(std::fabs(whole) <= kMaxEntry))
          return std::nullopt;
        o.rt[size_t(3 * j + i)] = int(whole);
      }
      if (!std::isfinite(op.t[size_t(i)])) return std::nullopt;
      o.t[size_t(i)] = op.t[size_t(i)];
    }
    s.ops.push_back(o);
  }

  const size_t n = reflections.size();
  if (n > size_t(std::numeric_limits<int32_t>::max())) return std::nullopt;
  long long extent[3] = {0, 0, 0};
  for (const Reflection& p : reflections) {
    extent[0] = std::max(extent[0], std::llabs(p.h));
    extent[1] = std::max(extent[1], std::llabs(p.k));
    extent[2] = std::max(extent[2], std::llabs(p.l));
  }
  // Sized in double first: the extents are not bounded by anything else.
  const double box_size = double(2 * extent[0] + 1) * double(2 * extent[1] + 1) * double(2 * extent[2] + 1);
  if (box_size > double(kBoxPerReflection * n + kBoxSlack)) return std::nullopt;
  s.h_max = extent[0];
  s.k_max = extent[1];
  s.l_max = extent[2];
  s.position.assign(size_t(box_size), -1);
  for (size_t r = 0; r < n; ++r) {
    int32_t& slot = s.position[box_offset(s, reflections[r].h, reflections[r].k, reflections[r].l)];
    if (slot < 0) slot = int32_t(r);
  }

  int broken = 0;
#pragma omp parallel for schedule(dynamic, kReflectionsPerChunk) reduction(| : broken)
  for (long long r = 0; r < static_cast<long long>(n); ++r) {
    const Reflection& p = reflections[size_t(r)];
    for (const ReflectionSymmetry::Op& op : s.ops) {
      const long long image = position_of_image(s, op, p);
      if (image < 0 || !(std::fabs(reflections[size_t(image)].stol2 - p.stol2) <= kStol2Tolerance * p.stol2)) {
        broken = 1;
        break;
      }
    }
  }
  if (broken) return std::nullopt;
  return s;
}

StructureFactors sum_over_operators(const ReflectionSymmetry& symmetry,
                                    const std::vector<Reflection>& reflections,
                                    const StructureFactors& atoms_alone) {
  const size_t n = reflections.size();
  const size_t n_ops = symmetry.ops.size();
  // Per operator, the phase tables of its translation along h, k and l.
  std::vector<PhaseTable> tables;
  tables.reserve(3 * n_ops);
  for (const ReflectionSymmetry::Op& op : symmetry.ops) {
    tables.push_back(phase_table(op.t[0], symmetry.h_max));
    tables.push_back(phase_table(op.t[1], symmetry.k_max));
    tables.push_back(phase_table(op.t[2], symmetry.l_max));
  }
  StructureFactors out{std::vector<double>(n), std::vector<double>(n)};
#pragma omp parallel for schedule(dynamic, kReflectionsPerChunk)
  for (long long r = 0; r < static_cast<long long>(n); ++r) {
    const Reflection& p = reflections[size_t(r)];
    const size_t ih = size_t(p.h + symmetry.h_max), ik = size_t(p.k + symmetry.k_max),
                 il = size_t(p.l + symmetry.l_max);
    double re = 0, im = 0;
    for (size_t o = 0; o < n_ops; ++o) {
      const size_t image = size_t(position_of_image(symmetry, symmetry.ops[o], p));
      const PhaseTable& th = tables[3 * o];
      const PhaseTable& tk = tables[3 * o + 1];
      const PhaseTable& tl = tables[3 * o + 2];
      const double hk_re = th.re[ih] * tk.re[ik] - th.im[ih] * tk.im[ik];
      const double hk_im = th.re[ih] * tk.im[ik] + th.im[ih] * tk.re[ik];
      const double ph_re = hk_re * tl.re[il] - hk_im * tl.im[il];
      const double ph_im = hk_re * tl.im[il] + hk_im * tl.re[il];
      const double a_re = atoms_alone.re[image], a_im = atoms_alone.im[image];
      re += ph_re * a_re - ph_im * a_im;
      im += ph_re * a_im + ph_im * a_re;
    }
    out.re[size_t(r)] = re;
    out.im[size_t(r)] = im;
  }
  return out;
}

}  // namespace Quorvelan
