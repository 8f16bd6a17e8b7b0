"""Sharing the type table with an independent implementation of the same
runtime version: the stand-in toolkit's generated bindings. Each case runs
in a fresh interpreter, since the import order is the point."""
import pytest

from runtime_support import run, run_json

TOOLKIT_RECORDS = ["_p_OEChem__OEAtomBase", "_p_OEChem__OEMolBase", "_p_OESystem__OEScalarGrid",
                   "_p_OESystem__OEUnaryPredicateT_OEChem__OEAtomBase_t"]

# Runs after both imports: describes the ring as JSON.
DESCRIBE = """
import json, sys
from runtime_support import ring, admitted, our_table
tables = ring()
ours = our_table(tables)
theirs = next(t for t in tables if t is not ours)
toolkit = %r
print(json.dumps({
    "tables": len(tables),
    "published_first": "ours" if tables[0] is ours else "theirs",
    "same_toolkit_records": all(ours["resolved"][n] == theirs["resolved"][n] for n in toolkit),
    "toolkit_records_owner": sorted({"ours" if ours["resolved"][n] == ours["initial"][n] else "theirs"
                                     for n in toolkit}),
    "own_records_kept": all(ours["resolved"][n] == ours["initial"][n]
                            for n in ours["initial"] if n.startswith("_p_Quorvelan__")),
    "mol_admits": sorted(set(admitted(ours["resolved"]["_p_OEChem__OEMolBase"]))),
}))
""" % TOOLKIT_RECORDS


@pytest.mark.parametrize("order, first_published", [
    ("from openeye import oechem, oegrid\nimport _quorvelan", "theirs"),
    ("import _quorvelan\nfrom openeye import oechem, oegrid", "ours"),
])
def test_one_capsule_one_ring_shared_toolkit_records(order, first_published):
    ring = run_json(order + "\n" + DESCRIBE)
    assert ring["tables"] == 2
    assert ring["published_first"] == first_published
    # The records of the toolkit's types are the earlier module's, and both
    # modules use them; every equivalence the toolkit registered is on them.
    assert ring["same_toolkit_records"]
    assert ring["toolkit_records_owner"] == ["theirs" if first_published == "theirs" else "ours"]
    assert ring["own_records_kept"]
    assert {"_p_OEChem__OEMolBase", "_p_OEChem__OEGraphMol"} <= set(ring["mol_admits"])


@pytest.mark.parametrize("first", ["toolkit", "quorvelan"])
def test_toolkit_objects_through_the_shared_table(first):
    imports = ["from openeye import oechem, oegrid", "import _quorvelan as Q"]
    if first == "quorvelan":
        imports.reverse()
    result = run_json("\n".join(imports) + """
import json, sys
grid = oegrid.OEScalarGrid(3, 4, 5, 1.0, 2.0, 3.0, 0.5)
mol = oechem.OEGraphMol()
atom = mol.NewAtom(6)
# With the toolkit's packages unimportable only the shared table is left.
blocked = {name: sys.modules[name] for name in ("openeye.oechem", "openeye.oegrid")}
sys.modules.update(dict.fromkeys(blocked))
params, residue = Q.get_grid_params(grid), Q.Residue_FromAtom(atom)
# OEGraphMol is admitted by the shared OEMolBase record (through the toolkit's
# conversion); the new grid needs openeye.oegrid for the hand-over.
sys.modules["openeye.oegrid"] = blocked["openeye.oegrid"]
padded = Q.wrap_and_pad_grid(grid, mol, 10.0, 10.0, 10.0)
out = {"grid": Q.GridParams_z_dim_get(params), "atom": Q.Residue_name_get(residue),
       "molecule": [type(padded).__name__, padded.GetXDim() > 3]}
sys.modules.update(blocked)
Q.delete_GridParams(params)
Q.delete_Residue(residue)
print(json.dumps(out))
""")
    assert result == {"grid": 5, "atom": "UNL", "molecule": ["OEScalarGrid", True]}


def test_stand_in_keeps_working_after_our_classes_register():
    result = run_json("""
import json
from openeye import oechem, oegrid
import _quorvelan as Q
import proxies  # registers every class the module has
mol = oechem.OEGraphMol()
a, b = mol.NewAtom(6), mol.NewAtom(8)
mol.NewBond(a, b)
mol.SetCoords(b, (1.0, 2.0, 3.0))
grid = oegrid.OEScalarGrid(2, 2, 2, 0.0, 0.0, 0.0, 1.0)
grid.SetValue(1, 1, 1, 4.5)
params = Q.get_grid_params(grid)
print(json.dumps([type(a).__name__, [x.GetIdx() for x in mol.GetAtoms()], mol.GetCoords(b),
                  grid.GetValue(1, 1, 1), type(params).__name__, type(oechem.OEIsHeavy()).__name__]))
""")
    assert result == ["OEAtomBase", [0, 1], [1.0, 2.0, 3.0], 4.5, "GridParams", "OEIsHeavy"]


@pytest.mark.parametrize("first", ["toolkit", "quorvelan"])
def test_clean_exit_with_objects_alive(first):
    imports = ["from openeye import oechem, oegrid", "import _quorvelan as Q", "import proxies"]
    if first == "quorvelan":
        imports = imports[1:] + imports[:1]
    proc = run("\n".join(imports) + """
grid = oegrid.OEScalarGrid(2, 2, 2, 0.0, 0.0, 0.0, 1.0)
kept = [Q.get_grid_params(grid), proxies.GridParams(), Q.new_GridParams(), grid, oechem.OEGraphMol()]
kept[2].disown()
print("done")
""", leaks_on_purpose=True)
    assert (proc.returncode, proc.stderr, proc.stdout) == (0, "", "done\n")


def test_exec_slot_rerun_neither_duplicates_nor_resolves_again():
    result = run_json("""
import json, sys
import _quorvelan
from openeye import oechem
from runtime_support import ring, our_table
before = ring()
del sys.modules["_quorvelan"]
import _quorvelan
after = ring()
print(json.dumps([len(before), len(after), our_table(before)["resolved"] == our_table(after)["resolved"],
                  _quorvelan.AtomRadius_ADAPTIVE]))
""")
    assert result == [2, 2, True, 3]


def test_pointer_objects_of_another_runtime_version_are_not_ours(v4_python_path):
    result = run_json("""
import json, _quorvelan as Q
from openeye import oegrid
v4 = oegrid.OEScalarGrid(2, 2, 2, 0.0, 0.0, 0.0, 1.0).this
p = Q.new_GridParams()
out = [type(v4).__qualname__]
try:
    p.append(v4)
except TypeError as e:
    out.append(str(e))
out.append(p == v4)
Q.delete_GridParams(p)
print(json.dumps(out))
""", first_path=v4_python_path)
    assert result == ["SwigPyObject", "Attempt to append a non SwigPyObject", False]


def test_pointer_objects_of_a_peer_are_recognised():
    result = run_json("""
import json, _quorvelan as Q
from openeye import oegrid
peer = oegrid.OEScalarGrid(2, 2, 2, 0.0, 0.0, 0.0, 1.0).this
p = Q.new_GridParams()
p.append(peer)
print(json.dumps([type(peer) is type(p), p.next() is peer, repr(peer).startswith("<Swig Object of type 'OESystem::OEScalarGrid *'")]))
p.disown()
""", leaks_on_purpose=True)
    assert result == [False, True, True]


def test_peer_objects_released_after_our_capsule_still_find_their_destroy_function():
    # Our capsule is published first; the stand-in registers its classes on
    # the shared grid record. A grid released after the capsule (here: held by
    # the runtime module, whose capsule attribute is cleared first) must still
    # be destroyed by the stand-in, not reported as a leak.
    proc = run("""
import sys, _quorvelan
from openeye import oegrid
sys.modules["swig_runtime_data5"].zz_kept = oegrid.OEScalarGrid(2, 2, 2, 0.0, 0.0, 0.0, 1.0)
print("done")
""")
    assert (proc.returncode, proc.stderr, proc.stdout) == (0, "", "done\n")
