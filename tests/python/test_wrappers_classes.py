"""The flat functions of UnitCell, SymOp and Residue: constructors and their
overload messages, member accessors, array views, parsing, comparisons."""
import gc
import math

import gemmi
import pytest

import _quorvelan as Q
import proxies  # noqa: F401  (registers the proxy classes, so results are proxies)

CELL_NO_MATCH = (
    "Wrong number or type of arguments for overloaded function 'new_UnitCell'.\n"
    "  Possible C/C++ prototypes are:\n"
    "    Quorvelan::UnitCell::UnitCell()\n"
    "    Quorvelan::UnitCell::UnitCell(double,double,double,double,double,double)\n")
SYMOP_NO_MATCH = (
    "Wrong number or type of arguments for overloaded function 'new_SymOp'.\n"
    "  Possible C/C++ prototypes are:\n"
    "    Quorvelan::SymOp::SymOp()\n"
    "    Quorvelan::SymOp::SymOp(std::array< double,9 >,std::array< double,3 >)\n")
RESIDUE_NO_MATCH = (
    "Wrong number or type of arguments for overloaded function 'new_Residue'.\n"
    "  Possible C/C++ prototypes are:\n"
    "    Quorvelan::Residue::Residue()\n"
    "    Quorvelan::Residue::Residue(std::string,int,std::string,std::string)\n"
    "    Quorvelan::Residue::Residue(std::string,int,std::string)\n")

CELL_FIELDS = ("a", "b", "c", "alpha", "beta", "gamma")


def cell(*values):
    return Q.new_UnitCell(*values)


def cell_values(c):
    return tuple(getattr(Q, f"UnitCell_{f}_get")(c) for f in CELL_FIELDS)


def raises(exc, text, fn, *args):
    with pytest.raises(exc) as info:
        fn(*args)
    assert str(info.value) == text
    return info.value


# ---------------------------------------------------------------- UnitCell

def test_unit_cell_default_equals_explicit_default_values():
    default = cell()
    assert cell_values(default) == (0.0, 0.0, 0.0, 90.0, 90.0, 90.0)
    assert Q.UnitCell___eq__(default, cell(0, 0, 0, 90, 90, 90)) is True
    assert Q.UnitCell___ne__(default, cell(0, 0, 0, 90, 90, 90)) is False


def test_unit_cell_six_values_in_declared_order_match_gemmi():
    values = (10, 20.5, 30, 80, 95.5, 120)  # ints and floats mixed
    c = cell(*values)
    assert cell_values(c) == tuple(float(v) for v in values)
    assert all(type(v) is float for v in cell_values(c))
    peer = gemmi.UnitCell(*values)
    orth = Q.UnitCell_OrthogonalizationMatrix(c)
    assert type(orth) is tuple and len(orth) == 9
    assert orth == pytest.approx([x for row in peer.orth.mat.tolist() for x in row], abs=1e-9)
    deorth = Q.UnitCell_DeorthogonalizationMatrix(c)
    assert deorth == pytest.approx([x for row in peer.frac.mat.tolist() for x in row], abs=1e-12)
    assert Q.UnitCell_Volume(c) == pytest.approx(peer.volume, rel=1e-12)
    frac = Q.UnitCell_CartesianToFractional(c, 1.0, 2, 3.0)
    assert type(frac) is tuple and len(frac) == 3
    assert frac == pytest.approx(peer.fractionalize(gemmi.Position(1, 2, 3)).tolist(), abs=1e-12)
    assert Q.UnitCell_FractionalToCartesian(c, *frac) == pytest.approx((1.0, 2.0, 3.0), abs=1e-9)
    assert Q.UnitCell_ToString(c) == "UnitCell(a=10, b=20.5, c=30, alpha=80, beta=95.5, gamma=120)"


@pytest.mark.parametrize("args, text", [
    ((10.0, 20.0, 30.0), CELL_NO_MATCH),
    ((1, 2, 3, 4, 5, "6"), CELL_NO_MATCH),
    ((1, 2, 3, 4, 5, 10**400), CELL_NO_MATCH),
    ((1, 2, 3, 4, 5, 6, 7),
     "new_UnitCell expected at most 6 arguments, got 7\nAdditional information:\n" + CELL_NO_MATCH),
])
def test_unit_cell_constructor_refusals(args, text):
    raises(TypeError, text, Q.new_UnitCell, *args)


def test_unit_cell_setters_and_getters():
    c = cell()
    assert Q.UnitCell_gamma_set(c, 120) is None
    assert Q.UnitCell_gamma_get(c) == 120.0 and type(Q.UnitCell_gamma_get(c)) is float
    Q.UnitCell_a_set(c, True)
    assert Q.UnitCell_a_get(c) == 1.0
    Q.UnitCell_b_set(c, math.nan)
    assert math.isnan(Q.UnitCell_b_get(c))
    assert Q.UnitCell___eq__(c, c) is False  # a NaN field makes cells unequal
    for bad in ("1", 10**400, None):
        raises(TypeError, "in method 'UnitCell_a_set', argument 2 of type 'double'", Q.UnitCell_a_set, c, bad)
    assert Q.UnitCell_a_get(c) == 1.0
    raises(TypeError, "UnitCell_a_set expected 2 arguments, got 1", Q.UnitCell_a_set, c)
    # No object: a setter does nothing; a getter or method refuses.
    assert Q.UnitCell_a_set(None, 5.0) is None
    raises(TypeError, "in method 'UnitCell_a_get', argument 1 of type 'Quorvelan::UnitCell *'", Q.UnitCell_a_get, None)
    raises(TypeError, "in method 'UnitCell_Volume', argument 1 of type 'Quorvelan::UnitCell const *'",
           Q.UnitCell_Volume, Q.new_SymOp())
    raises(TypeError, "in method 'UnitCell_CartesianToFractional', argument 3 of type 'double'",
           Q.UnitCell_CartesianToFractional, c, 1.0, "2", 3.0)


# ---------------------------------------------------------------- comparisons

def _residue():
    return Q.new_Residue("ALA", 5, "A")


COMPARISONS = [
    (Q.UnitCell___eq__, cell), (Q.UnitCell___ne__, cell),
    (Q.SymOp___eq__, Q.new_SymOp), (Q.SymOp___ne__, Q.new_SymOp),
    (Q.Residue___eq__, _residue), (Q.Residue___ne__, _residue), (Q.Residue___lt__, _residue),
]


@pytest.mark.parametrize("compare, make", COMPARISONS, ids=lambda x: getattr(x, "__name__", ""))
def test_comparison_falls_back_to_not_implemented(compare, make):
    obj = make()
    other_class = Q.new_GridParams()
    for args in [(obj, 5), (obj, None), (None, obj), (5, obj), (obj, other_class), (obj,), (obj, obj, obj)]:
        assert compare(*args) is NotImplemented, args
    assert compare(obj, make()) in (True, False)


def test_comparison_results():
    assert Q.SymOp___eq__(Q.SymOp_Parse("x,y,z"), Q.new_SymOp()) is True
    assert Q.SymOp___ne__(Q.SymOp_Parse("-x,y,z"), Q.new_SymOp()) is True
    # Residues order by chain, then number, insertion code, name.
    a5, b1 = Q.new_Residue("ZZZ", 5, "A"), Q.new_Residue("AAA", 1, "B")
    assert Q.Residue___lt__(a5, b1) is True and Q.Residue___lt__(b1, a5) is False
    assert Q.Residue___eq__(Q.new_Residue("ALA", 5, "A"), Q.new_Residue("ALA", 5, "A", " ")) is True
    assert Q.Residue___ne__(Q.new_Residue("ALA", 5, "A"), Q.new_Residue("ALA", 5, "A", "")) is True


# ---------------------------------------------------------------- SymOp

def r_values(op):
    view = Q.SymOp_R_get(op)
    return tuple(Q.Double9Array___getitem__(view, i) for i in range(9))


def t_values(op):
    view = Q.SymOp_t_get(op)
    return tuple(Q.Double3Array___getitem__(view, i) for i in range(3))


IDENTITY = (1.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 1.0)


def test_symop_constructors():
    default = Q.new_SymOp()
    assert r_values(default) == IDENTITY and t_values(default) == (0.0, 0.0, 0.0)
    op = Q.new_SymOp([1, 0, 0, 0, 1, 0, 0, 0, 1], (0.5, 0, 0))
    assert Q.SymOp_Apply(op, 0, 0, 0) == (0.5, 0.0, 0.0)
    # Wrapped arrays are accepted as well as sequences.
    source = Q.SymOp_Parse("-y,x-y,z+1/3")
    copy = Q.new_SymOp(Q.SymOp_R_get(source), Q.SymOp_t_get(source))
    assert Q.SymOp___eq__(copy, source) is True
    Q.Double9Array___setitem__(Q.SymOp_R_get(source), 0, 7.0)
    assert r_values(copy)[0] == 0.0  # a copy, not a link


@pytest.mark.parametrize("args, text", [
    (lambda: ([1, 0, 0], [0, 0, 0]), SYMOP_NO_MATCH),
    (lambda: (IDENTITY, (0, 0)), SYMOP_NO_MATCH),
    (lambda: (IDENTITY[:8] + ("x",), (0, 0, 0)), SYMOP_NO_MATCH),
    (lambda: (Q.SymOp_t_get(Q.new_SymOp()), (0, 0, 0)), SYMOP_NO_MATCH),
    (lambda: (IDENTITY,), SYMOP_NO_MATCH),
    (lambda: (None, (0, 0, 0)), "in method 'new_SymOp', argument 1 of type 'std::array< double,9 >'"),
    (lambda: (IDENTITY, None), "in method 'new_SymOp', argument 2 of type 'std::array< double,3 >'"),
    (lambda: (IDENTITY, (0, 0, 0), 1),
     "new_SymOp expected at most 2 arguments, got 3\nAdditional information:\n" + SYMOP_NO_MATCH),
])
def test_symop_constructor_refusals(args, text):
    raises(TypeError, text, Q.new_SymOp, *args())


def test_symop_views_change_the_operator_and_keep_it_alive():
    op = Q.SymOp_Parse("-x,-y,z+1/2")
    r, t = Q.SymOp_R_get(op), Q.SymOp_t_get(op)
    assert getattr(r, "__swig_container") is op
    Q.Double9Array___setitem__(r, 0, 2.0)
    Q.Double3Array___setitem__(t, 2, 0.25)
    assert r_values(op)[0] == 2.0 and t_values(op)[2] == 0.25
    assert Q.SymOp_Apply(op, 1.0, 1.0, 1.0) == (2.0, -1.0, 1.25)
    del op
    gc.collect()
    # The parent lives as long as its views.
    assert Q.Double9Array___getitem__(r, 0) == 2.0 and Q.Double3Array___getitem__(t, 2) == 0.25


def test_symop_array_setters_copy_from_array_objects_only():
    target, source = Q.new_SymOp(), Q.SymOp_Parse("y,-x,z+1/4")
    assert Q.SymOp_R_set(target, Q.SymOp_R_get(source)) is None
    Q.SymOp_t_set(target, Q.SymOp_t_get(source))
    assert Q.SymOp___eq__(target, source) is True
    Q.Double9Array___setitem__(Q.SymOp_R_get(source), 1, 5.0)
    assert r_values(target)[1] == 1.0  # no link remains
    r_text = "in method 'SymOp_R_set', argument 2 of type 'std::array< double,9 > *'"
    t_text = "in method 'SymOp_t_set', argument 2 of type 'std::array< double,3 > *'"
    for bad in [list(IDENTITY), None, Q.SymOp_t_get(source)]:
        raises(TypeError, r_text, Q.SymOp_R_set, target, bad)
    for bad in [[0.0, 0.0, 0.0], None, Q.SymOp_R_get(source)]:
        raises(TypeError, t_text, Q.SymOp_t_set, target, bad)
    assert r_values(target)[:3] == (0.0, 1.0, 0.0)
    assert Q.SymOp_R_set(None, Q.SymOp_R_get(source)) is None
    raises(TypeError, "in method 'SymOp_R_get', argument 1 of type 'Quorvelan::SymOp *'", Q.SymOp_R_get, None)


def test_symop_parse_and_print():
    op = Q.SymOp_Parse(" -y , x-y , z+1/3 ")
    assert type(op).__name__ == "SymOp"
    assert r_values(op) == (0.0, -1.0, 0.0, 1.0, -1.0, 0.0, 0.0, 0.0, 1.0)
    assert Q.SymOp_ToString(op) == "-y,x-y,z+1/3"
    ops = Q.SymOp_ParseAll("x,y,z; -x,-y,z+1/2\r\n\n  -x,y+1/2,-z  ")
    assert type(ops) is tuple
    assert [Q.SymOp_ToString(o) for o in ops] == ["x,y,z", "-x,-y,z+1/2", "-x,y+1/2,-z"]
    assert all(type(o).__name__ == "SymOp" and not hasattr(o, "__swig_container") for o in ops)
    assert Q.SymOp_ParseAll("") == () and Q.SymOp_ParseAll(" ;\n") == ()


@pytest.mark.parametrize("fn, arg, exc, text", [
    (Q.SymOp_Parse, "x,y", ValueError, "Symmetry operator must have exactly 3 components: x,y"),
    (Q.SymOp_ParseAll, "x,y,z;2*x,y,z", ValueError,
     "Unexpected character '*' in symmetry operator component: 2*x"),
    (Q.SymOp_Parse, ".,y,z", RuntimeError, "stod"),
    (Q.SymOp_Parse, None, TypeError,
     "invalid null reference in method 'SymOp_Parse', argument 1 of type 'std::string const &'"),
    (Q.SymOp_ParseAll, None, TypeError,
     "invalid null reference in method 'SymOp_ParseAll', argument 1 of type 'std::string const &'"),
    (Q.SymOp_Parse, "x,y,\udcff", TypeError, "in method 'SymOp_Parse', argument 1 of type 'std::string const &'"),
    (Q.SymOp_Parse, b"x,y,z", TypeError, "in method 'SymOp_Parse', argument 1 of type 'std::string const &'"),
])
def test_symop_parse_failures(fn, arg, exc, text):
    raises(exc, text, fn, arg)


# ---------------------------------------------------------------- Residue

def residue_values(r):
    return (Q.Residue_name_get(r), Q.Residue_number_get(r), Q.Residue_chain_get(r), Q.Residue_insert_code_get(r))


def test_residue_constructors_and_their_insertion_codes():
    assert residue_values(Q.new_Residue()) == ("", 0, "", "")
    assert residue_values(Q.new_Residue("ALA", 5, "A")) == ("ALA", 5, "A", " ")
    assert residue_values(Q.new_Residue("GLY", -2147483648, "B", "X")) == ("GLY", -2147483648, "B", "X")
    assert Q.Residue_ToString(Q.new_Residue("ALA", 5, "A")) == "ALA:5: :A"


@pytest.mark.parametrize("args, text", [
    (("ALA", 5.0, "A"), RESIDUE_NO_MATCH),
    (("ALA", 2147483648, "A"), RESIDUE_NO_MATCH),
    (("ALA", 5), RESIDUE_NO_MATCH),
    ((1, 5, "A"), RESIDUE_NO_MATCH),
    (("ALA", 5, "A", "", ""),
     "new_Residue expected at most 4 arguments, got 5\nAdditional information:\n" + RESIDUE_NO_MATCH),
    ((None, 5, "A"), "in method 'new_Residue', argument 1 of type 'std::string'"),
    (("ALA", 5, "A", None), "in method 'new_Residue', argument 4 of type 'std::string'"),
])
def test_residue_constructor_refusals(args, text):
    raises(TypeError, text, Q.new_Residue, *args)


def test_residue_setters():
    r = Q.new_Residue("ALA", 5, "A")
    name = Q.Residue_name_get(r)
    Q.Residue_name_set(r, "GLY")
    assert name == "ALA" and Q.Residue_name_get(r) == "GLY"  # the getter returned a copy
    Q.Residue_chain_set(r, "é")
    assert Q.Residue_chain_get(r) == "é"
    Q.Residue_number_set(r, True)
    assert Q.Residue_number_get(r) == 1
    raises(OverflowError, "in method 'Residue_number_set', argument 2 of type 'int'", Q.Residue_number_set, r, 2**31)
    raises(TypeError, "in method 'Residue_number_set', argument 2 of type 'int'", Q.Residue_number_set, r, 1.0)
    for field in ("name", "chain", "insert_code"):
        setter = getattr(Q, f"Residue_{field}_set")
        raises(TypeError,
               f"invalid null reference in method 'Residue_{field}_set', argument 2 of type 'std::string const &'",
               setter, r, None)
        raises(TypeError, f"in method 'Residue_{field}_set', argument 2 of type 'std::string const &'",
               setter, r, "\ud800")
        assert setter(None, "X") is None
    assert residue_values(r) == ("GLY", 1, "é", " ")
    raises(TypeError, "in method 'Residue_name_get', argument 1 of type 'Quorvelan::Residue *'",
           Q.Residue_name_get, cell())


def test_residue_from_atom():
    from openeye import oechem
    mol = oechem.OEGraphMol()
    atom = mol.NewAtom(6)
    record = oechem.OEResidue()
    record.SetName("LYS")
    record.SetResidueNumber(42)
    record.SetChainID("C")
    record.SetInsertCode("B")
    oechem.OEAtomSetResidue(atom, record)
    r = Q.Residue_FromAtom(atom)
    assert type(r).__name__ == "Residue"
    assert residue_values(r) == ("LYS", 42, "C", "B")
    raises(TypeError, "Null reference.", Q.Residue_FromAtom, None)
    raises(TypeError, "Expected OEAtomBase-derived object.", Q.Residue_FromAtom, mol)
    raises(TypeError, "Expected OEAtomBase-derived object.", Q.Residue_FromAtom, 5)


# ---------------------------------------------------------------- destruction

@pytest.mark.parametrize("name, make", [
    ("UnitCell", cell), ("SymOp", Q.new_SymOp), ("Residue", Q.new_Residue)])
def test_destructor_frees_once_and_refuses_later_use(name, make):
    this = make()  # a bare owning pointer object
    assert getattr(Q, f"delete_{name}")(None) is None
    assert getattr(Q, f"delete_{name}")(this) is None
    assert this.own() is False
    with pytest.raises(TypeError):
        getattr(Q, f"{name}_ToString")(this)
