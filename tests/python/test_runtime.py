"""The module as the interpreter sees it: constants, method table, the
pointer object, registration and attach, owned results and the failure
rules of the wrappers."""
import re
import sys
import weakref

import pytest

import _quorvelan as Q
from runtime_support import run, run_json

CONSTANTS = {
    "QUORVELAN_VERSION_MAJOR": 0, "QUORVELAN_VERSION_MINOR": 2, "QUORVELAN_VERSION_PATCH": 1,
    "MapOp_ADD": 0, "MapOp_SUBTRACT": 1, "MapOp_MIN": 2, "MapOp_MAX": 3,
    "RadialSampling_FIXED": 0, "RadialSampling_ADAPTIVE": 1,
    "AtomRadius_FIXED": 0, "AtomRadius_SCALED": 1, "AtomRadius_BINNED": 2, "AtomRadius_ADAPTIVE": 3,
}

# The groups of the method table in order: (members, entries, one-object, no-argument).
# A class group holds X_*, new_X and delete_X; the function groups are listed by name.
SCORE_FUNCTIONS = ["rscc", "rsr", "qscore", "ediam", "coverage"]
MAP_FUNCTIONS = ["scale_map", "combine_maps", "diff_to_calc", "wrap_and_pad_grid",
                 "_get_scattering_factor_table_vec"]
GRID_FUNCTIONS = ["interpolate_density", "interpolate_density_batch", "get_atom_grid_points",
                  "interpolate_density_periodic", "interpolate_density_periodic_batch"]
GROUPS = [
    ("SwigPyIterator", 18, 7, 0), ("DoubleVector", 35, 19, 0), ("UnsignedIntVector", 35, 19, 0),
    ("SymOpVector", 35, 19, 0), ("ResidueDoubleMap", 33, 20, 0), ("UIntDoubleMap", 33, 20, 0),
    ("Double3Array", 24, 14, 0), ("Double9Array", 24, 14, 0), ("Residue", 17, 8, 0),
    ("UnitCell", 24, 12, 0), ("SymOp", 14, 7, 0), ("QScoreOptions", 18, 9, 1),
    ("RsccOptions", 10, 5, 1), ("RsrOptions", 10, 5, 1), ("CoverageOptions", 6, 3, 1),
    ("DensityScoreResult", 11, 6, 1), ("GridParams", 18, 9, 1),
    (["get_grid_params"] + GRID_FUNCTIONS, 6, 1, 0),
    ("CromerMannCoeffs", 11, 5, 1), ("ScatteringFactorEntry", 10, 5, 1),
    (["get_scattering_factors"], 1, 0, 0), ("DensityCalculator", 5, 2, 0),
    (SCORE_FUNCTIONS + MAP_FUNCTIONS, 10, 0, 1), ("ScatteringFactorEntryVector", 35, 19, 0),
]
ATTACHED = {"SwigPyIterator"}  # no constructor, no attach function


def pointer(result):
    """The pointer object of a result, whether or not a proxy class is registered."""
    return getattr(result, "this", result)


def functions():
    """The module's functions, in method-table order."""
    return [name for name, value in vars(Q).items() if callable(value) and not name.startswith("__")]


def in_group(name, group):
    if isinstance(group, list):
        return name in group
    if name in ("new_" + group, "delete_" + group):
        return True
    if not name.startswith(group + "_"):
        return False
    # SymOp_* must not take SymOpVector_*, Double3Array_* is not Double9Array_*.
    return not any(name.startswith(other + "_") for other, *_ in GROUPS
                   if isinstance(other, str) and other != group and other.startswith(group))


def convention(fn):
    """How an entry takes its arguments, told by the interpreter's or the
    wrapper's answer to ten arguments (no entry takes that many; comparison
    functions answer NotImplemented)."""
    try:
        fn(*[None] * 10)
        return "tuple"
    except TypeError as e:
        text = str(e)
    if "takes no arguments" in text:
        return "none"
    if "takes exactly one argument" in text:
        return "one"
    return "tuple"


def test_constants_read_back_as_ints():
    for name, value in CONSTANTS.items():
        assert type(getattr(Q, name)) is int and getattr(Q, name) == value, name
    names = list(vars(Q))
    assert [n for n in names if n in CONSTANTS] == list(CONSTANTS)


def test_method_table_groups_in_order_with_their_conventions():
    names = functions()
    position = 0
    for group, entries, one_object, no_argument in GROUPS:
        members = [n for n in names if in_group(n, group)]
        if not members:
            continue  # written by a later task
        label = group if isinstance(group, str) else group[0]
        start = names.index(members[0])
        assert start >= position, f"{label} out of order"
        assert names[start:start + len(members)] == members, f"{label} not contiguous"
        position = start + len(members)
        assert len(members) == entries, label
        kinds = [convention(getattr(Q, n)) for n in members]
        assert kinds.count("one") == one_object and kinds.count("none") == no_argument, label
        if isinstance(group, str):
            tail = ["delete_" + group, group + "_swigregister"] + ([] if group in ATTACHED else [group + "_swiginit"])
            assert members[-len(tail):] == tail, label
    assert all(getattr(Q, n).__doc__ is None for n in names)


def test_runtime_module_offers_the_three_types_and_the_capsule():
    runtime = sys.modules["swig_runtime_data5"]
    for short, doc in [("SwigPyObject", "Swig object holding a C/C++ pointer"),
                       ("SwigPyPacked", "Swig object holding a C/C++ function pointer"),
                       ("SwigVarLink", "Swig variable link object")]:
        t = getattr(runtime, short)
        assert (t.__module__, t.__qualname__, t.__doc__) == ("swig_runtime_data5", short, doc)
    assert type(runtime.type_pointer_capsule).__name__ == "PyCapsule"


@pytest.fixture
def params():
    """A bare owning pointer object of a GridParams, destroyed at the end."""
    p = Q.new_GridParams()
    yield p
    Q.delete_GridParams(p)


def test_pointer_object_ownership_methods(params):
    assert (type(params).__module__, type(params).__qualname__) == ("swig_runtime_data5", "SwigPyObject")
    assert params.own() is True
    assert params.disown() is None and params.own() is False
    assert params.acquire() is None and params.own() is True
    assert params.own(0) is True and params.own() is False
    assert params.own("yes") is False and params.own() is True
    assert params.next() is None


def test_pointer_object_repr_int_and_equality(params):
    assert re.fullmatch(r"<Swig Object of type 'Quorvelan::GridParams \*' at 0x[0-9a-f]+>", repr(params))
    assert params.__repr__() == repr(params)
    assert int(params) != 0
    e = Q.new_ScatteringFactorEntry()
    try:
        first, second = (pointer(Q.ScatteringFactorEntry_coeffs_get(e)) for _ in range(2))
        assert first is not second and first == second and not first != second
        assert int(first) == int(second) and first != params
        assert first.__eq__(int(first)) is NotImplemented and first.__lt__(second) is NotImplemented
        with pytest.raises(TypeError):
            first < second
    finally:
        Q.delete_ScatteringFactorEntry(e)


def test_pointer_object_chain(params):
    other, third = Q.new_GridParams(), Q.new_GridParams()
    params.append(other)
    assert params.next() is other
    assert repr(params) == repr(params).split(">")[0] + ">" + repr(other)
    params.append(third)  # first after params; the rest of the chain follows
    assert params.next() is third and third.next() is other
    with pytest.raises(TypeError, match="^Attempt to append a non SwigPyObject$"):
        params.append(5)
    with pytest.raises(ValueError):
        other.append(params)  # would close a loop
    for p in (other, third):
        Q.delete_GridParams(p)


def test_pointer_object_takes_attributes_and_weak_references(params):
    params.__swig_container = "kept"
    assert params.__swig_container == "kept"
    ref = weakref.ref(params)
    assert ref() is params


def test_attach_sets_this_then_chains():
    class Proxy:
        pass
    proxy, first, second = Proxy(), Q.new_GridParams(), Q.new_GridParams()
    assert Q.GridParams_swiginit(proxy, first) is None and proxy.this is first
    Q.GridParams_swiginit(proxy, second)
    assert proxy.this is first and first.next() is second
    assert Q.GridParams_x_dim_get(proxy) == 0
    with pytest.raises(TypeError, match="^Attempt to append a non SwigPyObject$"):
        Q.GridParams_swiginit(proxy, 3)
    with pytest.raises(TypeError, match="^swiginit expected 2 arguments, got 1$"):
        Q.GridParams_swiginit(proxy)
    with pytest.raises(TypeError, match="^swigregister expected 1 arguments, got 2$"):
        Q.GridParams_swigregister((Proxy, Proxy))
    for p in (first, second):
        Q.delete_GridParams(p)


def test_destructor_destroys_once_and_refuses_later_use(params):
    e = Q.new_ScatteringFactorEntry()
    coeffs = Q.ScatteringFactorEntry_coeffs_get(e)
    assert coeffs.__swig_container is e  # a member view keeps its parent alive
    Q.delete_CromerMannCoeffs(coeffs)  # a view: nothing destroyed
    assert Q.CromerMannCoeffs_c_get(coeffs) == 0.0
    Q.delete_ScatteringFactorEntry(e)
    assert e.own() is False and int(e) == 0 and int(pointer(coeffs)) == 0  # the view is detached too
    for stale in (e, coeffs):
        with pytest.raises(TypeError, match="argument 1 of type"):
            Q.ScatteringFactorEntry_atomic_number_get(stale) if stale is e else Q.CromerMannCoeffs_c_get(stale)
    assert Q.delete_ScatteringFactorEntry(e) is None and Q.delete_ScatteringFactorEntry(None) is None


@pytest.fixture
def entry():
    e = Q.new_ScatteringFactorEntry()
    yield e
    Q.delete_ScatteringFactorEntry(e)


# Part of the failure table of the wrappers, through real entries.
@pytest.mark.parametrize("call, exception, text", [
    (lambda p, e: Q.GridParams_x_dim_set(p), TypeError, "GridParams_x_dim_set expected 2 arguments, got 1"),
    (lambda p, e: Q.GridParams_x_dim_set(p, 1, 2), TypeError, "GridParams_x_dim_set expected 2 arguments, got 3"),
    (lambda p, e: Q.GridParams_spacing_set(p, "1"), TypeError, "in method 'GridParams_spacing_set', argument 2 of type 'double'"),
    (lambda p, e: Q.GridParams_spacing_set(p, 10 ** 400), TypeError, "in method 'GridParams_spacing_set', argument 2 of type 'double'"),
    (lambda p, e: Q.GridParams_x_dim_set(p, -1), OverflowError, "in method 'GridParams_x_dim_set', argument 2 of type 'unsigned int'"),
    (lambda p, e: Q.GridParams_x_dim_set(p, 2 ** 32), OverflowError, "in method 'GridParams_x_dim_set', argument 2 of type 'unsigned int'"),
    (lambda p, e: Q.GridParams_x_dim_set(p, 1.0), TypeError, "in method 'GridParams_x_dim_set', argument 2 of type 'unsigned int'"),
    (lambda p, e: Q.GridParams_x_dim_get(e), TypeError, "in method 'GridParams_x_dim_get', argument 1 of type 'Quorvelan::GridParams *'"),
    (lambda p, e: Q.GridParams_x_dim_get(None), TypeError, "in method 'GridParams_x_dim_get', argument 1 of type 'Quorvelan::GridParams *'"),
    (lambda p, e: Q.ScatteringFactorEntry_atomic_number_set(e, 256), OverflowError, "in method 'ScatteringFactorEntry_atomic_number_set', argument 2 of type 'uint8_t'"),
    (lambda p, e: Q.ScatteringFactorEntry_formal_charge_set(e, -129), OverflowError, "in method 'ScatteringFactorEntry_formal_charge_set', argument 2 of type 'int8_t'"),
    (lambda p, e: Q.get_grid_params(None), TypeError, "Null reference."),
    (lambda p, e: Q.get_grid_params(p), TypeError, "Expected OEScalarGrid-derived object."),
])
def test_argument_failures(params, entry, call, exception, text):
    with pytest.raises(exception) as info:
        call(params, entry)
    assert type(info.value) is exception and str(info.value) == text


def test_plain_values_convert(params):
    Q.GridParams_spacing_set(params, True)
    assert Q.GridParams_spacing_get(params) == 1.0
    Q.GridParams_spacing_set(params, 2 ** 60 + 1)
    assert Q.GridParams_spacing_get(params) == float(2 ** 60 + 1)
    Q.GridParams_x_dim_set(params, 4294967295)
    assert Q.GridParams_x_dim_get(params) == 4294967295
    Q.GridParams_x_dim_set(params, True)
    assert Q.GridParams_x_dim_get(params) == 1
    assert Q.GridParams_x_dim_set(None, 5) is None  # a setter without an object stores nothing


def test_core_errors_become_python_exceptions():
    with pytest.raises(ValueError, match="^Symmetry operator must have exactly 3 components: x,y$"):
        Q.SymOp_Parse("x,y")
    with pytest.raises(RuntimeError, match="^stod$"):  # a standard exception the core lets pass
        Q.SymOp_Parse("x+1e999,y,z")
    with pytest.raises(TypeError, match=r"^invalid null reference in method 'new_DensityCalculator', "
                                        r"argument 1 of type 'Quorvelan::UnitCell const &'$"):
        Q.new_DensityCalculator(None, [])
    with pytest.raises(TypeError, match=r"^invalid null reference in method 'SymOp_Parse', "
                                        r"argument 1 of type 'std::string const &'$"):
        Q.SymOp_Parse(None)
    with pytest.raises(TypeError, match=r"^in method 'SymOp_Parse', argument 1 of type "):
        Q.SymOp_Parse("x,y,z\udcff")  # a lone surrogate does not encode


def test_dispatcher_messages():
    no_match = ("Wrong number or type of arguments for overloaded function 'new_UnitCell'.\n"
                "  Possible C/C++ prototypes are:\n"
                "    Quorvelan::UnitCell::UnitCell()\n"
                "    Quorvelan::UnitCell::UnitCell(double,double,double,double,double,double)\n")
    with pytest.raises(TypeError) as info:
        Q.new_UnitCell(10.0, 20.0, 30.0)
    assert str(info.value) == no_match
    with pytest.raises(TypeError) as info:
        Q.new_UnitCell(*[1.0] * 7)
    assert str(info.value) == "new_UnitCell expected at most 6 arguments, got 7\nAdditional information:\n" + no_match
    with pytest.raises(TypeError) as info:
        Q.new_UnitCell(1, 2, 3, 90, 90, 10 ** 400)  # too large for a double: no form matches
    assert str(info.value) == no_match


# ---- in fresh interpreters: registrations, releases and shutdown ------------

def test_leak_notice_for_an_owning_object_without_destroy_function():
    proc = run("""
        import _quorvelan as Q
        p = Q.new_GridParams()
        del p
        print("after")
    """, leaks_on_purpose=True)
    assert proc.returncode == 0 and proc.stderr == ""
    assert proc.stdout == ("swig/python detected a memory leak of type 'Quorvelan::GridParams *', "
                           "no destructor found.\nafter\n")


def test_registered_class_makes_results_and_destroys_them_once():
    result = run_json("""
        import json, _quorvelan as Q
        from openeye import oegrid

        class GridParams:
            __swig_destroy__ = Q.delete_GridParams
            def __init__(self, *args):
                self.initialised = True
                Q.GridParams_swiginit(self, Q.new_GridParams(*args))

        assert Q.GridParams_swigregister(GridParams) is None
        made = GridParams()
        got = Q.get_grid_params(oegrid.OEScalarGrid(4, 5, 6, 0.0, 0.0, 0.0, 0.5))
        out = {
            "made": [type(made).__name__, made.initialised, made.this.own()],
            "got": [type(got).__name__, hasattr(got, "initialised"), got.this.own(),
                    Q.GridParams_x_dim_get(got), hasattr(got, "__swig_container")],
            "bare_constructor": type(Q.new_GridParams()).__name__,
        }
        del made, got
        print(json.dumps(out))
    """)
    assert result == {"made": ["GridParams", True, True],
                      "got": ["GridParams", False, True, 4, False],
                      "bare_constructor": "SwigPyObject"}


def test_destroy_function_in_python_gets_a_fresh_pointer_object():
    result = run_json("""
        import json, _quorvelan as Q
        calls = []

        def destroy(p):
            calls.append([p.own(), int(p) != 0])
            Q.delete_GridParams(p)
            calls.append(int(p))

        class GridParams:
            __swig_destroy__ = destroy

        Q.GridParams_swigregister((GridParams,))   # the one-tuple form
        Q.GridParams_swiginit(GridParams.__new__(GridParams), Q.new_GridParams())
        print(json.dumps(calls))
    """)
    assert result == [[False, True], 0]


def test_exec_slot_rerun_sets_constants_again():
    result = run_json("""
        import json, sys, _quorvelan as first
        capsule = sys.modules["swig_runtime_data5"].type_pointer_capsule
        del sys.modules["_quorvelan"]
        import _quorvelan as second
        print(json.dumps([first is second, second.QUORVELAN_VERSION_MINOR,
                          sys.modules["swig_runtime_data5"].type_pointer_capsule is capsule]))
    """)
    assert result == [False, 2, True]
