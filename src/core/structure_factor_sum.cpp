// The structure-factor sum over atoms for every reflection.
//
// The sum over atoms is the hot loop of the density synthesis. Instead of an
// exponential, a cosine and a sine per term it uses, per atom and axis, a
// table of exp(-B·h²/(4a²)) · exp(-2πi·h·x) over the index range, so that a
// term is the product of three table entries and f0 (for cells with angles
// other than 90° the B-factor term couples the indices; see CellTerms).
// Reflections that share h and k form a run over consecutive l. A thread takes a chunk of runs and,
// for a cache-sized block of atoms at a time, adds each atom's terms to a
// tile of reflections held in registers before moving to the next atom: every
// reflection is summed in atom order whatever the number of threads, and the
// partial sums carry over from block to block unchanged, so neither the block
// size nor the thread count changes a result. Friedel mates share their
// terms' conjugates exactly, so only one of each pair is summed.
#include "structure_factors.h"

#include <algorithm>  // std::max, std::min
#include <cmath>      // std::cos, std::exp, std::isfinite, std::round, std::sin
#include <cstdlib>    // std::abs
#include <limits>     // std::numeric_limits
#include <memory>     // std::unique_ptr

#if defined(__GNUC__) && defined(__x86_64__)
#include <immintrin.h>  // SSE2 and AVX intrinsics for the sum's inner loop
#define QUORVELAN_AVX_TILE 1
#elif defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>  // SSE2 intrinsics for the sum's inner loop
#endif

#include "cell_geometry.h"  // CellGeometry, cell_geometry

namespace Quorvelan {

namespace {

constexpr double kTwoPi = 6.283185307179586;
// Bytes of the tables of all atoms of one parallel pass; larger models take
// several passes.
constexpr size_t kPassTableBytes = size_t(64) << 20;
// Bytes of the tables of a block of atoms that a thread sums over a chunk of
// runs while they stay in its cache.
constexpr size_t kBlockTableBytes = size_t(256) << 10;
// Runs per chunk of the parallel loop, and at most.
constexpr long long kRunsPerChunk = 16;
constexpr long long kMaxRunsPerChunk = 32;

// Reflections r0 .. r0+count-1 with indices (h, k, l0 + j).
struct Run {
  int h, k, l0;
  size_t r0, count;
};

std::vector<Run> find_runs(const std::vector<Reflection>& refl) {
  std::vector<Run> runs;
  for (size_t r = 0; r < refl.size(); ++r) {
    if (!runs.empty()) {
      Run& last = runs.back();
      const Reflection& p = refl[r - 1];
      if (refl[r].h == p.h && refl[r].k == p.k && refl[r].l == p.l + 1) {
        ++last.count;
        continue;
      }
    }
    runs.push_back({refl[r].h, refl[r].k, refl[r].l, r, 1});
  }
  return runs;
}
// Per-atom tables of one pass, split into real and imaginary arrays; left
// uninitialised, since every entry the sum reads is written by the fill
// (the tile padding of the z rows too).
struct AxisTable {
  std::unique_ptr<double[]> re, im;
  void allocate(size_t n) {
    re.reset(new double[n]);
    im.reset(new double[n]);
  }
};

// Zeroes the tile padding of a z row of 2·l_max + 1 entries.
void clear_padding(double* re, double* im, int l_max, size_t z_stride) {
  std::fill(re + 2 * l_max + 1, re + z_stride, 0.0);
  std::fill(im + 2 * l_max + 1, im + z_stride, 0.0);
}

// Orthogonal cells: exp(-B·m²·w) · exp(-2πi·m·u) for m = -m_max .. m_max,
// w = 1/(4·length²); fill_axis writes atom i of a pass, entry (m, i) at
// (m + m_max)·stride_m + i·stride_atom.
void fill_axis(AxisTable& table, const double* u, const double* B, size_t first, size_t i,
               int m_max, double length, size_t stride_m, size_t stride_atom) {
  const double w = 0.25 / (length * length);
  const double ui = u[first + i];
  const double bi = B[first + i];
  for (int m = 0; m <= m_max; ++m) {
    const double damp = std::exp(-bi * (double(m) * m) * w);
    const double phase = -kTwoPi * (m * ui);
    const double re = damp * std::cos(phase);
    const double im = damp * std::sin(phase);
    const size_t plus = size_t(m_max + m) * stride_m + i * stride_atom;
    const size_t minus = size_t(m_max - m) * stride_m + i * stride_atom;
    table.re[plus] = re;
    table.im[plus] = im;
    // exp(+2πi·m·u) is the exact conjugate, which keeps Friedel mates exact.
    table.re[minus] = re;
    table.im[minus] = -im;
  }
}

// g[d] = exp(-beta·a2·d²) for d = 0 .. d_max: the profile that every row of
// one table shares; the rows differ only in where their minimum lies.
void gaussian_profile(double beta, double a2, int d_max, double* g) {
  for (int d = 0; d <= d_max; ++d) g[d] = std::exp(-beta * a2 * (double(d) * d));
}

// out[m - lo] = exp(-beta·q(m)) for m = lo .. hi, q(m) = a2·m² + 2·b1·m + c0,
// a2 > 0, with `profile` from gaussian_profile(beta, a2, ≥ hi - lo). With mc
// the m nearest the minimum of q (within lo .. hi),
//   q(mc + d) = q(mc) + 2·(a2·mc + b1)·d + a2·d²,
// so a row is exp(-beta·q(mc)) · profile[|d|] · ρ^d, ρ = exp(-2·beta·(a2·mc + b1)):
// two exponentials a row and one multiplication an entry for the powers.
// No value exceeds the first factor, and the powers stay within e^±700 as
// long as beta·a2·(hi - lo) does; beyond that (B-factors of thousands) every
// entry is its own exponential.
void gaussian_row(double beta, double a2, double b1, double c0, int lo, int hi, const double* profile,
                  double* out) {
  auto q = [&](double m) { return (a2 * m + 2.0 * b1) * m + c0; };
  const double centre = -b1 / a2;
  if (!(beta > 0.0 && a2 > 0.0 && beta * a2 * (hi - lo) <= 700.0 && std::isfinite(centre))) {
    for (int m = lo; m <= hi; ++m) out[m - lo] = std::exp(-beta * q(m));
    return;
  }
  const int mc = static_cast<int>(std::min(double(hi), std::max(double(lo), std::round(centre))));
  const double first = std::exp(-beta * q(mc));
  const double rho = std::exp(-2.0 * beta * (a2 * mc + b1)), rho_inverse = 1.0 / rho;
  double power = first;
  for (int m = mc; m <= hi; ++m, power *= rho) out[m - lo] = profile[m - mc] * power;
  power = first * rho_inverse;
  for (int m = mc - 1; m >= lo; --m, power *= rho_inverse) out[m - lo] = profile[mc - m] * power;
}

// exp(-2πi·m·u) for m = -m_max .. m_max, the negative half as exact
// conjugates.
void axis_phases(double u, int m_max, double* re, double* im) {
  for (int m = 0; m <= m_max; ++m) {
    const double phase = -kTwoPi * (m * u);
    re[m_max + m] = re[m_max - m] = std::cos(phase);
    im[m_max + m] = std::sin(phase);
    im[m_max - m] = -im[m_max + m];
  }
}

// Reflections per tile: a tile's sums stay in registers over all atoms of a
// block. Tables and f0 rows are padded by a tile so a tile may read past the
// end of a run.
constexpr size_t kTile = 8;

// The inputs of one tile: per atom i of the block, the x·y product, the z
// table from the tile's first l on, the f0 row of its type from the tile's
// first reflection on, and, for cells whose k and l terms couple, a real
// factor per reflection of the tile (`scale`, a row per atom).
struct TileInputs {
  const double* xy_re;
  const double* xy_im;
  const double* z_re;
  const double* z_im;
  size_t z_stride;
  const double* f0;
  size_t f0_stride;
  const int* type;
  size_t count;
  const double* scale;
  size_t scale_stride;
};

// acc[j] += (f0[j]·scale[j]) · (xy · z[j]) for every atom in order (without
// scale when kScaled is false). Every path performs the same IEEE operations
// on each element in the same order (no fused multiply-add), so all give the
// same bits.
template <bool kScaled>
void add_tile_portable(const TileInputs& in, double* acc_re, double* acc_im) {
#if defined(__SSE2__) || defined(_M_X64)
  __m128d sum_re[kTile / 2], sum_im[kTile / 2];
  for (size_t q = 0; q < kTile / 2; ++q) {
    sum_re[q] = _mm_loadu_pd(acc_re + 2 * q);
    sum_im[q] = _mm_loadu_pd(acc_im + 2 * q);
  }
  for (size_t i = 0; i < in.count; ++i) {
    const __m128d ar = _mm_set1_pd(in.xy_re[i]), ai = _mm_set1_pd(in.xy_im[i]);
    const double* zr = in.z_re + i * in.z_stride;
    const double* zi = in.z_im + i * in.z_stride;
    const double* e = kScaled ? in.scale + i * in.scale_stride : nullptr;
    const double* f = in.f0 + size_t(in.type[i]) * in.f0_stride;
    for (size_t q = 0; q < kTile / 2; ++q) {
      const __m128d vzr = _mm_loadu_pd(zr + 2 * q), vzi = _mm_loadu_pd(zi + 2 * q);
      __m128d vf = _mm_loadu_pd(f + 2 * q);
      if (kScaled) vf = _mm_mul_pd(vf, _mm_loadu_pd(e + 2 * q));
      const __m128d tr = _mm_sub_pd(_mm_mul_pd(ar, vzr), _mm_mul_pd(ai, vzi));
      const __m128d ti = _mm_add_pd(_mm_mul_pd(ar, vzi), _mm_mul_pd(ai, vzr));
      sum_re[q] = _mm_add_pd(sum_re[q], _mm_mul_pd(vf, tr));
      sum_im[q] = _mm_add_pd(sum_im[q], _mm_mul_pd(vf, ti));
    }
  }
  for (size_t q = 0; q < kTile / 2; ++q) {
    _mm_storeu_pd(acc_re + 2 * q, sum_re[q]);
    _mm_storeu_pd(acc_im + 2 * q, sum_im[q]);
  }
#else
  for (size_t i = 0; i < in.count; ++i) {
    const double ar = in.xy_re[i], ai = in.xy_im[i];
    const double* zr = in.z_re + i * in.z_stride;
    const double* zi = in.z_im + i * in.z_stride;
    const double* e = kScaled ? in.scale + i * in.scale_stride : nullptr;
    const double* f = in.f0 + size_t(in.type[i]) * in.f0_stride;
    for (size_t j = 0; j < kTile; ++j) {
      const double fe = kScaled ? f[j] * e[j] : f[j];
      const double tr = ar * zr[j] - ai * zi[j];
      const double ti = ar * zi[j] + ai * zr[j];
      acc_re[j] += fe * tr;
      acc_im[j] += fe * ti;
    }
  }
#endif
}

#ifdef QUORVELAN_AVX_TILE
// The same with four lanes, for processors that have AVX2.
template <bool kScaled>
__attribute__((target("avx2"))) void add_tile_avx2(const TileInputs& in, double* acc_re,
                                                    double* acc_im) {
  __m256d sum_re[kTile / 4], sum_im[kTile / 4];
  for (size_t q = 0; q < kTile / 4; ++q) {
    sum_re[q] = _mm256_loadu_pd(acc_re + 4 * q);
    sum_im[q] = _mm256_loadu_pd(acc_im + 4 * q);
  }
  for (size_t i = 0; i < in.count; ++i) {
    const __m256d ar = _mm256_set1_pd(in.xy_re[i]), ai = _mm256_set1_pd(in.xy_im[i]);
    const double* zr = in.z_re + i * in.z_stride;
    const double* zi = in.z_im + i * in.z_stride;
    const double* e = kScaled ? in.scale + i * in.scale_stride : nullptr;
    const double* f = in.f0 + size_t(in.type[i]) * in.f0_stride;
    for (size_t q = 0; q < kTile / 4; ++q) {
      const __m256d vzr = _mm256_loadu_pd(zr + 4 * q), vzi = _mm256_loadu_pd(zi + 4 * q);
      __m256d vf = _mm256_loadu_pd(f + 4 * q);
      if (kScaled) vf = _mm256_mul_pd(vf, _mm256_loadu_pd(e + 4 * q));
      const __m256d tr = _mm256_sub_pd(_mm256_mul_pd(ar, vzr), _mm256_mul_pd(ai, vzi));
      const __m256d ti = _mm256_add_pd(_mm256_mul_pd(ar, vzi), _mm256_mul_pd(ai, vzr));
      sum_re[q] = _mm256_add_pd(sum_re[q], _mm256_mul_pd(vf, tr));
      sum_im[q] = _mm256_add_pd(sum_im[q], _mm256_mul_pd(vf, ti));
    }
  }
  for (size_t q = 0; q < kTile / 4; ++q) {
    _mm256_storeu_pd(acc_re + 4 * q, sum_re[q]);
    _mm256_storeu_pd(acc_im + 4 * q, sum_im[q]);
  }
}
#endif

using AddTile = void (*)(const TileInputs&, double*, double*);

AddTile select_add_tile(SumKernel kernel, bool scaled) {
#ifdef QUORVELAN_AVX_TILE
  if (kernel == SumKernel::kFastest && __builtin_cpu_supports("avx2"))
    return scaled ? add_tile_avx2<true> : add_tile_avx2<false>;
#endif
  (void)kernel;
  return scaled ? add_tile_portable<true> : add_tile_portable<false>;
}

// How the B-factor term exp(-β·s²), β = B/4, splits for a cell that is not
// orthogonal. With s² = u² + v² + w², u = M00·h, v = M01·h + M11·k and
// w = M02·h + M12·k + M22·l (M the cell's Cartesian-to-fractional matrix):
// - the x table holds exp(-β·u²);
// - the z table holds exp(-β·(M02·h + M22·l)²), a row per h when M02 ≠ 0
//   (β ≠ 90° or γ and α both ≠ 90°);
// - the y factor is exp(-β·(v² + M12²·k² + 2·M02·M12·h·k)): a table over k
//   when it does not depend on h (M01 = M12 = 0), otherwise computed for the
//   runs of a chunk from a Gaussian profile per atom (gaussian_row), since it
//   has as many values as there are runs;
// - when M12 ≠ 0 (cos α ≠ cos β·cos γ) the rest, ν^l with ν = λ^k and
//   λ = exp(-2β·M12·M22), is a geometric sequence along a run: ν^l0 on the
//   x·y product, a tile of powers of ν on f0, and ν^8 on the x·y product
//   from one tile to the next.
// Each table times its axis's phase. The x and z tables are at most 1, and
// so is the y factor without M12. With it, the y factor and the powers of λ
// can exceed 1, so atoms whose B-factor would take them beyond e^±250 are
// summed directly instead (kMaxCouplingExponent).
struct CellTerms {
  bool orthogonal = true;
  bool y_per_h = false, z_per_h = false, coupled_kl = false;
  double ax2 = 0, m02 = 0, m22 = 0;
  // y factor exp(-β·(ay2·k² + 2·khk·h·k + cy2·h²))
  double ay2 = 0, khk = 0, cy2 = 0;
  double kl = 0;  // ln λ / β
};

CellTerms cell_terms(const CellGeometry& g) {
  CellTerms t;
  t.orthogonal = g.orthogonal;
  const std::array<double, 9>& m = g.to_fractional;
  const double m00 = m[0], m01 = m[1], m11 = m[4], m12 = m[5];
  t.m02 = m[2];
  t.m22 = m[8];
  t.ax2 = m00 * m00;
  t.ay2 = m11 * m11 + m12 * m12;
  t.khk = m01 * m11 + t.m02 * m12;
  t.cy2 = m01 * m01;
  t.kl = -2.0 * m12 * t.m22;
  if (!t.orthogonal) {
    t.coupled_kl = m12 != 0.0;
    t.y_per_h = m01 != 0.0 || t.coupled_kl;
    t.z_per_h = t.m02 != 0.0;
  }
  return t;
}

// Largest |exponent| of a factor that may exceed 1 in a coupled cell's sum:
// products of up to four such factors stay within the range of doubles, and
// every term that matters keeps full precision.
constexpr double kMaxCouplingExponent = 250.0;

// The tables of the atoms of one pass: x and y index-major (one index's atoms
// contiguous), z per h row atom-major (one atom's l range contiguous, padded
// by a tile). Orthogonal cells: exp(-B·m²/(4·length²)) times the phase
// on each axis, as fill_axis writes them. Other cells (fill_general): the x
// and z tables as above; the y table unless the y factor depends on h, and
// then per atom the y phases (in y, atom-major) and the y profile; β and λ
// per atom.
struct PassTables {
  CellTerms cell;
  size_t first = 0, count = 0;  // the pass's atoms among all
  int h_max = 0, k_max = 0, l_max = 0;
  int h_lo = 0, h_hi = 0;  // the h of the runs summed
  size_t nk = 0, z_stride = 0, z_rows = 1;
  AxisTable x, y, z;
  std::vector<double> y_profile, beta, lambda;

  size_t z_row(int h) const { return cell.z_per_h ? size_t(h - h_lo) : 0; }
  // Bytes of the tables of one atom.
  size_t atom_bytes() const {
    return 16 * (size_t(2 * h_max + 1) + nk + z_rows * z_stride) + (cell.y_per_h ? 8 * nk : 0) + 16;
  }
};

// Atoms whose tables fill_general computes together, so that the
// index-major tables are written a cache line at a time.
constexpr size_t kFillGroup = 8;

// Scratch of fill_general: the phases and Gaussian profiles of the group's
// atoms, and their x and y rows before they are written index-major.
struct FillScratch {
  size_t nh, nk, nl;
  std::vector<double> px_re, px_im, py_re, py_im, pz_re, pz_im, gx, gy, gz, row, staged_re, staged_im;
  explicit FillScratch(const PassTables& t)
      : nh(2 * size_t(t.h_max) + 1), nk(t.nk), nl(2 * size_t(t.l_max) + 1), px_re(nh), px_im(nh),
        py_re(nk), py_im(nk), pz_re(kFillGroup * nl), pz_im(kFillGroup * nl), gx(t.h_max + 1), gy(nk),
        gz(kFillGroup * nl), row(std::max({nh, nk, nl})),
        staged_re(kFillGroup * (nh + nk)), staged_im(kFillGroup * (nh + nk)) {}
};

// Fills the tables of atoms [i0, i1) of the pass, at most kFillGroup of
// them, for a cell that is not orthogonal.
void fill_general(PassTables& t, const ExpandedAtoms& atoms, size_t i0, size_t i1, FillScratch& s) {
  const CellTerms& c = t.cell;
  const size_t width = s.nh + s.nk;  // staged: x row, then y row
  for (size_t i = i0; i < i1; ++i) {
    const size_t atom = t.first + i;
    const double beta = 0.25 * atoms.B[atom];
    double* staged_re = &s.staged_re[(i - i0) * width];
    double* staged_im = &s.staged_im[(i - i0) * width];
    t.beta[i] = beta;
    t.lambda[i] = std::exp(c.kl * beta);

    axis_phases(atoms.x[atom], t.h_max, s.px_re.data(), s.px_im.data());
    gaussian_profile(beta, c.ax2, t.h_max, s.gx.data());
    gaussian_row(beta, c.ax2, 0.0, 0.0, -t.h_max, t.h_max, s.gx.data(), s.row.data());
    for (size_t m = 0; m < s.nh; ++m) {
      staged_re[m] = s.row[m] * s.px_re[m];
      staged_im[m] = s.row[m] * s.px_im[m];
    }

    if (c.y_per_h) {
      axis_phases(atoms.y[atom], t.k_max, &t.y.re[i * t.nk], &t.y.im[i * t.nk]);
      gaussian_profile(beta, c.ay2, 2 * t.k_max, &t.y_profile[i * t.nk]);
    } else {
      axis_phases(atoms.y[atom], t.k_max, s.py_re.data(), s.py_im.data());
      gaussian_profile(beta, c.ay2, t.k_max, s.gy.data());
      gaussian_row(beta, c.ay2, 0.0, 0.0, -t.k_max, t.k_max, s.gy.data(), s.row.data());
      for (size_t m = 0; m < s.nk; ++m) {
        staged_re[s.nh + m] = s.row[m] * s.py_re[m];
        staged_im[s.nh + m] = s.row[m] * s.py_im[m];
      }
    }

    axis_phases(atoms.z[atom], t.l_max, &s.pz_re[(i - i0) * s.nl], &s.pz_im[(i - i0) * s.nl]);
    gaussian_profile(beta, c.m22 * c.m22, 2 * t.l_max, &s.gz[(i - i0) * s.nl]);
  }
  // The z rows of one h lie together, so the group writes them row by row.
  for (size_t r = 0; r < t.z_rows; ++r) {
    const double h = c.z_per_h ? double(t.h_lo + int(r)) : 0.0;
    for (size_t i = i0; i < i1; ++i) {
      const size_t a = i - i0;
      gaussian_row(t.beta[i], c.m22 * c.m22, c.m02 * c.m22 * h, (c.m02 * h) * (c.m02 * h), -t.l_max, t.l_max,
                   &s.gz[a * s.nl], s.row.data());
      double* z_re = &t.z.re[(r * t.count + i) * t.z_stride];
      double* z_im = &t.z.im[(r * t.count + i) * t.z_stride];
      for (size_t m = 0; m < s.nl; ++m) {
        z_re[m] = s.row[m] * s.pz_re[a * s.nl + m];
        z_im[m] = s.row[m] * s.pz_im[a * s.nl + m];
      }
      clear_padding(z_re, z_im, t.l_max, t.z_stride);
    }
  }
  // Index-major tables, a group's entries of one index together.
  auto write = [&](AxisTable& table, size_t offset, size_t entries) {
    for (size_t m = 0; m < entries; ++m)
      for (size_t i = i0; i < i1; ++i) {
        table.re[m * t.count + i] = s.staged_re[(i - i0) * width + offset + m];
        table.im[m * t.count + i] = s.staged_im[(i - i0) * width + offset + m];
      }
  };
  write(t.x, 0, s.nh);
  if (!c.y_per_h) write(t.y, s.nh, s.nk);
}

// Largest |exponent| per unit of β among the factors of a coupled cell's sum
// that may exceed 1 (see CellTerms).
double coupling_exponent_per_beta(const PassTables& t) {
  const CellTerms& c = t.cell;
  if (!c.coupled_kl) return 0.0;
  const double h = std::max(std::abs(t.h_lo), std::abs(t.h_hi));
  const double y_excess = h * h * std::max(0.0, c.khk * c.khk / c.ay2 - c.cy2);
  const double kl = std::abs(c.kl) * t.k_max * t.l_max;
  return std::max(y_excess, kl);
}

// Per-thread scratch of the sum for a block of atoms: the x·y products, ν
// and 1/ν of every run of a chunk ([q·block + i], q the run within the
// chunk), one atom's y factors over a segment of runs, and for one run ν^l0
// and a tile of powers of ν per atom.
struct BlockScratch {
  size_t block;
  std::vector<double> xy_re, xy_im, nu, nu_inverse, y_row, start, power_base, tile_powers;
  explicit BlockScratch(size_t block)
      : block(block), xy_re(block * kMaxRunsPerChunk), xy_im(block * kMaxRunsPerChunk),
        nu(block * kMaxRunsPerChunk), nu_inverse(block * kMaxRunsPerChunk), y_row(kMaxRunsPerChunk), start(block),
        power_base(block), tile_powers(block * (kTile + 1)) {}
};

// The x·y products of the orthogonal tables for one run (q within the chunk)
// and atoms [begin, end).
void table_xy(const PassTables& t, const Run& run, size_t q, size_t begin, size_t end, BlockScratch& s) {
  const size_t row_x = size_t(run.h + t.h_max) * t.count;
  const size_t row_y = size_t(run.k + t.k_max) * t.count;
  for (size_t i = begin; i < end; ++i) {
    const double xr = t.x.re[row_x + i], xi = t.x.im[row_x + i];
    const double yr = t.y.re[row_y + i], yi = t.y.im[row_y + i];
    s.xy_re[q * s.block + i - begin] = xr * yr - xi * yi;
    s.xy_im[q * s.block + i - begin] = xr * yi + xi * yr;
  }
}

// The x·y products of a cell whose y factor depends on h, for runs
// q0 .. q0 + n - 1 of the chunk, which share h and have consecutive k, and
// atoms [begin, end).
void segment_xy(const PassTables& t, const Run* runs, size_t q0, size_t n, size_t begin, size_t end,
                BlockScratch& s) {
  const CellTerms& c = t.cell;
  const int h = runs[0].h, k0 = runs[0].k;
  const size_t row_x = size_t(h + t.h_max) * t.count;
  for (size_t i = begin; i < end; ++i) {
    gaussian_row(t.beta[i], c.ay2, c.khk * h, c.cy2 * (double(h) * h), k0, k0 + int(n) - 1,
                 &t.y_profile[i * t.nk], s.y_row.data());
    const double xr = t.x.re[row_x + i], xi = t.x.im[row_x + i];
    // ν = λ^k and 1/ν, from a fresh exponential at the segment's first k.
    const double lambda = t.lambda[i], lambda_inverse = c.coupled_kl ? 1.0 / lambda : 1.0;
    double nu = c.coupled_kl ? std::exp(c.kl * t.beta[i] * k0) : 1.0, nu_inverse = 1.0 / nu;
    for (size_t q = 0; q < n; ++q) {
      const size_t k = size_t(k0 + int(q) + t.k_max);
      const double yr = s.y_row[q] * t.y.re[i * t.nk + k], yi = s.y_row[q] * t.y.im[i * t.nk + k];
      const size_t at = (q0 + q) * s.block + i - begin;
      s.xy_re[at] = xr * yr - xi * yi;
      s.xy_im[at] = xr * yi + xi * yr;
      s.nu[at] = nu;
      s.nu_inverse[at] = nu_inverse;
      nu *= lambda;
      nu_inverse *= lambda_inverse;
    }
  }
}

// Adds the terms of atoms [begin, end) of the pass to the reflections of one
// run (q within the chunk), a tile of reflections at a time, from the run's
// x·y products in `s`.
void sum_run(AddTile add_tile, const Run& run, size_t q, const PassTables& t, size_t begin, size_t end,
             const int* type, const double* f0, size_t f0_stride, BlockScratch& s, double* out_re,
             double* out_im) {
  double* xy_re = s.xy_re.data() + q * s.block;
  double* xy_im = s.xy_im.data() + q * s.block;
  const bool coupled = t.cell.coupled_kl;
  const size_t n = end - begin;
  // ν^0 .. ν^kTile per atom: a tile's factors, then the step to the next.
  double* powers = s.tile_powers.data();
  constexpr size_t kPowers = kTile + 1;
  if (coupled) {
    const double* nu = s.nu.data() + q * s.block;
    for (size_t i = 0; i < n; ++i) powers[i * kPowers] = 1.0;
    for (size_t j = 1; j < kPowers; ++j)
      for (size_t i = 0; i < n; ++i) powers[i * kPowers + j] = powers[i * kPowers + j - 1] * nu[i];
    // ν^l0 on the x·y products, by squaring for all atoms at once.
    double* start = s.start.data();
    double* base = s.power_base.data();
    const double* root = run.l0 < 0 ? s.nu_inverse.data() + q * s.block : nu;
    for (size_t i = 0; i < n; ++i) {
      start[i] = 1.0;
      base[i] = root[i];
    }
    for (unsigned int e = unsigned(std::abs(run.l0)); e > 0; e >>= 1) {
      if (e & 1)
        for (size_t i = 0; i < n; ++i) start[i] *= base[i];
      for (size_t i = 0; i < n; ++i) base[i] *= base[i];
    }
    for (size_t i = 0; i < n; ++i) {
      xy_re[i] *= start[i];
      xy_im[i] *= start[i];
    }
  }
  TileInputs in{xy_re, xy_im, nullptr, nullptr, t.z_stride, nullptr, f0_stride,
                type + t.first + begin, n, coupled ? powers : nullptr, kPowers};
  const size_t z_row = (t.z_row(run.h) * t.count + begin) * t.z_stride;
  for (size_t j0 = 0; j0 < run.count; j0 += kTile) {
    const size_t used = std::min(kTile, run.count - j0);
    double acc_re[kTile] = {}, acc_im[kTile] = {};
    std::copy_n(out_re + run.r0 + j0, used, acc_re);
    std::copy_n(out_im + run.r0 + j0, used, acc_im);
    const size_t l_offset = size_t(run.l0 + t.l_max) + j0;
    in.z_re = t.z.re.get() + z_row + l_offset;
    in.z_im = t.z.im.get() + z_row + l_offset;
    in.f0 = f0 + run.r0 + j0;
    add_tile(in, acc_re, acc_im);
    std::copy_n(acc_re, used, out_re + run.r0 + j0);
    std::copy_n(acc_im, used, out_im + run.r0 + j0);
    if (coupled && j0 + kTile < run.count)
      for (size_t i = 0; i < n; ++i) {
        xy_re[i] *= powers[i * kPowers + kTile];
        xy_im[i] *= powers[i * kPowers + kTile];
      }
  }
}

// The atoms listed in `which`, in that order.
ExpandedAtoms subset(const ExpandedAtoms& atoms, const std::vector<size_t>& which) {
  ExpandedAtoms out;
  for (size_t i : which) {
    out.x.push_back(atoms.x[i]);
    out.y.push_back(atoms.y[i]);
    out.z.push_back(atoms.z[i]);
    out.B.push_back(atoms.B[i]);
    out.type.push_back(atoms.type[i]);
  }
  return out;
}

// Adds the terms of `atoms` to reflections [r_begin, n) by the formula
// itself: an exponential, a cosine and a sine per term, atoms in order.
void add_direct_terms(const std::vector<Reflection>& refl, const std::vector<double>& f0,
                      const ExpandedAtoms& atoms, size_t r_begin, StructureFactors& out) {
  const size_t n = refl.size();
#pragma omp parallel for schedule(dynamic, 64)
  for (long long r = static_cast<long long>(r_begin); r < static_cast<long long>(n); ++r) {
    const Reflection& p = refl[size_t(r)];
    double re = out.re[size_t(r)], im = out.im[size_t(r)];
    for (size_t i = 0; i < atoms.size(); ++i) {
      const double tf = std::exp(-atoms.B[i] * p.stol2) * f0[size_t(atoms.type[i]) * n + size_t(r)];
      const double phi = (p.k * atoms.y[i] + p.h * atoms.x[i] + p.l * atoms.z[i]) * -kTwoPi;
      re += std::cos(phi) * tf;
      im += std::sin(phi) * tf;
    }
    out.re[size_t(r)] = re;
    out.im[size_t(r)] = im;
  }
}

}  // namespace

StructureFactors compute_structure_factors(const std::vector<Reflection>& reflections,
                                           const std::vector<double>& f0, const ExpandedAtoms& all_atoms,
                                           const UnitCell& cell, SumKernel kernel) {
  const size_t n = reflections.size();
  StructureFactors out{std::vector<double>(n, 0.0), std::vector<double>(n, 0.0)};
  if (n == 0 || all_atoms.size() == 0) return out;

  const std::vector<Run> runs = find_runs(reflections);
  // With Friedel symmetry only the runs of the second half are summed; mates
  // form mirrored runs, so the second half begins with a run.
  size_t first_run = 0;
  if (friedel_symmetric(reflections))
    while (first_run < runs.size() && runs[first_run].r0 < n / 2) ++first_run;
  const bool friedel = first_run < runs.size() && runs[first_run].r0 == n / 2;
  if (!friedel) first_run = 0;
  PassTables t;
  t.cell = cell_terms(cell_geometry(cell));
  t.h_lo = t.h_hi = runs[first_run].h;
  for (size_t q = first_run; q < runs.size(); ++q) {
    t.h_max = std::max(t.h_max, std::abs(runs[q].h));
    t.k_max = std::max(t.k_max, std::abs(runs[q].k));
    t.l_max = std::max({t.l_max, std::abs(runs[q].l0), std::abs(runs[q].l0 + int(runs[q].count) - 1)});
    t.h_lo = std::min(t.h_lo, runs[q].h);
    t.h_hi = std::max(t.h_hi, runs[q].h);
  }
  if (t.cell.z_per_h) t.z_rows = size_t(t.h_hi - t.h_lo + 1);
  const size_t nh = size_t(2 * t.h_max + 1);
  t.nk = size_t(2 * t.k_max + 1);
  t.z_stride = size_t(2 * t.l_max + 1) + kTile;

  // Atoms whose coupling factors would leave the range of doubles are summed
  // term by term after the others. An atom with B = +∞ has terms of exactly
  // 0 (s² > 0 at every reflection) and is left out: its tables would hold
  // ∞·0 at index 0.
  const double coupling = coupling_exponent_per_beta(t);
  std::vector<size_t> tabled, direct;
  for (size_t i = 0; i < all_atoms.size(); ++i) {
    if (all_atoms.B[i] == std::numeric_limits<double>::infinity()) continue;
    (t.cell.orthogonal || 0.25 * all_atoms.B[i] * coupling <= kMaxCouplingExponent ? tabled : direct)
        .push_back(i);
  }
  const bool every_atom_tabled = tabled.size() == all_atoms.size();
  const ExpandedAtoms split = every_atom_tabled ? ExpandedAtoms() : subset(all_atoms, tabled);
  const ExpandedAtoms& atoms = every_atom_tabled ? all_atoms : split;

  const size_t atom_bytes = t.atom_bytes();
  const size_t pass = std::min(atoms.size(),
                               std::max<size_t>(t.cell.orthogonal ? 1024 : 16, kPassTableBytes / atom_bytes));
  // A block's share of the tables that one chunk of runs reads (x, y and one
  // z row per atom).
  const size_t block_bytes = 16 * (nh + t.nk + t.z_stride);
  const size_t block = std::max<size_t>(16, kBlockTableBytes / block_bytes);
  t.x.allocate(nh * pass);
  t.y.allocate(t.nk * pass);
  t.z.allocate(t.z_rows * t.z_stride * pass);
  if (!t.cell.orthogonal) {
    if (t.cell.y_per_h) t.y_profile.resize(t.nk * pass);
    t.beta.resize(pass);
    t.lambda.resize(pass);
  }
  // f0 rows padded by a tile of zeros.
  const size_t n_types = f0.size() / n;
  const size_t f0_stride = n + kTile;
  std::vector<double> f0_padded(n_types * f0_stride, 0.0);
  for (size_t type = 0; type < n_types; ++type)
    std::copy_n(f0.data() + type * n, n, f0_padded.data() + type * f0_stride);
  const AddTile add_tile = select_add_tile(kernel, t.cell.coupled_kl);
  // Cells whose y factor depends on h spread its per-chunk set-up over more
  // runs.
  const long long runs_per_chunk = t.cell.y_per_h ? kMaxRunsPerChunk : kRunsPerChunk;
  const long long n_chunks =
      (static_cast<long long>(runs.size() - first_run) + runs_per_chunk - 1) / runs_per_chunk;

  for (t.first = 0; t.first < atoms.size(); t.first += pass) {
    t.count = std::min(pass, atoms.size() - t.first);
#pragma omp parallel
    {
      if (t.cell.orthogonal) {
#pragma omp for schedule(static)
        for (long long i = 0; i < static_cast<long long>(t.count); ++i) {
          fill_axis(t.x, atoms.x.data(), atoms.B.data(), t.first, size_t(i), t.h_max, cell.a, t.count, 1);
          fill_axis(t.y, atoms.y.data(), atoms.B.data(), t.first, size_t(i), t.k_max, cell.b, t.count, 1);
          fill_axis(t.z, atoms.z.data(), atoms.B.data(), t.first, size_t(i), t.l_max, cell.c, 1, t.z_stride);
          clear_padding(&t.z.re[size_t(i) * t.z_stride], &t.z.im[size_t(i) * t.z_stride], t.l_max, t.z_stride);
        }
      } else {
        FillScratch fill_scratch(t);
        const long long groups = static_cast<long long>((t.count + kFillGroup - 1) / kFillGroup);
#pragma omp for schedule(static)
        for (long long g = 0; g < groups; ++g)
          fill_general(t, atoms, size_t(g) * kFillGroup, std::min(t.count, size_t(g + 1) * kFillGroup), fill_scratch);
      }
      BlockScratch scratch(block);
#pragma omp for schedule(dynamic, 1)
      for (long long chunk = 0; chunk < n_chunks; ++chunk) {
        const size_t q_begin = first_run + size_t(chunk * runs_per_chunk);
        const size_t q_end = std::min(runs.size(), q_begin + size_t(runs_per_chunk));
        for (size_t begin = 0; begin < t.count; begin += block) {
          const size_t end = std::min(t.count, begin + block);
          if (!t.cell.y_per_h) {
            for (size_t q = q_begin; q < q_end; ++q) table_xy(t, runs[q], q - q_begin, begin, end, scratch);
          } else {
            // Segments of runs that share h, with consecutive k.
            for (size_t q0 = q_begin, q1; q0 < q_end; q0 = q1) {
              for (q1 = q0 + 1; q1 < q_end && runs[q1].h == runs[q0].h && runs[q1].k == runs[q1 - 1].k + 1;) ++q1;
              segment_xy(t, &runs[q0], q0 - q_begin, q1 - q0, begin, end, scratch);
            }
          }
          for (size_t q = q_begin; q < q_end; ++q)
            sum_run(add_tile, runs[q], q - q_begin, t, begin, end, atoms.type.data(), f0_padded.data(),
                    f0_stride, scratch, out.re.data(), out.im.data());
        }
      }
    }
  }
  if (!direct.empty()) add_direct_terms(reflections, f0, subset(all_atoms, direct), runs[first_run].r0, out);
  if (friedel)
    for (size_t r = 0; r < n / 2; ++r) {
      out.re[r] = out.re[n - 1 - r];
      out.im[r] = -out.im[n - 1 - r];
    }
  return out;
}
}  // namespace Quorvelan
