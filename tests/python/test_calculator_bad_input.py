"""The density calculator with bad input: each argument that would give a
map of NaN is refused with a ValueError that names it, and atoms without a
position or with an infinite B-factor leave the rest of the map as it is.
Cells that close no cell, exactly or in double precision, and bulk-solvent
parameters that take the density beyond single precision are refused too."""
import math

import numpy as np
import pytest

import _quorvelan as Q
import proxies  # noqa: F401  (registers the classes the results come back as)
from openeye import oechem, oegrid
from test_wrappers_scores import ATOMS, build_molecule, gaussian_map

NAN, INF = math.nan, math.inf
ORTHOGONAL = (20.0, 16.0, 18.0, 90.0, 90.0, 90.0)
TRICLINIC = (20.0, 16.0, 18.0, 80.0, 105.0, 95.0)
P21 = "x,y,z; -x,y+1/2,-z"

BAD_CELL = "Unit cell is not valid: "
ANGLES = BAD_CELL + "every angle must lie strictly between 0 and 180 degrees"
SPACING = "Reference grid spacing must be positive and finite"
TOO_SMALL = "Unit cell too small for the grid spacing: the FFT box needs at least one point per axis"
NO_CELL = BAD_CELL + "its angles close no cell"
TOO_FLAT = BAD_CELL + "it is too flat to have a volume in double precision"
SOLVENT_RANGE = "k_sol and b_sol are out of range: the calculated density overflows single precision"


def calculate(mol, grid, cell=ORTHOGONAL, ops="", resolution=2.0, k_sol=0.35, b_sol=46.0, shells=1):
    calculator = Q.new_DensityCalculator(Q.new_UnitCell(*cell), ops if isinstance(ops, list) else Q.SymOp_ParseAll(ops))
    return Q.DensityCalculator_Calculate(calculator, mol, grid, resolution, None, k_sol, b_sol, False, shells)


def values(grid):
    return np.array(grid.GetValues())


def reference(mid=(1.5, 0.0, 0.8), spacing=0.5):
    return gaussian_map(build_molecule(), 0.6, mid=mid, spacing=spacing)


def operator(entry, value):
    """x,y,z with one entry (0-8 of R, 9-11 of t) replaced."""
    r, t = [1.0, 0, 0, 0, 1.0, 0, 0, 0, 1.0], [0.0, 0, 0]
    (r if entry < 9 else t)[entry % 9] = value
    return Q.new_SymOp(r, t)


# (case, changes to the defaults of `calculate`, reference grid arguments, message)
REFUSED = [
    ("angles that close no cell", dict(cell=(20, 16, 18, 10, 10, 170)), {}, NO_CELL),
    ("alpha 0", dict(cell=(20, 16, 18, 0, 90, 90)), {}, ANGLES),
    ("beta 180", dict(cell=(20, 16, 18, 90, 180, 90)), {}, ANGLES),
    ("gamma NaN", dict(cell=(20, 16, 18, 90, 90, NAN)), {}, ANGLES),
    ("gamma 200", dict(cell=(20, 16, 18, 90, 90, 200)), {}, ANGLES),
    ("k_sol NaN", dict(k_sol=NAN), {}, "k_sol must be finite"),
    ("k_sol infinite", dict(k_sol=INF), {}, "k_sol must be finite"),
    ("b_sol NaN", dict(b_sol=NAN), {}, "b_sol must be finite"),
    ("b_sol -infinite", dict(b_sol=-INF), {}, "b_sol must be finite"),
    ("b_sol NaN without solvent", dict(k_sol=0.0, b_sol=NAN), {}, "b_sol must be finite"),
    ("operator with a NaN rotation", dict(ops=[Q.SymOp_Parse("x,y,z"), operator(4, NAN)]), {},
     "Symmetry operator at index 1 has an entry that is not finite"),
    ("operator with an infinite translation", dict(ops=[operator(10, INF)]), {},
     "Symmetry operator at index 0 has an entry that is not finite"),
    ("grid centre NaN", {}, dict(mid=(1.5, NAN, 0.8)), "Reference grid centre must be finite"),
    ("grid centre infinite", {}, dict(mid=(-INF, 0.0, 0.8)), "Reference grid centre must be finite"),
    ("spacing 0", {}, dict(spacing=0.0), SPACING),
    ("spacing NaN", {}, dict(spacing=NAN), SPACING),
    ("spacing infinite", {}, dict(spacing=INF), SPACING),
    ("spacing negative", {}, dict(spacing=-0.5), SPACING),
    ("resolution beyond the index range", dict(resolution=1e-300), {},
     "reflection indices beyond 46340: the reflection list would be too long"),
    # The checks that were there before keep their order and messages.
    ("resolution 0 before the cell", dict(resolution=0.0, cell=(20, 16, 18, 10, 10, 170)), {},
     "Resolution must be positive"),
    ("shells 0 before k_sol", dict(shells=0, k_sol=NAN), {}, "n_scale_shells must be >= 1"),
    ("a NaN length, as before", dict(cell=(NAN, 16, 18, 90, 90, 90)), {}, TOO_SMALL),
    ("a NaN length in a cell too flat for a volume", dict(cell=(NAN, 16, 18, 90, 90, 1e-9)), {}, TOO_SMALL),
    ("a length of 0, as before", dict(cell=(0, 16, 18, 80, 105, 95)), {}, TOO_SMALL),
    ("a volume beyond doubles, as before", dict(cell=(1e103, 1e103, 1e103, 80, 105, 95)), {},
     "Unit cell too large for the grid spacing: the FFT box needs fewer than 2^31 points"),
]


@pytest.mark.parametrize("changes, grid_args, message", [c[1:] for c in REFUSED], ids=[c[0] for c in REFUSED])
def test_input_that_gives_no_map_is_refused(changes, grid_args, message):
    grid = oegrid.OEScalarGrid(10, 10, 10, *grid_args.get("mid", (1.5, 0.0, 0.8)), grid_args.get("spacing", 0.5))
    with pytest.raises(ValueError) as e:
        calculate(build_molecule(), grid, **changes)
    assert str(e.value) == message


def test_sound_neighbours_of_refused_input_still_give_maps():
    grid = reference()
    for changes in [dict(b_sol=-20.0), dict(cell=(20, 16, 18, 179.0, 90, 90)), dict(cell=TRICLINIC, k_sol=0.0)]:
        assert np.isfinite(values(calculate(build_molecule(), grid, **changes))).all(), changes
    # No atom with a position: the model offers nothing, as an empty one does.
    lost = build_molecule([(z, n, NAN, y, w) for z, n, x, y, w in ATOMS])
    with pytest.raises(ValueError, match="^No scorable atoms with known scattering factors$"):
        calculate(lost, grid)


CELLS = pytest.mark.parametrize("cell, ops", [(ORTHOGONAL, P21), (TRICLINIC, "")], ids=["orthogonal", "triclinic"])


@CELLS
@pytest.mark.parametrize("coordinates", [(NAN, 0.0, 0.0), (0.5, INF, 0.5), (0.5, 0.5, -INF)])
def test_an_atom_without_a_position_is_left_out(cell, ops, coordinates):
    # Iron, first in the molecule: it would also be the first scattering type.
    grid = reference()
    extra = build_molecule([(26, 1, *coordinates)] + ATOMS)
    expected = values(calculate(build_molecule(), grid, cell, ops))
    assert np.isfinite(expected).all()
    assert np.array_equal(values(calculate(extra, grid, cell, ops)), expected)


@CELLS
def test_an_infinite_b_factor_adds_nothing_like_a_huge_one(cell, ops):
    grid = reference()

    def with_oxygen(b_factor):
        mol = build_molecule(ATOMS + [(8, 4, 6.0, -1.0, 1.5)])
        oxygen = list(mol.GetAtoms())[-1]
        record = oechem.OEAtomGetResidue(oxygen)
        record.SetBFactor(b_factor)
        oechem.OEAtomSetResidue(oxygen, record)
        return values(calculate(mol, grid, cell, ops))

    infinite = with_oxygen(INF)
    assert np.isfinite(infinite).all()
    assert np.array_equal(infinite, with_oxygen(1e6))


# Angles (with 40 Å edges) that close no cell: exactly (the angles sum to
# 360°, or one is the sum of the other two in double precision), or only in
# double precision, where the cosine of a tiny angle rounds to 1. Rounded
# cosines gave most of them a volume, and maps that were all NaN, or with
# solvent a mask that did not end.
DEGENERATE = [
    ((120, 120, 120), NO_CELL),  # a hexagonal cell typed with the wrong angles
    ((100, 100, 160), NO_CELL),
    ((170, 100, 70), NO_CELL),
    ((90, 90, 1e-300), NO_CELL),
    ((90, 90, 5e-324), NO_CELL),
    ((90, 90, 1e-9), TOO_FLAT),
    ((90, 1e-9, 90), TOO_FLAT),
    ((90, 90, 1e-7), TOO_FLAT),
]


@pytest.mark.parametrize("k_sol", [0.0, 0.35], ids=["no solvent", "solvent"])
@pytest.mark.parametrize("angles, message", DEGENERATE, ids=["/".join(map(str, c[0])) for c in DEGENERATE])
def test_cells_that_close_no_cell_are_refused(angles, message, k_sol):
    with pytest.raises(ValueError) as e:
        calculate(build_molecule(), reference(), cell=(40, 40, 40, *angles), k_sol=k_sol)
    assert str(e.value) == message


# Valid angles ever nearer to no cell: each gives a map of finite values or,
# once double precision loses the cell's volume, the refusal.
NEAR_DEGENERATE = [(90, 90, 10.0 ** -k) for k in range(1, 17)] + [(120, 120, 120 - 10.0 ** -k) for k in range(1, 17)]


@pytest.mark.parametrize("angles", NEAR_DEGENERATE, ids=["/".join(map(repr, a)) for a in NEAR_DEGENERATE])
def test_nearly_flat_cells_give_a_finite_map_or_the_refusal(angles):
    try:
        # Without solvent: the mask of a flat cell costs ever more as it
        # flattens, which is not what this sweep is about.
        calculated = values(calculate(build_molecule(), reference(), cell=(40, 40, 40, *angles), k_sol=0.0))
    except ValueError as e:
        assert str(e) in (NO_CELL, TOO_FLAT)
    else:
        assert np.isfinite(calculated).all()


# The solvent term k_sol·exp(-b_sol·s²/4) beyond the range of the map's
# single precision, or of double precision, with and without shell scaling,
# in an orthogonal and a triclinic cell. Each used to give a map of NaN.
OVERFLOWING_SOLVENT = [dict(b_sol=-200.0), dict(b_sol=-1e300), dict(k_sol=1e39), dict(k_sol=-1e39),
                       dict(k_sol=1e100), dict(k_sol=1e300), dict(k_sol=-1e300)]


@pytest.mark.parametrize("shells", [1, 2])
@pytest.mark.parametrize("cell", [ORTHOGONAL, TRICLINIC], ids=["orthogonal", "triclinic"])
@pytest.mark.parametrize("solvent", OVERFLOWING_SOLVENT, ids=[str(c) for c in OVERFLOWING_SOLVENT])
def test_solvent_beyond_single_precision_is_refused(solvent, cell, shells):
    with pytest.raises(ValueError) as e:
        calculate(build_molecule(), reference(), cell, shells=shells, **solvent)
    assert str(e.value) == SOLVENT_RANGE


def test_solvent_at_the_edge_of_the_range_is_refused_where_shell_scaling_overshoots_it():
    # A sharp solvent edge (b_sol 0) of a level just inside the range: the
    # map itself fits, but shell scaling keeps the frequencies beyond the
    # limit, whose edges overshoot it.
    edge = dict(k_sol=3e38, b_sol=0.0)
    assert np.isfinite(values(calculate(build_molecule(), reference(), TRICLINIC, **edge))).all()
    with pytest.raises(ValueError) as e:
        calculate(build_molecule(), reference(), TRICLINIC, shells=2, **edge)
    assert str(e.value) == SOLVENT_RANGE


def test_large_solvent_within_range_and_nan_in_the_reference_still_give_maps():
    grid = reference()
    for solvent in [dict(b_sol=-100.0), dict(k_sol=1e30), dict(k_sol=-1e30), dict(b_sol=1e300)]:
        assert np.isfinite(values(calculate(build_molecule(), grid, TRICLINIC, **solvent))).all(), solvent
    # NaN in the reference reaches the map through shell scaling, as always;
    # it is not the solvent's doing.
    with_nan = reference()
    with_nan.SetValues([NAN] + list(with_nan.GetValues())[1:])
    assert np.isnan(values(calculate(build_molecule(), with_nan, shells=2))).any()
