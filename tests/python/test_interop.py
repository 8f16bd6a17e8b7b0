"""The toolkit's own Python objects as arguments and results: through the
shared type table (runtime-5 stand-in, in this process) and through the
instance test and `this` address (runtime-4 stand-in, in its own process)."""
import pytest

import _quorvelan as Q
from openeye import oechem, oegrid
from runtime_support import run_json


def grid_2x2x2(values=(1, 2, 3, 4, 5, 6, 7, 8)):
    g = oegrid.OEScalarGrid(2, 2, 2, 0.5, 0.5, 0.5, 1.0)
    g.SetValues(values)
    return g


def test_grid_through_the_shared_table():
    params = Q.get_grid_params(oegrid.OEScalarGrid(3, 4, 5, 1.0, 2.0, 3.0, 0.5))
    assert [Q.GridParams_x_dim_get(params), Q.GridParams_z_dim_get(params)] == [3, 5]
    assert Q.GridParams_x_origin_get(params) == pytest.approx(0.5)
    Q.delete_GridParams(params)


@pytest.mark.parametrize("argument, text", [
    (None, "Null reference."),
    (5, "Expected OEScalarGrid-derived object."),
    (oechem.OEGraphMol(), "Expected OEScalarGrid-derived object."),
])
def test_grid_refusals(argument, text):
    with pytest.raises(TypeError) as info:
        Q.get_grid_params(argument)
    assert str(info.value) == text


def test_foreign_pointer_object_in_this_is_refused_not_misread():
    grid = oegrid.OEScalarGrid(3, 4, 5, 1.0, 2.0, 3.0, 0.5)
    params = Q.new_GridParams()
    grid.this = params  # an OEScalarGrid instance carrying another class's pointer object
    with pytest.raises(TypeError, match="^Expected OEScalarGrid-derived object.$"):
        Q.get_grid_params(grid)
    Q.delete_GridParams(params)


def test_atom_and_molecule_through_the_shared_table():
    mol = oechem.OEGraphMol()
    atom = mol.NewAtom(6)
    res = oechem.OEResidue()
    res.SetName("GLY")
    oechem.OEAtomSetResidue(atom, res)
    r = Q.Residue_FromAtom(atom)
    assert Q.Residue_name_get(r) == "GLY"
    Q.delete_Residue(r)
    for argument, text in [(None, "Null reference."), (mol, "Expected OEAtomBase-derived object.")]:
        with pytest.raises(TypeError) as info:
            Q.Residue_FromAtom(argument)
        assert str(info.value) == text


def test_new_grid_handed_over_to_the_toolkit():
    a, b = grid_2x2x2(), grid_2x2x2([1] * 8)
    total = Q.combine_maps(a, b, Q.MapOp_ADD)
    assert type(total) is oegrid.OEScalarGrid
    assert total.GetValues() == [2, 3, 4, 5, 6, 7, 8, 9] and total.this.own()
    del total  # the toolkit object destroys the new grid (once: a second time would crash)


@pytest.mark.parametrize("this", [None, 5, "another record"])
def test_hand_over_refuses_a_toolkit_object_it_cannot_fill(monkeypatch, this):
    a, b = grid_2x2x2(), grid_2x2x2()
    params = Q.new_GridParams()
    fake = type("Fake", (), {} if this is None else {"this": params if this == "another record" else this})
    monkeypatch.setattr(oegrid, "OEScalarGrid", fake)
    with pytest.raises(TypeError, match="^Expected OEScalarGrid-derived object.$"):
        Q.combine_maps(a, b, Q.MapOp_ADD)
    Q.delete_GridParams(params)


def test_mask_accepts_only_toolkit_predicates():
    mol = oechem.OEGraphMol()
    mol.SetCoords(mol.NewAtom(6), (1.0, 1.0, 1.0))
    grid = grid_2x2x2()
    for mask in (5, Q.new_GridParams()):
        with pytest.raises(TypeError, match="^Expected OEUnaryAtomPred or None for mask parameter.$"):
            Q.ediam(mol, grid, 2.0, mask)
    with pytest.raises(ValueError, match="No scorable heavy atoms after applying mask"):
        Q.ediam(mol, grid, 2.0, oechem.OENotAtom(oechem.OEIsHeavy()))


# ---- the runtime-4 stand-in: nothing shared, the instance route only --------

V4_GRID = """
import json, sys, _quorvelan as Q
from openeye import oechem, oegrid
def grid_2x2x2(values=(1, 2, 3, 4, 5, 6, 7, 8)):
    g = oegrid.OEScalarGrid(2, 2, 2, 0.5, 0.5, 0.5, 1.0)
    g.SetValues(values)
    return g
def failure(call, *args):
    try:
        call(*args)
    except TypeError as e:
        return str(e)
out = {}
"""


def test_runtime4_grid_through_the_instance_route(v4_python_path):
    result = run_json(V4_GRID + """
import proxies  # the GridParams results are freed by their class
grid = oegrid.OEScalarGrid(3, 4, 5, 1.0, 2.0, 3.0, 0.5)
# Without openeye.oegrid the instance test cannot be made; the next call retries.
saved = sys.modules["openeye.oegrid"]
sys.modules["openeye.oegrid"] = None
out["unimportable"] = failure(Q.get_grid_params, grid)
sys.modules["openeye.oegrid"] = saved
out["retried"] = Q.GridParams_y_dim_get(Q.get_grid_params(grid))
out["dims"] = [Q.GridParams_x_dim_get(Q.get_grid_params(grid)), Q.GridParams_z_dim_get(Q.get_grid_params(grid))]
empty = oegrid.OEScalarGrid.__new__(oegrid.OEScalarGrid)          # no `this` at all
out["no_this"] = failure(Q.get_grid_params, empty)
wrong = oegrid.OEScalarGrid(1, 1, 1, 0.0, 0.0, 0.0, 1.0)
params = Q.new_GridParams()
wrong.this = params                                                 # a runtime-5 pointer object of another class
out["our_pointer_object"] = failure(Q.get_grid_params, wrong)
out["atom_as_grid"] = failure(Q.get_grid_params, oechem.OEGraphMol().NewAtom(6))
Q.delete_GridParams(params)
print(json.dumps(out))
""", first_path=v4_python_path)
    assert result == {"dims": [3, 5], "no_this": "Expected OEScalarGrid-derived object.",
                      "our_pointer_object": "Expected OEScalarGrid-derived object.",
                      "atom_as_grid": "Expected OEScalarGrid-derived object.",
                      "unimportable": "Expected OEScalarGrid-derived object.", "retried": 4}


def test_runtime4_atom_molecule_mask_and_returned_grid(v4_python_path):
    result = run_json(V4_GRID + """
mol = oechem.OEGraphMol()
atom = mol.NewAtom(6)
mol.SetCoords(atom, (1.0, 1.0, 1.0))
res = oechem.OEResidue()
res.SetName("SER")
oechem.OEAtomSetResidue(atom, res)
residue = Q.Residue_FromAtom(atom)
out["atom"] = Q.Residue_name_get(residue)
Q.delete_Residue(residue)
out["grid_as_atom"] = failure(Q.Residue_FromAtom, grid_2x2x2())
total = Q.combine_maps(grid_2x2x2(), grid_2x2x2([1] * 8), Q.MapOp_ADD)
out["returned"] = [type(total) is oegrid.OEScalarGrid, total.GetValues()]
del total
# The hand-over imports openeye.oegrid anew each time: unimportable, the call fails.
a, b = grid_2x2x2(), grid_2x2x2()
saved = sys.modules["openeye.oegrid"]
sys.modules["openeye.oegrid"] = None
try:
    Q.combine_maps(a, b, Q.MapOp_ADD)
except ImportError:
    out["hand_over_unimportable"] = True
sys.modules["openeye.oegrid"] = saved
heavy = Q.ediam(mol, grid_2x2x2(), 2.0, oechem.OEIsHeavy())
Q.delete_DensityScoreResult(heavy)
try:  # the mask is really applied: no atom passes it
    Q.ediam(mol, grid_2x2x2(), 2.0, oechem.OENotAtom(oechem.OEIsHeavy()))
except ValueError as e:
    out["mask"] = str(e)
out["int_mask"] = failure(Q.ediam, mol, grid_2x2x2(), 2.0, 5)
out["not_a_predicate"] = failure(Q.ediam, mol, grid_2x2x2(), 2.0, oechem.OEResidue())
print(json.dumps(out))
""", first_path=v4_python_path)
    assert result == {"atom": "SER", "grid_as_atom": "Expected OEAtomBase-derived object.",
                      "returned": [True, [2, 3, 4, 5, 6, 7, 8, 9]], "hand_over_unimportable": True,
                      "mask": "No scorable heavy atoms after applying mask", "int_mask": "Expected OEUnaryAtomPred or None for mask parameter.",
                      "not_a_predicate": "Expected OEUnaryAtomPred or None for mask parameter."}


def test_runtime4_optional_grid_through_the_instance_route(v4_python_path):
    # calc_grid: the dispatcher only asks whether it is an OEScalarGrid; the
    # case function then needs a usable `this`.
    result = run_json(V4_GRID + """
import proxies  # the score results are freed by their class
mol = oechem.OEGraphMol()
mol.SetCoords(mol.NewAtom(6), (1.0, 1.0, 1.0))
grid = grid_2x2x2()
out["grid"] = Q.DensityScoreResult_ToString(Q.rscc(mol, grid, 2.0, None, grid_2x2x2()))
try:  # None is an absent calc_grid, which the core refuses
    Q.rscc(mol, grid, 2.0, None, None)
except ValueError as e:
    out["none"] = str(e)
out["no_this"] = failure(Q.rscc, mol, grid, 2.0, None, oegrid.OEScalarGrid.__new__(oegrid.OEScalarGrid))
out["molecule"] = failure(Q.rscc, mol, grid, 2.0, None, mol).splitlines()[0]
print(json.dumps(out))
""", first_path=v4_python_path)
    assert result.pop("grid").endswith("residues=1, atoms=1)")
    assert result == {"none": "calc_grid is required (auto-generation not yet supported)",
                      "no_this": "Expected OEScalarGrid or None.",
                      "molecule": "Wrong number or type of arguments for overloaded function 'rscc'."}
