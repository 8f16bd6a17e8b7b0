"""Repeated calls leave nothing behind: a few thousand calls of each score,
the calculator, the container operations, the conversions and the error
paths must not grow the process's allocated memory, Python objects
(tracemalloc) or native (the C allocator's own count, mallinfo2), beyond a
small fixed bound.

Each case runs its operation a few hundred times first, so that caches and
free lists reach their steady size, then measures across the counted calls.
"""
import ctypes
import gc
import math
import os
import tracemalloc

import pytest

import _quorvelan as Q
import proxies as P
from openeye import oechem, oegrid

CALLS = 3000
WARM_UP = 300
# A leak of a single small native block per call costs at least its 32-byte
# chunk, 96 KiB over the counted calls; the allocator's own bookkeeping moves
# by a few KiB.
NATIVE_BOUND = 24 * 1024
PYTHON_BOUND = 16 * 1024

pytestmark = pytest.mark.skipif(
    os.environ.get("QUORVELAN_SANITIZED") == "1",
    reason="the sanitizer's allocator keeps no mallinfo2 statistics; LeakSanitizer checks leaks there")


class MallInfo2(ctypes.Structure):
    _fields_ = [(name, ctypes.c_size_t) for name in
                ("arena", "ordblks", "smblks", "hblks", "hblkhd", "usmblks", "fsmblks", "uordblks",
                 "fordblks", "keepcost")]


_libc = ctypes.CDLL(None)
_libc.mallinfo2.restype = MallInfo2


def native_bytes():
    info = _libc.mallinfo2()
    return info.uordblks + info.hblkhd


def molecule():
    mol = oechem.OEGraphMol()
    for i, (z, x, y, zc) in enumerate([(7, 0.0, 0.0, 0.0), (6, 1.3, 0.3, 0.0), (8, 2.0, -0.8, 0.4),
                                       (6, -0.9, 1.0, -0.5), (1, 0.2, -1.0, 0.1)]):
        atom = mol.NewAtom(z)
        mol.SetCoords(atom, (x, y, zc))
        res = oechem.OEResidue()
        res.SetName("GLY")
        res.SetResidueNumber(1 + i // 3)
        res.SetChainID("A")
        res.SetBFactor(20.0)
        oechem.OEAtomSetResidue(atom, res)
    atoms = list(mol.GetAtoms())
    for a, b in zip(atoms, atoms[1:]):
        mol.NewBond(a, b)
    return mol


def density(dims=(12, 12, 12), spacing=0.5, mid=(0.5, 0.0, 0.0)):
    grid = oegrid.OEScalarGrid(*dims, *mid, spacing)
    grid.SetValues([math.exp(-((i % 12 - 6) ** 2 + (i // 12 % 12 - 6) ** 2) / 8.0) for i in range(12 ** 3)])
    return grid


@pytest.fixture(scope="module")
def world():
    mol, grid = molecule(), density()
    cell = P.UnitCell(8.0, 8.0, 8.0, 90.0, 90.0, 90.0)
    return {
        "mol": mol, "grid": grid,
        "calculator": P.DensityCalculator(cell, [P.SymOp(), P.SymOp.Parse("-x,-y,z")]),
        "doubles": P.DoubleVector([1.0, 2.0, 3.0]),
        "map": P.UIntDoubleMap({1: 1.0, 2: 2.0}),
        "residues": P.ResidueDoubleMap({P.Residue("ALA", 1, "A"): 1.0}),
        "ops": P.SymOpVector([P.SymOp(), P.SymOp.Parse("-x,y+1/2,-z")]),
        "op": P.SymOp.Parse("-x,y+1/2,-z"),
        "cell": cell,
        "entry": P.ScatteringFactorEntry(),
    }


def expect(error, fn, *args):
    try:
        fn(*args)
    except error:
        return
    raise AssertionError(f"{fn.__name__} did not raise {error.__name__}")


def vector_round_trip(w):
    v = w["doubles"]
    v[:] = [1.0, 2.0, 3.0]
    v.append(4.0)
    v[0] = 2.5
    v[1:3] = [1.0, 2.0, 3.0]
    del v[1]
    assert v.pop() == 4.0
    del v[2:]
    list(v.iterator())
    v[::-1]


def map_round_trip(w):
    m = w["map"]
    m[7] = 1.5
    m.asdict(), m.items(), m.keys(), m.values()
    list(m.key_iterator())
    del m[7]
    r = w["residues"]
    r[P.Residue("GLY", 2, "B")] = 2.0
    r.asdict()
    del r[P.Residue("GLY", 2, "B")]


def element_views(w):
    ops = w["ops"]
    ops[0].R[4]
    ops.append(ops[1])
    ops.pop()
    list(w["op"].t)
    w["entry"].coeffs.a
    Q.get_scattering_factors(6).b


def iterators(w):
    it = w["doubles"].begin()
    it.next()
    it2 = it.copy()
    it2 += 1
    it2 - it
    it == it2
    for _ in w["map"].iterator():
        pass


def mismatched_iterators(w):
    # Comparing iterators of different kinds raises with a wrapped exception object.
    expect(RuntimeError, Q.SwigPyIterator_distance, w["doubles"].begin(), w["map"].begin())


def allocators(w):
    Q.DoubleVector_get_allocator(w["doubles"])
    Q.UIntDoubleMap_get_allocator(w["map"])


def conversions(w):
    grid = w["grid"]
    Q.interpolate_density_batch(grid, [0.1, 0.2, 0.3] * 4, 4)
    Q.interpolate_density_periodic_batch(grid, tuple(x * 0.1 for x in range(12)), 4, 6.0, 6.0, 6.0)
    Q.new_SymOp([1, 0, 0, 0, 1, 0, 0, 0, 1], (0.5, 0.0, 0.0))
    Q.new_DensityCalculator(w["cell"], [w["op"]])
    P.UIntDoubleMap({1: 2.0, 3: 4.0})
    P.ResidueDoubleMap({P.Residue("ALA", 1, "A"): 1.0})
    Q.get_atom_grid_points(grid, 0.0, 0.0, 0.0, 1.2)
    Q.SymOp_ParseAll("x,y,z;-x,-y,z+1/2")
    Q.UnitCell_FractionalToCartesian(w["cell"], 0.5, 0.25, 0.125)


def error_paths(w):
    expect(TypeError, Q.rscc, w["mol"], w["grid"], "2")
    expect(OverflowError, Q.GridParams_x_dim_set, P.GridParams(), -1)
    expect(TypeError, Q.interpolate_density_batch, w["grid"], [0.0, 0.1, "x"], 1)
    expect(TypeError, Q.new_SymOp, [1.0] * 8, [0.0] * 3)
    expect(ValueError, Q.SymOp_Parse, "x,y")
    expect(ValueError, Q.rscc, w["mol"], w["grid"], -1.0)
    expect(IndexError, Q.DoubleVector___getitem__, w["doubles"], 99)
    expect(TypeError, Q.UIntDoubleMap___setitem__, w["map"], -1, 1.0)
    expect(TypeError, Q.scale_map, None, 2.0)


def registration(w):
    # A proxy module that is imported again registers its classes again.
    Q.UnitCell_swigregister(P.UnitCell)
    Q.DoubleVector_swigregister(P.DoubleVector)


def grid_results(w):
    grid = w["grid"]
    Q.combine_maps(grid, grid, Q.MapOp_ADD)
    Q.diff_to_calc(grid, grid)
    Q.get_grid_params(grid)


def score(name):
    def run(w):
        mol, grid = w["mol"], w["grid"]
        if name in ("rscc", "rsr"):
            getattr(Q, name)(mol, grid, 2.0, oechem.OEIsHeavy(), grid)
        elif name == "coverage":
            Q.coverage(mol, grid)
        else:
            getattr(Q, name)(mol, grid, 2.0)
    run.__name__ = name
    return run


def calculate(w):
    Q.DensityCalculator_Calculate(w["calculator"], w["mol"], w["grid"], 2.5, None, 0.35, 46.0, False, 2)


CASES = {
    "rscc": (score("rscc"), CALLS), "rsr": (score("rsr"), CALLS), "qscore": (score("qscore"), 1000),
    "ediam": (score("ediam"), CALLS), "coverage": (score("coverage"), CALLS),
    "calculator": (calculate, 400), "vectors": (vector_round_trip, CALLS), "maps": (map_round_trip, CALLS),
    "element_views": (element_views, CALLS), "iterators": (iterators, CALLS),
    "mismatched_iterators": (mismatched_iterators, CALLS), "allocators": (allocators, CALLS),
    "conversions": (conversions, CALLS), "error_paths": (error_paths, CALLS), "grid_results": (grid_results, CALLS),
    "registration": (registration, CALLS),
}


@pytest.mark.parametrize("case", list(CASES))
def test_repeated_calls_do_not_grow_memory(world, case):
    operation, calls = CASES[case]
    for _ in range(WARM_UP):
        operation(world)
    gc.collect()
    native_before = native_bytes()
    for _ in range(calls):
        operation(world)
    gc.collect()
    native_growth = native_bytes() - native_before
    # Python objects apart: tracemalloc's own tables live in native memory.
    tracemalloc.start()
    try:
        python_before = tracemalloc.get_traced_memory()[0]
        for _ in range(calls):
            operation(world)
        gc.collect()
        python_growth = tracemalloc.get_traced_memory()[0] - python_before
    finally:
        tracemalloc.stop()
    assert python_growth < PYTHON_BOUND, f"Python objects grew by {python_growth} bytes over {calls} calls"
    assert native_growth < NATIVE_BOUND, f"native memory grew by {native_growth} bytes over {calls} calls"
