"""The module's method table: all 443 entries, in their groups and order, with
the calling convention of each entry.

The module dictionary keeps the functions in table order (the interpreter
adds them in order when it makes the module, before the constants). The
calling convention is not visible from Python, so each entry is called with
far too many arguments: the interpreter itself refuses that for one-object
entries ("takes exactly one argument") and no-argument entries ("takes no
arguments"), while a tuple entry runs and refuses the count on its own (or,
for a comparison, answers NotImplemented).
"""
import re
import types

import pytest

import _quorvelan as Q

# (group, entries, one-object, no-argument); a group is a class (its
# functions are `Class_*`, `new_Class`, `delete_Class`) or a tuple of module
# functions in table order.
GROUPS = [
    ("SwigPyIterator", 18, 7, 0),
    ("DoubleVector", 35, 19, 0),
    ("UnsignedIntVector", 35, 19, 0),
    ("SymOpVector", 35, 19, 0),
    ("ResidueDoubleMap", 33, 20, 0),
    ("UIntDoubleMap", 33, 20, 0),
    ("Double3Array", 24, 14, 0),
    ("Double9Array", 24, 14, 0),
    ("Residue", 17, 8, 0),
    ("UnitCell", 24, 12, 0),
    ("SymOp", 14, 7, 0),
    ("QScoreOptions", 18, 9, 1),
    ("RsccOptions", 10, 5, 1),
    ("RsrOptions", 10, 5, 1),
    ("CoverageOptions", 6, 3, 1),
    ("DensityScoreResult", 11, 6, 1),
    ("GridParams", 18, 9, 1),
    (("get_grid_params", "interpolate_density", "interpolate_density_batch", "get_atom_grid_points",
      "interpolate_density_periodic", "interpolate_density_periodic_batch"), 6, 1, 0),
    ("CromerMannCoeffs", 11, 5, 1),
    ("ScatteringFactorEntry", 10, 5, 1),
    (("get_scattering_factors",), 1, 0, 0),
    ("DensityCalculator", 5, 2, 0),
    (("rscc", "rsr", "qscore", "ediam", "coverage", "scale_map", "combine_maps", "diff_to_calc",
      "wrap_and_pad_grid", "_get_scattering_factor_table_vec"), 10, 0, 1),
    ("ScatteringFactorEntryVector", 35, 19, 0),
]
CLASSES = [g for g, *_ in GROUPS if isinstance(g, str)]


def group_of(name):
    for cls in CLASSES:
        if name.startswith(cls + "_") or name in ("new_" + cls, "delete_" + cls):
            return cls
    for g, *_ in GROUPS:
        if not isinstance(g, str) and name in g:
            return g
    return None


def convention(fn):
    try:
        fn(*([None] * 50))
    except TypeError as e:
        text = str(e)
    else:
        return "tuple"  # it ran: the comparison functions answer NotImplemented
    if re.search(r"takes no arguments \(50 given\)", text):
        return "noargs"
    if re.search(r"takes exactly one argument \(50 given\)", text):
        return "one"
    return "tuple"


@pytest.fixture(scope="module")
def table():
    """The module's functions in table order."""
    return [(name, value) for name, value in vars(Q).items() if isinstance(value, types.BuiltinFunctionType)]


def test_entries_form_the_groups_in_order(table):
    names = [name for name, _ in table]
    assert len(names) == len(set(names))
    unknown = [n for n in names if group_of(n) is None]
    assert unknown == []
    runs = []
    for name in names:
        g = group_of(name)
        if runs and runs[-1][0] == g:
            runs[-1][1].append(name)
        else:
            runs.append((g, [name]))
    present = {g for g, _ in runs}
    missing = [g for g, *_ in GROUPS if g not in present]
    assert missing == [], "groups not in the table"
    assert [(g, len(members)) for g, members in runs] == [(g, n) for g, n, *_ in GROUPS]
    assert len(names) == 443
    for g, members in runs:
        if isinstance(g, str):
            tail = (["delete_" + g, g + "_swigregister"] if g == "SwigPyIterator"
                    else ["delete_" + g, g + "_swigregister", g + "_swiginit"])
            assert members[-len(tail):] == tail
        else:
            assert tuple(members) == g


def test_calling_conventions_per_group(table):
    counts = {}
    for name, fn in table:
        kind = convention(fn)
        per_group = counts.setdefault(group_of(name), {"one": 0, "noargs": 0, "tuple": 0})
        per_group[kind] += 1
    expected = {g: {"one": one, "noargs": none, "tuple": n - one - none} for g, n, one, none in GROUPS}
    assert counts == expected
    totals = {k: sum(c[k] for c in counts.values()) for k in ("tuple", "one", "noargs")}
    assert totals == {"tuple": 206, "one": 228, "noargs": 9}


def test_no_entry_has_a_docstring(table):
    assert [name for name, fn in table if fn.__doc__ is not None] == []
