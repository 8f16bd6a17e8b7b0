// The structure-factor sum and the steps that prepare its inputs.
//
// The sum over atoms is the hot loop of the density synthesis. Instead of an
// exponential, a cosine and a sine per term it uses, per atom and axis, a
// table of exp(-B·h²/(4a²)) · exp(-2πi·h·x) over the index range, so that a
// term is the product of three table entries and f0. Reflections that share
// h and k form a run over consecutive l. A thread takes a chunk of runs and,
// for a cache-sized block of atoms at a time, adds each atom's terms to a
// tile of reflections held in registers before moving to the next atom: every
// reflection is summed in atom order whatever the number of threads, and the
// partial sums carry over from block to block unchanged, so neither the block
// size nor the thread count changes a result. Friedel mates share their
// terms' conjugates exactly, so only one of each pair is summed.
#include "structure_factors.h"

#include <algorithm>  // std::max, std::min
#include <cmath>      // std::ceil, std::cos, std::exp, std::sin
#include <cstdlib>    // std::abs
#include <optional>   // std::optional
#include <stdexcept>  // std::length_error

#if defined(__GNUC__) && defined(__x86_64__)
#include <immintrin.h>  // SSE2 and AVX intrinsics for the sum's inner loop
#define QUORVELAN_AVX_TILE 1
#elif defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>  // SSE2 intrinsics for the sum's inner loop
#endif

#include "quorvelan/errors.h"      // StructureError
#include "quorvelan/scattering.h"  // get_scattering_factors
#include "symmetry_sum.h"          // find_reflection_symmetry, sum_over_operators

namespace Quorvelan {

namespace {

constexpr double kTwoPi = 6.283185307179586;
// Bounds above this would overflow the 32-bit squares of the indices.
constexpr double kMaxIndex = 46340;
// Bytes of the tables of all atoms of one parallel pass; larger models take
// several passes.
constexpr size_t kPassTableBytes = size_t(64) << 20;
// Bytes of the tables of a block of atoms that a thread sums over a chunk of
// runs while they stay in its cache.
constexpr size_t kBlockTableBytes = size_t(256) << 10;
// Runs per chunk of the parallel loop.
constexpr long long kRunsPerChunk = 16;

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

// True when reflection n-1-r is the Friedel mate of reflection r for every r:
// then the second half determines the first, F(-h) being conj(F(h)).
bool friedel_symmetric(const std::vector<Reflection>& refl) {
  const size_t n = refl.size();
  if (n % 2 != 0) return false;
  for (size_t r = 0; r < n / 2; ++r) {
    const Reflection& p = refl[r];
    const Reflection& q = refl[n - 1 - r];
    if (p.h != -q.h || p.k != -q.k || p.l != -q.l || !(p.stol2 == q.stol2)) return false;
  }
  return true;
}

// Per-atom tables exp(-B·m²·w) · exp(-2πi·m·u) for m = -m_max .. m_max, with
// w = 1/(4·length²), split into real and imaginary arrays; fill_axis writes
// atom i of a pass, entry (m, i) at (m + m_max)·stride_m + i·stride_atom.
struct AxisTable {
  std::vector<double> re, im;
};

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

// Reflections per tile: a tile's sums stay in registers over all atoms of a
// block. Tables and f0 rows are padded by a tile so a tile may read past the
// end of a run.
constexpr size_t kTile = 8;

// The inputs of one tile: per atom i of the block, the x·y product, the z
// table from the tile's first l on, and the f0 row of its type from the
// tile's first reflection on.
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
};

// acc[j] += f0[j] · (xy · z[j]) for every atom in order. Every path performs
// the same IEEE operations on each element in the same order (no fused
// multiply-add), so all give the same bits.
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
    const double* f = in.f0 + size_t(in.type[i]) * in.f0_stride;
    for (size_t q = 0; q < kTile / 2; ++q) {
      const __m128d vzr = _mm_loadu_pd(zr + 2 * q), vzi = _mm_loadu_pd(zi + 2 * q);
      const __m128d vf = _mm_loadu_pd(f + 2 * q);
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
    const double* f = in.f0 + size_t(in.type[i]) * in.f0_stride;
    for (size_t j = 0; j < kTile; ++j) {
      const double tr = ar * zr[j] - ai * zi[j];
      const double ti = ar * zi[j] + ai * zr[j];
      acc_re[j] += f[j] * tr;
      acc_im[j] += f[j] * ti;
    }
  }
#endif
}

#ifdef QUORVELAN_AVX_TILE
// The same with four lanes, for processors that have AVX2.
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
    const double* f = in.f0 + size_t(in.type[i]) * in.f0_stride;
    for (size_t q = 0; q < kTile / 4; ++q) {
      const __m256d vzr = _mm256_loadu_pd(zr + 4 * q), vzi = _mm256_loadu_pd(zi + 4 * q);
      const __m256d vf = _mm256_loadu_pd(f + 4 * q);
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

AddTile select_add_tile(SumKernel kernel) {
#ifdef QUORVELAN_AVX_TILE
  if (kernel == SumKernel::kFastest && __builtin_cpu_supports("avx2")) return add_tile_avx2;
#endif
  (void)kernel;
  return add_tile_portable;
}

// The tables of the atoms of one pass: x and y index-major (one index's
// atoms contiguous), z atom-major (one atom's l range contiguous, padded by a
// tile), as the sum reads them.
struct PassTables {
  size_t first = 0, count = 0;  // the pass's atoms among all
  int h_max = 0, k_max = 0, l_max = 0;
  size_t z_stride = 0;
  AxisTable x, y, z;
};

// Adds the terms of atoms [begin, end) of the pass to the reflections of one
// run, a tile of reflections at a time. `xy_re`, `xy_im` are scratch for the
// atoms' x·y products.
void sum_run(AddTile add_tile, const Run& run, const PassTables& t, size_t begin, size_t end,
             const int* type, const double* f0, size_t f0_stride, double* xy_re, double* xy_im,
             double* out_re, double* out_im) {
  const size_t row_x = size_t(run.h + t.h_max) * t.count;
  const size_t row_y = size_t(run.k + t.k_max) * t.count;
  for (size_t i = begin; i < end; ++i) {
    const double xr = t.x.re[row_x + i], xi = t.x.im[row_x + i];
    const double yr = t.y.re[row_y + i], yi = t.y.im[row_y + i];
    xy_re[i - begin] = xr * yr - xi * yi;
    xy_im[i - begin] = xr * yi + xi * yr;
  }
  TileInputs in{xy_re, xy_im, nullptr, nullptr, t.z_stride, nullptr, f0_stride,
                type + t.first + begin, end - begin};
  for (size_t j0 = 0; j0 < run.count; j0 += kTile) {
    const size_t used = std::min(kTile, run.count - j0);
    double acc_re[kTile] = {}, acc_im[kTile] = {};
    std::copy_n(out_re + run.r0 + j0, used, acc_re);
    std::copy_n(out_im + run.r0 + j0, used, acc_im);
    const size_t z_offset = begin * t.z_stride + size_t(run.l0 + t.l_max) + j0;
    in.z_re = t.z.re.data() + z_offset;
    in.z_im = t.z.im.data() + z_offset;
    in.f0 = f0 + run.r0 + j0;
    add_tile(in, acc_re, acc_im);
    std::copy_n(acc_re, used, out_re + run.r0 + j0);
    std::copy_n(acc_im, used, out_im + run.r0 + j0);
  }
}

}  // namespace

SelectedAtoms select_atoms(const OEChem::OEMolBase& mol, const UnitCell& cell,
                           const OESystem::OEUnaryPredicate<OEChem::OEAtomBase>* mask,
                           bool include_hydrogens) {
  SelectedAtoms selected;
  for (OESystem::OEIter<OEChem::OEAtomBase> atom = mol.GetAtoms(); atom; ++atom) {
    if (!include_hydrogens && atom->GetAtomicNum() == 1) continue;
    if (mask && !(*mask)(*atom)) continue;
    const int z = static_cast<int>(atom->GetAtomicNum());
    const int q = atom->GetFormalCharge();
    if (!get_scattering_factors(atom->GetAtomicNum(), q)) continue;
    float xyz[3];
    mol.GetCoords(&*atom, xyz);
    const std::array<double, 3> frac = cell.CartesianToFractional(xyz[0], xyz[1], xyz[2]);
    double b = OEChem::OEAtomGetResidue(&*atom).GetBFactor();
    if (!(b > 0.0)) b = 20.0;
    int type = 0;
    while (type < static_cast<int>(selected.types.size()) &&
           !(selected.types[type].atomic_number == z && selected.types[type].formal_charge == q))
      ++type;
    if (type == static_cast<int>(selected.types.size())) selected.types.push_back({z, q});
    selected.atoms.push_back({frac[0], frac[1], frac[2], b, type});
  }
  return selected;
}

std::vector<Reflection> generate_reflections(double a, double b, double c, double d) {
  const double inv = 1.0 / d;
  const double inv2 = inv * inv;
  const double bounds[3] = {std::ceil(inv * a), std::ceil(inv * b), std::ceil(inv * c)};
  for (double bound : bounds)
    if (!(bound <= kMaxIndex))
      throw std::length_error("reflection indices beyond 46340: the reflection list would be too long");
  // Negative bounds (from negative lengths) give empty ranges.
  const int h_max = static_cast<int>(std::max(bounds[0], -1.0));
  const int k_max = static_cast<int>(std::max(bounds[1], -1.0));
  const int l_max = static_cast<int>(std::max(bounds[2], -1.0));
  std::vector<Reflection> reflections;
  for (int h = -h_max; h <= h_max; ++h)
    for (int k = -k_max; k <= k_max; ++k)
      for (int l = -l_max; l <= l_max; ++l) {
        if (h == 0 && k == 0 && l == 0) continue;
        const double s2 = double(h * h) / (a * a) + double(k * k) / (b * b) + double(l * l) / (c * c);
        if (inv2 >= s2) reflections.push_back({h, k, l, s2 * 0.25});
      }
  return reflections;
}

std::vector<double> scattering_factor_table(const std::vector<Reflection>& reflections,
                                            const std::vector<ScatteringType>& types) {
  const size_t n = reflections.size();
  std::vector<double> f0(types.size() * n);
  for (size_t t = 0; t < types.size(); ++t) {
    const CromerMannCoeffs* coeffs =
        get_scattering_factors(static_cast<unsigned int>(types[t].atomic_number), types[t].formal_charge);
    for (size_t r = 0; r < n; ++r) f0[t * n + r] = coeffs->Evaluate(reflections[r].stol2);
  }
  return f0;
}

ExpandedAtoms expand_atoms(const std::vector<AtomRecord>& atoms, const std::vector<SymOp>& ops) {
  const size_t images = std::max<size_t>(1, ops.size());
  ExpandedAtoms out;
  for (std::vector<double>* v : {&out.x, &out.y, &out.z, &out.B}) v->reserve(atoms.size() * images);
  out.type.reserve(atoms.size() * images);
  for (const AtomRecord& atom : atoms) {
    for (size_t o = 0; o < images; ++o) {
      const std::array<double, 3> p =
          ops.empty() ? std::array<double, 3>{atom.x, atom.y, atom.z} : ops[o].Apply(atom.x, atom.y, atom.z);
      out.x.push_back(p[0]);
      out.y.push_back(p[1]);
      out.z.push_back(p[2]);
      out.B.push_back(atom.B);
      out.type.push_back(atom.type);
    }
  }
  return out;
}

StructureFactors compute_structure_factors(const std::vector<Reflection>& reflections,
                                           const std::vector<double>& f0,
                                           const ExpandedAtoms& atoms, double a, double b,
                                           double c, SumKernel kernel) {
  const size_t n = reflections.size();
  StructureFactors out{std::vector<double>(n, 0.0), std::vector<double>(n, 0.0)};
  if (n == 0 || atoms.size() == 0) return out;

  const std::vector<Run> runs = find_runs(reflections);
  // With Friedel symmetry only the runs of the second half are summed; mates
  // form mirrored runs, so the second half begins with a run.
  size_t first_run = 0;
  if (friedel_symmetric(reflections))
    while (first_run < runs.size() && runs[first_run].r0 < n / 2) ++first_run;
  const bool friedel = first_run < runs.size() && runs[first_run].r0 == n / 2;
  if (!friedel) first_run = 0;
  PassTables t;
  for (size_t q = first_run; q < runs.size(); ++q) {
    t.h_max = std::max(t.h_max, std::abs(runs[q].h));
    t.k_max = std::max(t.k_max, std::abs(runs[q].k));
    t.l_max = std::max({t.l_max, std::abs(runs[q].l0), std::abs(runs[q].l0 + int(runs[q].count) - 1)});
  }
  const size_t nh = size_t(2 * t.h_max + 1), nk = size_t(2 * t.k_max + 1);
  t.z_stride = size_t(2 * t.l_max + 1) + kTile;
  const size_t atom_bytes = 16 * (nh + nk + t.z_stride);
  const size_t pass = std::min(atoms.size(), std::max<size_t>(1024, kPassTableBytes / atom_bytes));
  const size_t block = std::max<size_t>(16, kBlockTableBytes / atom_bytes);
  t.x.re.resize(nh * pass);
  t.x.im.resize(nh * pass);
  t.y.re.resize(nk * pass);
  t.y.im.resize(nk * pass);
  t.z.re.assign(t.z_stride * pass, 0.0);  // the padding stays 0
  t.z.im.assign(t.z_stride * pass, 0.0);
  // f0 rows padded by a tile of zeros.
  const size_t n_types = f0.size() / n;
  const size_t f0_stride = n + kTile;
  std::vector<double> f0_padded(n_types * f0_stride, 0.0);
  for (size_t type = 0; type < n_types; ++type)
    std::copy_n(f0.data() + type * n, n, f0_padded.data() + type * f0_stride);
  const AddTile add_tile = select_add_tile(kernel);
  const long long n_chunks =
      (static_cast<long long>(runs.size() - first_run) + kRunsPerChunk - 1) / kRunsPerChunk;

  for (t.first = 0; t.first < atoms.size(); t.first += pass) {
    t.count = std::min(pass, atoms.size() - t.first);
#pragma omp parallel
    {
#pragma omp for schedule(static)
      for (long long i = 0; i < static_cast<long long>(t.count); ++i) {
        fill_axis(t.x, atoms.x.data(), atoms.B.data(), t.first, size_t(i), t.h_max, a, t.count, 1);
        fill_axis(t.y, atoms.y.data(), atoms.B.data(), t.first, size_t(i), t.k_max, b, t.count, 1);
        fill_axis(t.z, atoms.z.data(), atoms.B.data(), t.first, size_t(i), t.l_max, c, 1, t.z_stride);
      }
      std::vector<double> xy_re(block), xy_im(block);
#pragma omp for schedule(dynamic, 1)
      for (long long chunk = 0; chunk < n_chunks; ++chunk) {
        const size_t q_begin = first_run + size_t(chunk * kRunsPerChunk);
        const size_t q_end = std::min(runs.size(), q_begin + size_t(kRunsPerChunk));
        for (size_t begin = 0; begin < t.count; begin += block) {
          const size_t end = std::min(t.count, begin + block);
          for (size_t q = q_begin; q < q_end; ++q)
            sum_run(add_tile, runs[q], t, begin, end, atoms.type.data(), f0_padded.data(), f0_stride,
                    xy_re.data(), xy_im.data(), out.re.data(), out.im.data());
        }
      }
    }
  }
  if (friedel)
    for (size_t r = 0; r < n / 2; ++r) {
      out.re[r] = out.re[n - 1 - r];
      out.im[r] = -out.im[n - 1 - r];
    }
  return out;
}

SelectedAtoms select_model_atoms(const OEChem::OEMolBase& mol, const UnitCell& cell,
                                 const OESystem::OEUnaryPredicate<OEChem::OEAtomBase>* mask,
                                 bool include_hydrogens) {
  SelectedAtoms selected = select_atoms(mol, cell, mask, include_hydrogens);
  if (selected.atoms.empty()) throw StructureError("No scorable atoms with known scattering factors");
  return selected;
}

ModelStructureFactors model_structure_factors(
    const OEChem::OEMolBase& mol, const UnitCell& cell, const std::vector<SymOp>& ops,
    double resolution, const OESystem::OEUnaryPredicate<OEChem::OEAtomBase>* mask,
    bool include_hydrogens) {
  return model_structure_factors(select_model_atoms(mol, cell, mask, include_hydrogens), cell, ops,
                                 resolution);
}

ModelStructureFactors model_structure_factors(const SelectedAtoms& selected, const UnitCell& cell,
                                              const std::vector<SymOp>& ops, double resolution) {
  ModelStructureFactors model;
  model.reflections = generate_reflections(cell.a, cell.b, cell.c, resolution);
  const std::vector<double> f0 = scattering_factor_table(model.reflections, selected.types);
  // With operators that permute the reflections the atoms are summed alone
  // and their images added per reflection; otherwise image by image.
  const std::optional<ReflectionSymmetry> symmetry = find_reflection_symmetry(model.reflections, ops);
  const ExpandedAtoms expanded = expand_atoms(selected.atoms, symmetry ? std::vector<SymOp>() : ops);
  model.f = compute_structure_factors(model.reflections, f0, expanded, cell.a, cell.b, cell.c);
  model.n_terms = model.reflections.size() * expanded.size();
  if (symmetry) {
    model.f = sum_over_operators(*symmetry, model.reflections, model.f);
    model.n_terms += model.reflections.size() * symmetry->translations.size();
  }
  return model;
}

}  // namespace Quorvelan
