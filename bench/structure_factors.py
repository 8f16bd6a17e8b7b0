"""Structure-factor throughput of the density calculator against gemmi.

Runs the density_calculator benchmark program (1aki, P 2₁2₁2₁ with its four
operators, 1.5 Å and 2.0 Å) single-threaded and on all cores, times gemmi's
StructureFactorCalculatorX over the same reflections and atoms (every
occupancy 1, as the calculator ignores occupancy) in one process and in one
process per core, and prints the per-term throughput of both and their ratio.
A term is one reflection times one symmetry image of one atom.

    python bench/structure_factors.py [--program PATH]
"""
import argparse
import json
import multiprocessing
import os
from pathlib import Path
import subprocess
import time

import gemmi
import numpy as np

ROOT = Path(__file__).resolve().parents[1]
DEFAULT_PROGRAM = ROOT / "build" / "bench" / "bench" / "density_calculator"
RESOLUTIONS = (1.5, 2.0)


def reflections(cell, d):
    """Every (h, k, l) != 0 with d-spacing >= d, as the calculator lists them."""
    ranges = [np.arange(-m, m + 1) for m in (int(np.ceil(x / d)) for x in (cell.a, cell.b, cell.c))]
    hkl = np.stack(np.meshgrid(*ranges, indexing="ij"), -1).reshape(-1, 3)
    s2 = (hkl[:, 0] / cell.a) ** 2 + (hkl[:, 1] / cell.b) ** 2 + (hkl[:, 2] / cell.c) ** 2
    return hkl[(s2 > 0) & (s2 <= 1 / d**2)].tolist()


_model = None


def _load(pdb):
    global _model
    st = gemmi.read_structure(pdb)
    st.setup_cell_images()
    for cra in st[0].all():
        cra.atom.occ = 1.0
    _model = (st, gemmi.StructureFactorCalculatorX(st.cell))


def _sum(hkl):
    st, calc = _model
    model = st[0]
    for h in hkl:
        calc.calculate_sf_from_model(model, h)
    return len(hkl)


def gemmi_seconds(pdb, hkl, processes):
    if processes == 1:
        _load(pdb)
        start = time.perf_counter()
        _sum(hkl)
        return time.perf_counter() - start
    chunks = [hkl[i::processes * 8] for i in range(processes * 8)]
    with multiprocessing.get_context("fork").Pool(processes, _load, (pdb,)) as pool:
        pool.map(_sum, [[[0, 0, 1]]] * processes)  # every worker has loaded the model
        start = time.perf_counter()
        pool.map(_sum, chunks, chunksize=1)
        return time.perf_counter() - start


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--program", default=os.environ.get("QUORVELAN_BENCH_PROGRAM", DEFAULT_PROGRAM))
    args = parser.parse_args()
    cores = os.cpu_count() or 1

    print(f"{'d (Å)':>6} {'threads':>7} {'terms':>11} {'sum terms/s':>12} {'Calculate terms/s':>17} "
          f"{'gemmi terms/s':>13} {'sum/gemmi':>9} {'Calculate/gemmi':>15}")
    for threads in (1, cores):
        out = subprocess.run([str(args.program), "--threads", str(threads)] +
                             [a for d in RESOLUTIONS for a in ("--resolution", str(d))],
                             check=True, capture_output=True, text=True).stdout
        for line in out.splitlines():
            ours = json.loads(line)
            st = gemmi.read_structure(ours["pdb"])
            n_ops = len(ours["operators"].split(";"))
            assert len(st.find_spacegroup().operations()) == n_ops
            hkl = reflections(st.cell, ours["resolution"])
            assert len(hkl) == ours["reflections"], (len(hkl), ours["reflections"])
            terms = len(hkl) * st[0].count_atom_sites() * n_ops
            assert terms == ours["terms"], (terms, ours["terms"])
            peer = terms / gemmi_seconds(ours["pdb"], hkl, threads)
            print(f"{ours['resolution']:>6} {threads:>7} {terms:>11} {ours['sum_terms_per_second']:>12.3e} "
                  f"{ours['calculate_terms_per_second']:>17.3e} {peer:>13.3e} "
                  f"{ours['sum_terms_per_second'] / peer:>9.1f} "
                  f"{ours['calculate_terms_per_second'] / peer:>15.1f}", flush=True)


if __name__ == "__main__":
    main()
