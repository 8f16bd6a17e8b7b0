"""The score functions and the density calculator as Python sees them:
argument counts and defaults, conversions and their messages, core errors,
and the ownership of what comes back."""
import gc
import math

import numpy as np
import pytest

import _quorvelan as Q
from expected_messages import no_match
import proxies
from openeye import oechem, oegrid

MASK_T = "OESystem::OEUnaryPredicate< OEChem::OEAtomBase > const *"
HEAD = "OEChem::OEMolBase &,OESystem::OEScalarGrid const &"


def shorter(full, keep):
    """The prototypes of `full` (params inside the parentheses) with its
    trailing parameters dropped down to `keep` of them, longest first."""
    name, rest = full.split("(", 1)
    params, tail = rest.rsplit(")", 1)
    params = params.split(",")
    return [f"{name}({','.join(params[:n])}){tail}" for n in range(len(params), keep - 1, -1)]


# Prototypes of each score's no-match message, in listing order.
PROTOTYPES = {
    "rscc": shorter(f"Quorvelan::rscc({HEAD},double,{MASK_T},OESystem::OEScalarGrid const *,"
                    "Quorvelan::RsccOptions const &)", 3),
    "rsr": shorter(f"Quorvelan::rsr({HEAD},double,{MASK_T},OESystem::OEScalarGrid const *,"
                   "Quorvelan::RsrOptions const &)", 3),
    "qscore": shorter(f"Quorvelan::qscore({HEAD},double,{MASK_T},Quorvelan::QScoreOptions const &)", 3),
    "ediam": shorter(f"Quorvelan::ediam({HEAD},double,{MASK_T})", 3),
    "coverage": shorter(f"Quorvelan::coverage({HEAD},{MASK_T},Quorvelan::CoverageOptions const &)", 2),
    "DensityCalculator_Calculate": shorter(
        f"Quorvelan::DensityCalculator::Calculate({HEAD},double,{MASK_T},double,double,bool,unsigned int)"
        " const", 3),
}

# (atomic number, residue number, x, y, z): three residues and one hydrogen.
ATOMS = [
    (7, 1, -2.0, -1.0, 0.0), (6, 1, -1.2, -0.2, 0.3), (6, 1, -0.1, -0.8, 0.9), (8, 1, 0.2, -2.0, 0.8),
    (7, 2, 0.6, 0.1, 1.5), (6, 2, 1.7, -0.3, 2.3), (6, 2, 2.9, 0.4, 1.8), (8, 2, 3.0, 1.6, 2.0),
    (7, 3, 3.8, -0.3, 1.1), (6, 3, 5.0, 0.3, 0.6), (16, 3, 5.2, 2.0, -0.6), (1, 3, 3.7, -1.3, 1.0),
]


def build_molecule(atoms=ATOMS, bonded=True):
    mol = oechem.OEGraphMol()
    made = []
    for z, resnum, x, y, zc in atoms:
        atom = mol.NewAtom(z)
        mol.SetCoords(atom, (x, y, zc))
        res = oechem.OEResidue()
        res.SetName("GLY")
        res.SetResidueNumber(resnum)
        res.SetChainID("A")
        res.SetBFactor(15.0 + 5 * resnum)
        oechem.OEAtomSetResidue(atom, res)
        made.append(atom)
    if bonded:
        for a, b in zip(made, made[1:]):
            mol.NewBond(a, b)
    return mol


def gaussian_map(mol, width, noise=0.0, dims=(28, 20, 20), spacing=0.5, mid=(1.5, 0.0, 0.8)):
    grid = oegrid.OEScalarGrid(*dims, *mid, spacing)
    axes = [np.arange(d) * spacing + m - (d - 1) * spacing / 2 for d, m in zip(dims, mid)]
    z, y, x = np.meshgrid(axes[2], axes[1], axes[0], indexing="ij")  # x fastest when raveled
    values = np.zeros(x.shape)
    for atom in mol.GetAtoms():
        if atom.GetAtomicNum() == 1:
            continue
        ax, ay, az = mol.GetCoords(atom)
        r2 = (x - ax) ** 2 + (y - ay) ** 2 + (z - az) ** 2
        values += atom.GetAtomicNum() * np.exp(-r2 / (2 * width * width))
    values += noise * np.random.default_rng(7).standard_normal(values.shape)
    grid.SetValues(values.ravel().tolist())
    return grid


@pytest.fixture
def mol():
    return build_molecule()


@pytest.fixture
def maps(mol):
    return gaussian_map(mol, 0.6, noise=0.2), gaussian_map(mol, 0.5)


def plain(x):
    """NaN-safe comparable form of a value."""
    return "nan" if isinstance(x, float) and math.isnan(x) else x


def read(result):
    """overall, {atom index: value}, [(residue, value)] of a score result."""
    by_atom = Q.UIntDoubleMap_items(Q.DensityScoreResult_by_atom_get(result))
    by_residue = Q.ResidueDoubleMap_items(Q.DensityScoreResult_by_residue_get(result))
    residues = [((Q.Residue_name_get(r), Q.Residue_number_get(r), Q.Residue_chain_get(r),
                  Q.Residue_insert_code_get(r)), plain(v)) for r, v in by_residue]
    return plain(Q.DensityScoreResult_overall_get(result)), {k: plain(v) for k, v in by_atom}, residues


def options(name, **settings):
    opts = getattr(proxies, name)()
    for key, value in settings.items():
        getattr(opts, "Set" + key)(value)
    return opts


# ------------------------------------------------------------ dispatch and defaults

def score_calls(mol, grid, calc):
    """(omitted-argument call, the same call with every default spelled out)."""
    return {
        "rscc": ((mol, grid, 2.0, None, calc),
                 (mol, grid, 2.0, None, calc, options("RsccOptions", AtomRadiusMethod=Q.AtomRadius_BINNED,
                                                      FixedAtomRadius=1.5, AtomRadiusScaling=1.0))),
        "rsr": ((mol, grid, 2.0, None, calc),
                (mol, grid, 2.0, None, calc, options("RsrOptions", AtomRadiusMethod=Q.AtomRadius_ADAPTIVE,
                                                     FixedAtomRadius=1.5, AtomRadiusScaling=1.0))),
        "qscore": ((mol, grid, 2.0),
                   (mol, grid, 2.0, None, options("QScoreOptions", Sigma=0.6, RadialStep=0.5, MaxRadius=2.0,
                                                  NumPoints=8, NormalizeMap=True, IsolatePoints=True,
                                                  RadialSampling=Q.RadialSampling_FIXED))),
        "ediam": ((mol, grid, 2.0), (mol, grid, 2.0, None)),
        "coverage": ((mol, grid), (mol, grid, None, options("CoverageOptions", Sigma=1.0))),
    }


@pytest.mark.parametrize("name", ["rscc", "rsr", "qscore", "ediam", "coverage"])
def test_omitted_arguments_take_the_declared_defaults(mol, maps, name):
    short, explicit = score_calls(mol, *maps)[name]
    expected = read(getattr(Q, name)(*explicit))
    assert read(getattr(Q, name)(*short)) == expected
    overall, by_atom, by_residue = expected
    assert overall != "nan" and len(by_residue) == 3 and len(by_atom) == 11  # hydrogen not scored


def test_a_changed_option_reaches_the_core(mol, maps):
    grid, calc = maps
    default = read(Q.rscc(mol, grid, 2.0, None, calc))
    fixed = read(Q.rscc(mol, grid, 2.0, None, calc, options("RsccOptions", AtomRadiusMethod=Q.AtomRadius_FIXED,
                                                                FixedAtomRadius=0.8)))
    assert fixed[0] != default[0]
    # The two radius rules differ at 2 Å, so rsr's default is not rscc's.
    rsr_binned = read(Q.rsr(mol, grid, 2.0, None, calc, options("RsrOptions",
                                                                   AtomRadiusMethod=Q.AtomRadius_BINNED)))
    assert rsr_binned != read(Q.rsr(mol, grid, 2.0, None, calc))


def test_numbers_convert_like_doubles(mol, maps):
    grid, calc = maps
    assert read(Q.rscc(mol, grid, 2, None, calc)) == read(Q.rscc(mol, grid, 2.0, None, calc))
    assert read(Q.ediam(mol, grid, True)) == read(Q.ediam(mol, grid, 1.0))


@pytest.mark.parametrize("name, args", [
    ("rscc", lambda m, g, c: (m, g, "2")),
    ("rscc", lambda m, g, c: (None, g, 2.0)),
    ("rscc", lambda m, g, c: (m, None, 2.0)),
    ("rscc", lambda m, g, c: (m, g, 2.0, None, m)),                       # molecule as calc_grid
    ("rscc", lambda m, g, c: (m, g, 2.0, None, c, proxies.RsrOptions())),  # another score's options
    ("rscc", lambda m, g, c: (m, g, 2.0, None, c, None)),                  # options by reference
    ("rsr", lambda m, g, c: (m, g)),
    ("qscore", lambda m, g, c: (g, m, 2.0)),
    ("ediam", lambda m, g, c: (m, g, 10 ** 400)),
    ("coverage", lambda m, g, c: (m,)),
])
def test_no_form_matches(mol, maps, name, args):
    with pytest.raises(TypeError) as e:
        getattr(Q, name)(*args(mol, *maps))
    assert str(e.value) == no_match(name, *PROTOTYPES[name])


@pytest.mark.parametrize("name, count", [("rscc", 6), ("rsr", 6), ("qscore", 5), ("ediam", 4), ("coverage", 4)])
def test_one_argument_too_many_joins_the_count_and_no_match_messages(mol, maps, name, count):
    with pytest.raises(TypeError) as e:
        getattr(Q, name)(mol, maps[0], *[None] * (count - 1))
    assert str(e.value) == (f"{name} expected at most {count} arguments, got {count + 1}\n"
                            f"Additional information:\n" + no_match(name, *PROTOTYPES[name]))


def test_the_mask_is_converted_only_inside_the_chosen_form(mol, maps):
    # In coverage the third argument is the mask: 2.0 passes dispatch untested.
    for args in [(mol, maps[0], 2.0), (mol, maps[0], 7, proxies.CoverageOptions())]:
        with pytest.raises(TypeError) as e:
            Q.coverage(*args)
        assert str(e.value) == "Expected OEUnaryAtomPred or None for mask parameter."


# ------------------------------------------------------------ core errors

@pytest.mark.parametrize("call, message", [
    (lambda m, g, c: Q.rscc(m, g, 2.0), "calc_grid is required (auto-generation not yet supported)"),
    (lambda m, g, c: Q.rsr(m, g, 0.0, None, c), "Resolution must be positive"),
    (lambda m, g, c: Q.qscore(m, g, -1.0), "Resolution must be positive"),
    (lambda m, g, c: Q.ediam(m, g, 2.0, oechem.OEHasResidueNumber(99)),
     "No scorable heavy atoms after applying mask"),
])
def test_core_errors_become_value_errors(mol, maps, call, message):
    with pytest.raises(ValueError) as e:
        call(mol, *maps)
    assert str(e.value) == message


def test_mask_selects_the_scored_atoms(mol, maps):
    grid, calc = maps
    _, by_atom, by_residue = read(Q.rscc(mol, grid, 2.0, oechem.OEHasResidueNumber(2), calc))
    assert [r[0][1] for r in by_residue] == [2] and sorted(by_atom) == [4, 5, 6, 7]


# ------------------------------------------------------------ results

def test_every_result_is_an_independent_copy_that_outlives_its_inputs(maps):
    mol = build_molecule()
    grid, calc = maps
    first = Q.rscc(mol, grid, 2.0, None, calc)
    second = Q.rscc(mol, grid, 2.0, None, calc)
    assert isinstance(first, proxies.DensityScoreResult)
    before = read(second)
    Q.UIntDoubleMap___setitem__(Q.DensityScoreResult_by_atom_get(first), 0, 123.0)
    Q.DensityScoreResult_overall_set(first, -1.0)
    assert read(second) == before
    del mol, grid, calc, maps
    gc.collect()
    assert read(second) == before
    assert read(first)[1][0] == 123.0


def test_scores_assign_radii_to_the_caller_molecule(mol, maps):
    assert all(a.GetRadius() == 0 for a in mol.GetAtoms())
    Q.ediam(mol, maps[0], 2.0)
    assert {a.GetAtomicNum(): a.GetRadius() for a in mol.GetAtoms() if a.GetAtomicNum() != 1}[6] > 0


# ------------------------------------------------------------ DensityCalculator

CELL = (20.0, 16.0, 18.0, 90.0, 90.0, 90.0)


@pytest.fixture
def calculator():
    ops = Q.SymOp_ParseAll("x,y,z; -x,y+1/2,-z")
    return proxies.DensityCalculator(proxies.UnitCell(*CELL), ops)


def grid_values(grid):
    return np.array(grid.GetValues())


def test_calculate_defaults_equal_the_declared_ones(calculator, mol, maps):
    grid = maps[0]
    short = Q.DensityCalculator_Calculate(calculator, mol, grid, 2.0)
    full = Q.DensityCalculator_Calculate(calculator, mol, grid, 2.0, None, 0.35, 46.0, False, 1)
    assert isinstance(short, oegrid.OEScalarGrid)
    assert (short.GetXDim(), short.GetYDim(), short.GetZDim(), short.GetSpacing()) == \
        (grid.GetXDim(), grid.GetYDim(), grid.GetZDim(), grid.GetSpacing())
    assert np.array_equal(grid_values(short), grid_values(full))
    for shorter_call in [(None, 0.35), (None, 0.35, 46.0), (None, 0.35, 46.0, False)]:
        assert np.array_equal(grid_values(Q.DensityCalculator_Calculate(calculator, mol, grid, 2.0, *shorter_call)),
                              grid_values(full))
    no_solvent = Q.DensityCalculator_Calculate(calculator, mol, grid, 2.0, None, 0.0)
    assert not np.array_equal(grid_values(no_solvent), grid_values(full))
    with_h = Q.DensityCalculator_Calculate(calculator, mol, grid, 2.0, None, 0.35, 46.0, True)
    assert not np.array_equal(grid_values(with_h), grid_values(full))


def test_calculate_argument_rules(calculator, mol, maps):
    grid = maps[0]
    protos = PROTOTYPES["DensityCalculator_Calculate"]
    for args in [(2.0, None, 0.35, 46.0, 1),          # 1 is not a bool
                 (2.0, None, 0.35, 46.0, False, -1),  # n_scale_shells out of range
                 (None,)]:                            # resolution None
        with pytest.raises(TypeError) as e:
            Q.DensityCalculator_Calculate(calculator, mol, grid, *args)
        assert str(e.value) == no_match("DensityCalculator_Calculate", *protos)
    with pytest.raises(TypeError) as e:
        Q.DensityCalculator_Calculate(calculator, mol, grid, 2.0, None, 0.35, 46.0, False, 1, 0)
    assert str(e.value).startswith("DensityCalculator_Calculate expected at most 9 arguments, got 10\n"
                                   "Additional information:\nWrong number")
    with pytest.raises(TypeError) as e:
        Q.DensityCalculator_Calculate(None, mol, grid, 2.0)
    assert str(e.value) == ("in method 'DensityCalculator_Calculate', argument 1 of type "
                            "'Quorvelan::DensityCalculator const *'")


@pytest.mark.parametrize("args, message", [
    ((2.0, None, 0.35, 46.0, False, 0), "n_scale_shells must be >= 1"),
    ((0.0,), "Resolution must be positive"),
    ((2.0, oechem.OEHasAtomicNum(1)), "No scorable atoms with known scattering factors"),
])
def test_calculate_core_errors(calculator, mol, maps, args, message):
    with pytest.raises(ValueError) as e:
        Q.DensityCalculator_Calculate(calculator, mol, maps[0], *args)
    assert str(e.value) == message


SYMOPS_T = "std::vector< Quorvelan::SymOp,std::allocator< Quorvelan::SymOp > > const &"


def test_new_calculator_arguments():
    cell = proxies.UnitCell(*CELL)
    op = Q.SymOp_Parse("x,y,z")
    bare = Q.new_DensityCalculator(cell, [])
    assert type(bare).__name__ == "SwigPyObject" and bare.own()
    for args, error, message in [
        ((cell, [op, 5]), TypeError, f"in method 'new_DensityCalculator', argument 2 of type '{SYMOPS_T}'"),
        ((cell, None), TypeError, f"invalid null reference in method 'new_DensityCalculator', argument 2 of type "
                                  f"'{SYMOPS_T}'"),
        ((op, []), TypeError, "in method 'new_DensityCalculator', argument 1 of type 'Quorvelan::UnitCell const &'"),
        ((None, []), TypeError, "invalid null reference in method 'new_DensityCalculator', argument 1 of type "
                                "'Quorvelan::UnitCell const &'"),
        ((cell,), TypeError, "new_DensityCalculator expected 2 arguments, got 1"),
    ]:
        with pytest.raises(error) as e:
            Q.new_DensityCalculator(*args)
        assert str(e.value) == message


def test_calculator_keeps_its_own_cell_and_operators(mol, maps):
    grid = maps[0]
    cell = proxies.UnitCell(*CELL)
    ops = proxies.SymOpVector(Q.SymOp_ParseAll("x,y,z; -x,y+1/2,-z"))
    calculator = proxies.DensityCalculator(cell, ops)
    before = grid_values(Q.DensityCalculator_Calculate(calculator, mol, grid, 2.0))
    cell.a = 40.0
    ops.pop()
    del cell, ops
    gc.collect()
    assert np.array_equal(grid_values(Q.DensityCalculator_Calculate(calculator, mol, grid, 2.0)), before)
    # The same operators from a plain list give the same map.
    from_list = proxies.DensityCalculator(proxies.UnitCell(*CELL), list(Q.SymOp_ParseAll("x,y,z; -x,y+1/2,-z")))
    assert np.array_equal(grid_values(Q.DensityCalculator_Calculate(from_list, mol, grid, 2.0)), before)


def test_deleting_a_calculator(mol, maps):
    calculator = proxies.DensityCalculator(proxies.UnitCell(*CELL), [])
    assert Q.delete_DensityCalculator(None) is None
    with pytest.raises(TypeError) as e:
        Q.delete_DensityCalculator(proxies.UnitCell(*CELL))
    assert str(e.value) == "in method 'delete_DensityCalculator', argument 1 of type 'Quorvelan::DensityCalculator *'"
    assert Q.delete_DensityCalculator(calculator) is None
    # A destroyed calculator is refused, not used.
    with pytest.raises(TypeError, match="argument 1 of type 'Quorvelan::DensityCalculator const \\*'"):
        Q.DensityCalculator_Calculate(calculator, mol, maps[0], 2.0)
