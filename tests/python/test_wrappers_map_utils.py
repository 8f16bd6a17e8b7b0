"""The map utilities and the scattering-factor table as Python sees them:
argument counts and defaults, conversions and their messages, results and
who owns them."""
import math

import numpy as np
import pytest

import _quorvelan as Q
import proxies
from openeye import oechem, oegrid
from test_wrappers_scores import ATOMS, build_molecule, no_match

COORDS_T = "std::vector< double,std::allocator< double > > const &"
G = "OESystem::OEScalarGrid const &"
PROTOTYPES = {
    "interpolate_density": [f"Quorvelan::interpolate_density({G},double,double,double,double)",
                            f"Quorvelan::interpolate_density({G},double,double,double)"],
    "interpolate_density_batch": [
        f"Quorvelan::interpolate_density_batch({G},std::vector< double,std::allocator< double > > const &,size_t,double)",
        f"Quorvelan::interpolate_density_batch({G},std::vector< double,std::allocator< double > > const &,size_t)"],
    "interpolate_density_periodic": [
        f"Quorvelan::interpolate_density_periodic({G},double,double,double,double,double,double,double)",
        f"Quorvelan::interpolate_density_periodic({G},double,double,double,double,double,double)"],
    "interpolate_density_periodic_batch": [
        f"Quorvelan::interpolate_density_periodic_batch({G},std::vector< double,std::allocator< double > > const &,"
        "size_t,double,double,double,double)",
        f"Quorvelan::interpolate_density_periodic_batch({G},std::vector< double,std::allocator< double > > const &,"
        "size_t,double,double,double)"],
    "wrap_and_pad_grid": [
        f"Quorvelan::wrap_and_pad_grid({G},OEChem::OEMolBase &,double,double,double,double)",
        f"Quorvelan::wrap_and_pad_grid({G},OEChem::OEMolBase &,double,double,double)"],
    "get_scattering_factors": ["Quorvelan::get_scattering_factors(unsigned int,int)",
                               "Quorvelan::get_scattering_factors(unsigned int)"],
}


def ramp(dims=(5, 4, 3), spacing=1.0, mid=(0.0, 0.0, 0.0), scale=1.0):
    """A grid whose value at flat index i is scale * i (x fastest)."""
    grid = oegrid.OEScalarGrid(*dims, *mid, spacing)
    grid.SetValues([scale * i for i in range(grid.GetSize())])
    return grid


def values(grid):
    return np.array(grid.GetValues())


def expect_no_match(name, *args):
    with pytest.raises(TypeError) as e:
        getattr(Q, name)(*args)
    assert str(e.value) == no_match(name, *PROTOTYPES[name])


# ------------------------------------------------------------ interpolation

def test_interpolation_defaults_equal_the_declared_ones():
    grid = ramp()
    inside, outside = (0.3, -0.2, 0.4), (50.0, 0.0, 0.0)
    for point in (inside, outside):
        assert Q.interpolate_density(grid, *point) == Q.interpolate_density(grid, *point, 0.0)
        assert Q.interpolate_density_periodic(grid, *point, 5.0, 4.0, 3.0) == \
            Q.interpolate_density_periodic(grid, *point, 5.0, 4.0, 3.0, 0.0)
    assert Q.interpolate_density(grid, *outside, -7.5) == -7.5
    # Periodic wrapping brings a far point back onto the map.
    assert Q.interpolate_density_periodic(grid, 0.3 + 50.0, -0.2, 0.4, 5.0, 4.0, 3.0) == \
        pytest.approx(Q.interpolate_density(grid, *inside), abs=1e-4)


def test_batches_agree_with_single_points_and_take_any_number_sequence():
    grid = ramp()
    points = [(0.3, -0.2, 0.4), (1.0, 1.0, 0.0), (9.0, 0.0, 0.0)]
    flat = [c for p in points for c in p]
    singles = tuple(Q.interpolate_density(grid, *p, -1.0) for p in points)
    assert Q.interpolate_density_batch(grid, flat, 3, -1.0) == singles
    assert Q.interpolate_density_batch(grid, tuple(flat), 3) == Q.interpolate_density_batch(grid, flat, 3, 0.0)
    assert Q.interpolate_density_batch(grid, np.array(flat).tolist(), 2, -1.0) == singles[:2]
    assert Q.interpolate_density_batch(grid, [], 0) == ()
    assert Q.interpolate_density_batch(grid, [1, 2, 3, 4, 5, 6], 2) == \
        tuple(Q.interpolate_density(grid, *p) for p in [(1, 2, 3), (4, 5, 6)])
    periodic = Q.interpolate_density_periodic_batch(grid, flat, 3, 5.0, 4.0, 3.0)
    assert periodic == Q.interpolate_density_periodic_batch(grid, flat, 3, 5.0, 4.0, 3.0, 0.0)
    assert periodic == tuple(Q.interpolate_density_periodic(grid, *p, 5.0, 4.0, 3.0) for p in points)


def test_a_double_vector_is_used_as_the_coordinate_list():
    grid = ramp()
    flat = [0.3, -0.2, 0.4, 1.0, 1.0, 0.0]
    assert Q.interpolate_density_batch(grid, proxies.DoubleVector(flat), 2) == \
        Q.interpolate_density_batch(grid, flat, 2)


def test_batch_argument_rules():
    grid = ramp()
    for name, tail in [("interpolate_density_batch", ()), ("interpolate_density_periodic_batch", (5.0, 4.0, 3.0))]:
        expect_no_match(name, grid, [0.0] * 3, -1, *tail)        # a negative count
        expect_no_match(name, grid, [0.0, "x", 0.0], 1, *tail)   # a list item that is no number
        expect_no_match(name, grid, [0.0] * 3, 1.0, *tail)       # a float count
        with pytest.raises(TypeError) as e:
            getattr(Q, name)(grid, None, 0, *tail)
        assert str(e.value) == f"invalid null reference in method '{name}', argument 2 of type '{COORDS_T}'"
        # A list shorter than the count is refused before anything is read.
        with pytest.raises(ValueError, match=r"n_points is 2"):
            getattr(Q, name)(grid, [0.0] * 5, 2, *tail)


@pytest.mark.parametrize("name, args", [
    ("interpolate_density", (None, 0.0, 0.0, 0.0)),
    ("interpolate_density", ("grid", 0.0, 0.0, 0.0)),
    ("interpolate_density", (ramp(), 0.0, 0.0)),
    ("interpolate_density_periodic", (ramp(), 0.0, 0.0, 0.0, 1.0, 1.0, "1")),
    ("wrap_and_pad_grid", (ramp(), None, 1.0, 1.0, 1.0)),
    ("wrap_and_pad_grid", (build_molecule(), ramp(), 1.0, 1.0, 1.0)),
    ("get_scattering_factors", (-1,)),
    ("get_scattering_factors", (6, 1.5)),
    ("get_scattering_factors", (2 ** 32,)),
])
def test_no_form_matches(name, args):
    expect_no_match(name, *args)


@pytest.mark.parametrize("name, count", [
    ("interpolate_density", 5), ("interpolate_density_batch", 4), ("interpolate_density_periodic", 8),
    ("interpolate_density_periodic_batch", 7), ("wrap_and_pad_grid", 6), ("get_scattering_factors", 2)])
def test_one_argument_too_many_joins_the_count_and_no_match_messages(name, count):
    with pytest.raises(TypeError) as e:
        getattr(Q, name)(*[0] * (count + 1))
    assert str(e.value) == (f"{name} expected at most {count} arguments, got {count + 1}\n"
                            "Additional information:\n" + no_match(name, *PROTOTYPES[name]))


def test_grid_points_within_a_sphere():
    grid = ramp()
    points = Q.get_atom_grid_points(grid, -2.0, -1.5, -1.0, 1.0)
    assert isinstance(points, tuple) and points and all(isinstance(i, int) for i in points)
    assert 0 in points  # the first grid point sits at (-2, -1.5, -1)
    assert Q.get_atom_grid_points(grid, 100.0, 0.0, 0.0, 1.0) == ()


# ------------------------------------------------------------ one-form functions

@pytest.mark.parametrize("call, error, message", [
    (lambda g: Q.scale_map(None, 2.0), TypeError, "Null reference."),
    (lambda g: Q.scale_map(proxies.UnitCell(), 2.0), TypeError, "Expected OEScalarGrid-derived object."),
    (lambda g: Q.scale_map(g, "2"), TypeError, "in method 'scale_map', argument 2 of type 'double'"),
    (lambda g: Q.scale_map(g), TypeError, "scale_map expected 2 arguments, got 1"),
    (lambda g: Q.get_atom_grid_points(None, 0.0, 0.0, 0.0, 1.0), TypeError, "Null reference."),
    (lambda g: Q.diff_to_calc(g, None), TypeError, "Null reference."),
    (lambda g: Q.combine_maps(g, g, 2.0), TypeError, "in method 'combine_maps', argument 3 of type 'Quorvelan::MapOp'"),
    (lambda g: Q.combine_maps(g, g, 2 ** 31), OverflowError,
     "in method 'combine_maps', argument 3 of type 'Quorvelan::MapOp'"),
    (lambda g: Q.combine_maps(g, ramp(dims=(5, 4, 4)), 0), ValueError, "Grid dimensions must match for combination"),
    (lambda g: Q.combine_maps(g, ramp(spacing=0.5), 0), ValueError, "Grid spacings must match for combination"),
    (lambda g: Q.diff_to_calc(g, ramp(dims=(4, 4, 3))), ValueError, "Grid dimensions must match for diff_to_calc"),
    (lambda g: Q._get_scattering_factor_table_vec(1), TypeError, None),
])
def test_one_form_argument_and_core_failures(call, error, message):
    with pytest.raises(error) as e:
        call(ramp())
    if message is not None:
        assert str(e.value) == message


def test_map_arithmetic():
    a, b = ramp(), ramp(scale=0.5)
    assert Q.scale_map(a, 2.0) is None
    assert np.array_equal(values(a), 2.0 * np.arange(60))  # changed in place
    combined = {op: values(Q.combine_maps(a, b, op)) for op in (Q.MapOp_ADD, Q.MapOp_SUBTRACT, Q.MapOp_MIN,
                                                                   Q.MapOp_MAX, 7)}
    assert np.array_equal(combined[Q.MapOp_ADD], 2.5 * np.arange(60))
    assert np.array_equal(combined[Q.MapOp_SUBTRACT], 1.5 * np.arange(60))
    assert np.array_equal(combined[Q.MapOp_MIN], values(b))
    assert np.array_equal(combined[Q.MapOp_MAX], values(a))
    assert not combined[7].any()  # an operation outside the four gives zeros
    diff = Q.diff_to_calc(a, b)
    assert isinstance(diff, oegrid.OEScalarGrid)
    assert np.array_equal(values(diff), np.arange(60))  # a - 2b
    assert (diff.GetXDim(), diff.GetYDim(), diff.GetZDim()) == (5, 4, 3)


def test_new_grids_belong_to_their_python_objects():
    a = ramp()
    grids = [Q.combine_maps(a, a, Q.MapOp_ADD) for _ in range(3)]
    addresses = {int(g.this) for g in grids}
    assert len(addresses) == 3 and int(a.this) not in addresses
    assert all(g.this.own() for g in grids)
    Q.scale_map(grids[0], 0.0)
    assert values(grids[1]).any() and values(a).any()


# ------------------------------------------------------------ wrap_and_pad_grid

def test_wrap_and_pad_grid_default_padding_and_the_none_result():
    def run(*padding):
        mol = build_molecule()
        for atom in mol.GetAtoms():  # one period of 12 Å away from the map
            x, y, z = mol.GetCoords(atom)
            mol.SetCoords(atom, (x + 12.0, y, z))
        grid = Q.wrap_and_pad_grid(ramp(dims=(12, 12, 12), spacing=1.0), mol, 12.0, 12.0, 12.0, *padding)
        return grid, [mol.GetCoords(a) for a in mol.GetAtoms()]

    default, moved = run()
    explicit, moved_explicit = run(3.0)
    other, _ = run(1.0)
    assert isinstance(default, oegrid.OEScalarGrid)
    assert moved == moved_explicit and moved[0][0] == pytest.approx(-2.0)  # moved back by one period
    geometry = lambda g: (g.GetXDim(), g.GetYDim(), g.GetZDim(), g.GetXMid(), g.GetSpacing())
    assert geometry(default) == geometry(explicit) and np.array_equal(values(default), values(explicit))
    assert geometry(other) != geometry(default)

    hydrogens = build_molecule([(1, 1, 0.0, 0.0, 0.0), (1, 1, 1.0, 0.0, 0.0)])
    assert Q.wrap_and_pad_grid(ramp(), hydrogens, 5.0, 4.0, 3.0) is None


def coordinates(mol):
    return [mol.GetCoords(atom) for atom in mol.GetAtoms()]


def far_molecule(extra=()):
    """The test model one period of 12 Å away on x and y, with extra atoms."""
    mol = build_molecule(ATOMS + list(extra))
    for atom in mol.GetAtoms():
        x, y, z = mol.GetCoords(atom)
        mol.SetCoords(atom, (x + 12.0, y + 12.0, z))
    return mol


@pytest.mark.parametrize("periods, extra", [
    ((math.inf, 12.0, 12.0), ()),
    ((12.0, 12.0, 12.0), [(6, 3, math.nan, 1.0, 1.0)]),
    ((12.0, 12.0, 12.0), [(6, 3, 1.0, -math.inf, 1.0)]),
], ids=["infinite period", "NaN atom", "infinite atom"])
def test_wrap_and_pad_grid_keeps_finite_coordinates_finite(periods, extra):
    mol = far_molecule(extra)
    before = coordinates(mol)
    grid = Q.wrap_and_pad_grid(ramp(dims=(12, 12, 12), spacing=1.0), mol, *periods)
    assert isinstance(grid, oegrid.OEScalarGrid)
    after = coordinates(mol)
    for old, new in zip(before, after):
        assert [math.isfinite(c) for c in new] == [math.isfinite(c) for c in old]
    assert after[0][1] == pytest.approx(before[0][1] - 12.0)  # y moved back by one period
    assert after[0][0] == pytest.approx(before[0][0] - (0.0 if math.isinf(periods[0]) else 12.0))


@pytest.mark.parametrize("padding", [math.nan, math.inf, 1e6])
def test_wrap_and_pad_grid_that_raises_leaves_the_molecule_unchanged(padding):
    mol = far_molecule()
    before = coordinates(mol)
    with pytest.raises(RuntimeError):  # the toolkit's refusal of the box
        Q.wrap_and_pad_grid(ramp(dims=(12, 12, 12), spacing=1.0), mol, 12.0, 12.0, 12.0, padding)
    assert coordinates(mol) == before


# ------------------------------------------------------------ scattering factors

def coefficients(row):
    return (Q.CromerMannCoeffs_a_get(row), Q.CromerMannCoeffs_b_get(row), Q.CromerMannCoeffs_c_get(row))


def test_scattering_factor_rows():
    carbon = Q.get_scattering_factors(6)
    assert isinstance(carbon, proxies.CromerMannCoeffs) and not carbon.this.own()
    assert int(carbon.this) == int(Q.get_scattering_factors(6, 0).this)
    oxygen, ion = Q.get_scattering_factors(8), Q.get_scattering_factors(8, -1)
    assert int(ion.this) != int(oxygen.this) and coefficients(ion) != coefficients(oxygen)
    assert int(Q.get_scattering_factors(8, 3).this) == int(oxygen.this)  # no O3+ row: the neutral one
    assert Q.get_scattering_factors(262) is None and Q.get_scattering_factors(6 + 256) is None
    assert Q.get_scattering_factors(True, False) is not None  # bools are ints: hydrogen


def test_the_table_copy_is_owned_and_independent():
    table = Q._get_scattering_factor_table_vec()
    assert isinstance(table, proxies.ScatteringFactorEntryVector) and table.this.own()
    assert len(table) == 209
    first, last = table[0], table[208]
    assert (first.atomic_number, first.formal_charge) == (1, -1)
    assert (last.atomic_number, last.formal_charge) == (98, 0)
    before = coefficients(Q.get_scattering_factors(1, -1))
    Q.CromerMannCoeffs_c_set(first.coeffs, 99.0)
    first.atomic_number = 6
    assert coefficients(Q.get_scattering_factors(1, -1)) == before
    assert Q._get_scattering_factor_table_vec()[0].atomic_number == 1
