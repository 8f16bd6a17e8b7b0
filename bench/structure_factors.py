"""Structure-factor speed of the density calculator against gemmi, crystal by crystal.

For every case below (a model, its cell, its space group) and every
resolution, runs the density_calculator benchmark program on one core and on
all cores, times gemmi's StructureFactorCalculatorX over the same atoms (every
occupancy 1, no hydrogens, one conformation: as the calculator takes them) in
one process and in one process per core, and prints the time per nominal term
of both and their ratio. A nominal term is one reflection times one atom times
one operator; the calculator may sum fewer (its summed terms are printed). A
skewed cell is also compared with its orthogonal twin: the same atoms, edge
lengths and operators with every angle 90°.

gemmi is about a hundred times slower per term, so it is timed on a seeded
random subset of the reflections (about GEMMI_TERMS nominal terms); the
calculator on the whole list. The reflection and term counts of the program
are checked against the list computed here with gemmi's cell metric; a case
that disagrees is reported and the others still run, and the script then
exits with status 1.

    python bench/structure_factors.py [--program PATH]
"""
import argparse
import json
import multiprocessing
import os
from pathlib import Path
import subprocess
import sys
import time
from typing import NamedTuple, Optional

import gemmi
import numpy as np

ROOT = Path(__file__).resolve().parents[1]
DEFAULT_PROGRAM = ROOT / "build" / "bench" / "bench" / "density_calculator"
STRUCTURES = ROOT / "data" / "structures"
RESOLUTIONS = (1.5, 2.0)
GEMMI_TERMS = 2 * 10**7
SEED = 11


class Case(NamedTuple):
    name: str
    model: str
    cell: Optional[tuple] = None  # a, b, c, alpha, beta, gamma; None: the model's CRYST1
    space_group: Optional[str] = None  # Hermann–Mauguin; None: the model's
    orthogonal: Optional[str] = None  # the case with the same lengths at 90°, for a skewed cell


# Each skewed cell comes after its orthogonal twin (same atoms, lengths and
# operators), whose sum's time per term it is compared with.
CASES = (
    Case("1aki P212121", "1aki.pdb"),
    Case("1aki P213 cubic", "1aki.pdb", (80, 80, 80, 90, 90, 90), "P 21 3"),
    Case("5e5z P21 at 90°", "5e5z.pdb", (9.643, 9.609, 19.029, 90, 90, 90), "P 1 21 1"),
    Case("5e5z P21 monoclinic", "5e5z.pdb", orthogonal="5e5z P21 at 90°"),
    Case("1aki P1 at 90°", "1aki.pdb", (65, 70, 60, 90, 90, 90), "P 1"),
    Case("1aki P1 triclinic", "1aki.pdb", (65, 70, 60, 80, 105, 95), "P 1", orthogonal="1aki P1 at 90°"),
)


def load(case):
    """The case's structure as gemmi sees it, with its symmetry images set up."""
    st = gemmi.read_structure(str(STRUCTURES / case.model))
    if case.cell:
        st.cell = gemmi.UnitCell(*case.cell)
        st.spacegroup_hm = case.space_group
    st.setup_cell_images()
    st.remove_hydrogens()
    st.remove_alternative_conformations()
    for cra in st[0].all():
        cra.atom.occ = 1.0
    return st


def reflections(cell, d):
    """Every (h, k, l) != 0 with d-spacing >= d, in the calculator's order
    (|h| <= ceil(a/d) and so on, s² = |Mᵀh|² with M the fractionalization
    matrix), and how many of them lie on the limit within rounding (either
    side of it is right for those)."""
    ranges = [np.arange(-m, m + 1) for m in (int(np.ceil(x / d)) for x in (cell.a, cell.b, cell.c))]
    hkl = np.stack(np.meshgrid(*ranges, indexing="ij"), -1).reshape(-1, 3)
    s2 = ((hkl @ np.array(cell.frac.mat.tolist())) ** 2).sum(axis=1)
    limit = (1 / d) * (1 / d)
    keep = hkl.any(axis=1) & (s2 <= limit * (1 + 1e-12))
    return hkl[keep], int(np.count_nonzero(keep & (s2 >= limit * (1 - 1e-12))))


_model = None


def _load(case):
    global _model
    st = load(case)
    _model = (st, gemmi.StructureFactorCalculatorX(st.cell))


def _sum(hkl):
    st, calc = _model
    model = st[0]
    for h in hkl:
        calc.calculate_sf_from_model(model, h)
    return len(hkl)


def gemmi_seconds(case, hkl, processes):
    if processes == 1:
        _load(case)
        start = time.perf_counter()
        _sum(hkl)
        return time.perf_counter() - start
    chunks = [hkl[i::processes * 8] for i in range(processes * 8)]
    with multiprocessing.get_context("fork").Pool(processes, _load, (case,)) as pool:
        pool.map(_sum, [[[0, 0, 1]]] * processes)  # every worker has loaded the model
        start = time.perf_counter()
        pool.map(_sum, chunks, chunksize=1)
        return time.perf_counter() - start


def run_program(program, case, operators, threads):
    """The program's JSON objects for this case, by resolution."""
    args = [str(program), "--model", str(STRUCTURES / case.model), "--operators", operators,
            "--threads", str(threads)] + [a for d in RESOLUTIONS for a in ("--resolution", str(d))]
    if case.cell:
        args += ["--cell", ",".join(map(str, case.cell))]
    out = subprocess.run(args, check=True, capture_output=True, text=True).stdout
    return {ours["resolution"]: ours for ours in map(json.loads, out.splitlines())}


COLUMNS = (("case", 19), ("d Å", 4), ("thr", 3), ("reflections", 11), ("atoms×ops", 9),
           ("nominal", 11), ("summed", 11), ("sum s", 7), ("sum ns/t", 8), ("Calc s", 7),
           ("Calc ns/t", 9), ("gemmi refl", 10), ("gemmi ns/t", 10), ("gemmi/sum", 9),
           ("gemmi/Calc", 10), ("vs orth", 7))


def row(*values):
    print(" ".join(f"{v:<{w}}" if i == 0 else f"{v:>{w}}" for i, (v, (_, w)) in enumerate(zip(values, COLUMNS))),
          flush=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--program", default=os.environ.get("QUORVELAN_BENCH_PROGRAM", DEFAULT_PROGRAM))
    args = parser.parse_args()
    cores = os.cpu_count() or 1

    print(f"Time per nominal term (ns/t; a term is one reflection × one atom × one operator). The calculator is\n"
          f"timed on every reflection (best of 3 or more runs); gemmi's StructureFactorCalculatorX on a seeded\n"
          f"random subset of about {GEMMI_TERMS:.0e} nominal terms ('gemmi refl' reflections), with one process\n"
          f"per thread. 'summed' is the terms the calculator actually sums. 'vs orth' is the sum's time per\n"
          f"nominal term over that of the same atoms, lengths and operators in an orthogonal cell (the case\n"
          f"above it) at the same d and threads (the goal for skewed cells: within 1.5).")
    row(*(name for name, _ in COLUMNS))
    sum_ns = {}  # (case name, d, threads) -> the sum's time per nominal term
    mismatches = []
    for case in CASES:
        st = load(case)
        ops = st.find_spacegroup().operations()
        n_ops = len(ops)
        assert len(st.cell.images) + 1 == n_ops
        n_atoms = st[0].count_atom_sites()
        operators = "; ".join(op.triplet() for op in ops)
        runs = {threads: run_program(args.program, case, operators, threads) for threads in sorted({1, cores})}
        for d in RESOLUTIONS:
            hkl, on_limit = reflections(st.cell, d)
            size = min(len(hkl), max(1, GEMMI_TERMS // (n_atoms * n_ops)))
            sample = hkl[np.sort(np.random.default_rng(SEED).choice(len(hkl), size, replace=False))].tolist()
            for threads, results in runs.items():
                ours = results[d]
                ns = sum_ns[case.name, d, threads] = 1e9 * ours["sum_seconds"] / ours["nominal_terms"]
                calc_ns = 1e9 * ours["calculate_seconds"] / ours["nominal_terms"]
                peer_ns = 1e9 * gemmi_seconds(case, sample, threads) / (len(sample) * n_atoms * n_ops)
                vs_orth = f"{ns / sum_ns[case.orthogonal, d, threads]:.2f}" if case.orthogonal else ""
                row(case.name, d, threads, ours["reflections"], f"{ours['atoms']}×{ours['operators']}",
                    ours["nominal_terms"], ours["summed_terms"], f"{ours['sum_seconds']:.4f}", f"{ns:.4f}",
                    f"{ours['calculate_seconds']:.4f}", f"{calc_ns:.4f}", len(sample), f"{peer_ns:.1f}",
                    f"{peer_ns / ns:.3g}", f"{peer_ns / calc_ns:.3g}", vs_orth)
            # The counts do not depend on the thread count.
            ours = runs[1][d]
            if not (len(hkl) - on_limit <= ours["reflections"] <= len(hkl)
                    and (ours["atoms"], ours["operators"]) == (n_atoms, n_ops)
                    and ours["nominal_terms"] == ours["reflections"] * n_atoms * n_ops):
                mismatches.append(
                    f"{case.name}, d {d} Å: the program has {ours['reflections']} reflections × {ours['atoms']} "
                    f"atoms × {ours['operators']} operators = {ours['nominal_terms']} terms; gemmi's cell metric "
                    f"gives {len(hkl)} reflections ({on_limit} on the limit) × {n_atoms} × {n_ops}")
                print(f"  ! counts disagree: {mismatches[-1]}", flush=True)
    if mismatches:
        print(f"{len(mismatches)} case(s) whose counts disagree with gemmi's cell metric:", *mismatches, sep="\n  ")
        sys.exit(1)


if __name__ == "__main__":
    main()
