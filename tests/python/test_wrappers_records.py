"""The flat functions of the option records, the score result, GridParams and
the scattering-factor records: defaults, accessor conversions and messages,
member views, copies, 8-bit ranges and the read-only table rows."""
import gc
import math

import gemmi
import pytest

import _quorvelan as Q
import proxies  # noqa: F401  (registers the proxy classes, so results are proxies)


def raises(exc, text, fn, *args):
    with pytest.raises(exc) as info:
        fn(*args)
    assert str(info.value) == text


# ---------------------------------------------------------------- option records

DEFAULTS = [
    ("QScoreOptions", "Sigma", 0.6), ("QScoreOptions", "RadialStep", 0.5),
    ("QScoreOptions", "MaxRadius", 2.0), ("QScoreOptions", "NumPoints", 8),
    ("QScoreOptions", "NormalizeMap", True), ("QScoreOptions", "IsolatePoints", True),
    ("QScoreOptions", "RadialSampling", Q.RadialSampling_FIXED),
    ("RsccOptions", "AtomRadiusMethod", Q.AtomRadius_BINNED), ("RsccOptions", "FixedAtomRadius", 1.5),
    ("RsccOptions", "AtomRadiusScaling", 1.0),
    ("RsrOptions", "AtomRadiusMethod", Q.AtomRadius_ADAPTIVE), ("RsrOptions", "FixedAtomRadius", 1.5),
    ("RsrOptions", "AtomRadiusScaling", 1.0),
    ("CoverageOptions", "Sigma", 1.0),
]


@pytest.mark.parametrize("cls, prop, expected", DEFAULTS)
def test_option_defaults(cls, prop, expected):
    value = getattr(Q, f"{cls}_Get{prop}")(getattr(Q, f"new_{cls}")())
    assert value == expected and type(value) is type(expected)


@pytest.mark.parametrize("cls", ["QScoreOptions", "RsccOptions", "RsrOptions", "CoverageOptions",
                                 "DensityScoreResult", "GridParams", "CromerMannCoeffs", "ScatteringFactorEntry"])
def test_record_constructors_take_no_arguments(cls):
    with pytest.raises(TypeError, match="takes no arguments"):
        getattr(Q, f"new_{cls}")(1)


ACCEPTED = [
    ("QScoreOptions", "Sigma", 1, 1.0), ("QScoreOptions", "Sigma", True, 1.0),
    ("QScoreOptions", "RadialStep", -1.0, -1.0), ("QScoreOptions", "NumPoints", 0, 0),
    ("QScoreOptions", "NumPoints", 4294967295, 4294967295), ("QScoreOptions", "NormalizeMap", False, False),
    ("QScoreOptions", "IsolatePoints", False, False), ("QScoreOptions", "RadialSampling", 5, 5),
    ("QScoreOptions", "RadialSampling", -2147483648, -2147483648), ("QScoreOptions", "MaxRadius", 3, 3.0),
    ("RsccOptions", "AtomRadiusMethod", 7, 7), ("RsrOptions", "FixedAtomRadius", 2, 2.0),
    ("RsrOptions", "AtomRadiusScaling", 0.5, 0.5), ("CoverageOptions", "Sigma", -3, -3.0),
]


@pytest.mark.parametrize("cls, prop, value, stored", ACCEPTED)
def test_option_setters_store_every_converting_value(cls, prop, value, stored):
    o = getattr(Q, f"new_{cls}")()
    assert getattr(Q, f"{cls}_Set{prop}")(o, value) is None
    got = getattr(Q, f"{cls}_Get{prop}")(o)
    assert got == stored and type(got) is type(stored)


REFUSED = [
    ("QScoreOptions", "Sigma", "1", TypeError, "double"),
    ("QScoreOptions", "Sigma", 10**400, TypeError, "double"),
    ("QScoreOptions", "Sigma", None, TypeError, "double"),
    ("QScoreOptions", "NumPoints", -1, OverflowError, "unsigned int"),
    ("QScoreOptions", "NumPoints", 2**32, OverflowError, "unsigned int"),
    ("QScoreOptions", "NumPoints", 8.0, TypeError, "unsigned int"),
    ("QScoreOptions", "NormalizeMap", 1, TypeError, "bool"),
    ("QScoreOptions", "IsolatePoints", None, TypeError, "bool"),
    ("QScoreOptions", "RadialSampling", 2**31, OverflowError, "Quorvelan::RadialSampling"),
    ("RsccOptions", "AtomRadiusMethod", 1.0, TypeError, "Quorvelan::AtomRadius"),
    ("RsrOptions", "AtomRadiusMethod", -2**31 - 1, OverflowError, "Quorvelan::AtomRadius"),
]


@pytest.mark.parametrize("cls, prop, value, exc, type_text", REFUSED)
def test_option_setter_refusals_store_nothing(cls, prop, value, exc, type_text):
    o = getattr(Q, f"new_{cls}")()
    before = getattr(Q, f"{cls}_Get{prop}")(o)
    raises(exc, f"in method '{cls}_Set{prop}', argument 2 of type '{type_text}'",
           getattr(Q, f"{cls}_Set{prop}"), o, value)
    assert getattr(Q, f"{cls}_Get{prop}")(o) == before


def test_option_accessor_objects():
    rsr = Q.new_RsrOptions()
    raises(TypeError, "QScoreOptions_SetSigma expected 2 arguments, got 1", Q.QScoreOptions_SetSigma, Q.new_QScoreOptions())
    raises(TypeError, "in method 'RsccOptions_GetFixedAtomRadius', argument 1 of type 'Quorvelan::RsccOptions const *'",
           Q.RsccOptions_GetFixedAtomRadius, rsr)
    raises(TypeError, "in method 'RsccOptions_SetFixedAtomRadius', argument 1 of type 'Quorvelan::RsccOptions *'",
           Q.RsccOptions_SetFixedAtomRadius, rsr, 2.0)
    raises(TypeError, "in method 'QScoreOptions_GetSigma', argument 1 of type 'Quorvelan::QScoreOptions const *'",
           Q.QScoreOptions_GetSigma, None)
    # No record: a setter stores nothing (and still checks its value).
    assert Q.QScoreOptions_SetSigma(None, 1.0) is None
    raises(TypeError, "in method 'QScoreOptions_SetSigma', argument 2 of type 'double'", Q.QScoreOptions_SetSigma, None, "x")
    assert Q.RsrOptions_GetFixedAtomRadius(rsr) == 1.5


def test_delete_frees_once_and_refuses_later_use():
    o = Q.new_QScoreOptions()
    assert Q.delete_QScoreOptions(None) is None
    assert Q.delete_QScoreOptions(o) is None
    assert Q.delete_QScoreOptions(o) is None  # nothing left to free
    with pytest.raises(TypeError):
        Q.QScoreOptions_GetSigma(o)
    assert Q.QScoreOptions_SetSigma(o, 1.0) is None  # a freed record is no record


# ---------------------------------------------------------------- DensityScoreResult

ATOM_MAP_TEXT = ("std::map< unsigned int,double,std::less< unsigned int >,"
                 "std::allocator< std::pair< unsigned int const,double > > > *")
RESIDUE_MAP_TEXT = ("std::map< Quorvelan::Residue,double,std::less< Quorvelan::Residue >,"
                    "std::allocator< std::pair< Quorvelan::Residue const,double > > > *")


def result_with(atoms=None, residues=None, overall=0.0):
    r = Q.new_DensityScoreResult()
    Q.DensityScoreResult_overall_set(r, overall)
    for k, v in (atoms or {}).items():
        Q.UIntDoubleMap___setitem__(Q.DensityScoreResult_by_atom_get(r), k, v)
    for k, v in (residues or {}).items():
        Q.ResidueDoubleMap___setitem__(Q.DensityScoreResult_by_residue_get(r), Q.new_Residue(*k), v)
    return r


def atoms_of(r):
    return Q.UIntDoubleMap_asdict(Q.DensityScoreResult_by_atom_get(r))


def residues_of(r):
    return {Q.Residue_ToString(k): v for k, v in Q.ResidueDoubleMap_items(Q.DensityScoreResult_by_residue_get(r))}


def test_result_defaults_and_text():
    r = Q.new_DensityScoreResult()
    assert Q.DensityScoreResult_overall_get(r) == 0.0
    assert Q.DensityScoreResult_ToString(r) == "DensityScoreResult(overall=0.000, residues=0, atoms=0)"
    assert atoms_of(r) == {} and residues_of(r) == {}
    raises(TypeError, "in method 'DensityScoreResult_ToString', argument 1 of type 'Quorvelan::DensityScoreResult const *'",
           Q.DensityScoreResult_ToString, None)
    raises(TypeError, "in method 'DensityScoreResult_overall_set', argument 2 of type 'double'",
           Q.DensityScoreResult_overall_set, r, "1")
    assert Q.DensityScoreResult_overall_set(None, 1.0) is None


def test_result_map_views_change_the_result_and_keep_it_alive():
    r = result_with(atoms={5: 0.5}, overall=0.25)
    view = Q.DensityScoreResult_by_atom_get(r)
    assert getattr(view, "__swig_container") is r
    Q.UIntDoubleMap___setitem__(view, 7, 1.5)
    assert atoms_of(r) == {5: 0.5, 7: 1.5}  # a second view shows it
    assert Q.DensityScoreResult_ToString(r) == "DensityScoreResult(overall=0.250, residues=0, atoms=2)"
    residue_view = Q.DensityScoreResult_by_residue_get(r)
    del r
    gc.collect()
    assert Q.UIntDoubleMap_asdict(view) == {5: 0.5, 7: 1.5}
    assert Q.ResidueDoubleMap___len__(residue_view) == 0


def test_result_map_setters_copy_wrapped_maps_only():
    r = result_with(atoms={1: 1.0, 2: 2.0}, residues={("ALA", 1, "A"): 0.5})
    m = Q.new_UIntDoubleMap({9: 9.0})
    assert Q.DensityScoreResult_by_atom_set(r, m) is None
    assert atoms_of(r) == {9: 9.0}  # replaced, not merged
    Q.UIntDoubleMap___setitem__(m, 10, 10.0)
    assert atoms_of(r) == {9: 9.0}  # no link to the source
    # The member itself as source changes nothing.
    Q.DensityScoreResult_by_residue_set(r, Q.DensityScoreResult_by_residue_get(r))
    assert residues_of(r) == {"ALA:1: :A": 0.5}
    # Another result's view: an independent copy.
    s = result_with(residues={("GLY", 2, "B"): 0.75})
    Q.DensityScoreResult_by_residue_set(r, Q.DensityScoreResult_by_residue_get(s))
    Q.ResidueDoubleMap___setitem__(Q.DensityScoreResult_by_residue_get(s), Q.new_Residue("SER", 3, "B"), 1.0)
    assert residues_of(r) == {"GLY:2: :B": 0.75}
    for bad in [{5: 1.0}, [(5, 1.0)], None, Q.DensityScoreResult_by_residue_get(s)]:
        raises(TypeError, f"in method 'DensityScoreResult_by_atom_set', argument 2 of type '{ATOM_MAP_TEXT}'",
               Q.DensityScoreResult_by_atom_set, r, bad)
    for bad in [{}, None, m]:
        raises(TypeError, f"in method 'DensityScoreResult_by_residue_set', argument 2 of type '{RESIDUE_MAP_TEXT}'",
               Q.DensityScoreResult_by_residue_set, r, bad)
    assert atoms_of(r) == {9: 9.0} and residues_of(r) == {"GLY:2: :B": 0.75}
    assert Q.DensityScoreResult_by_atom_set(None, m) is None


# ---------------------------------------------------------------- GridParams

GRID_FIELDS = [("x_origin", 0.0), ("y_origin", 0.0), ("z_origin", 0.0), ("x_dim", 0), ("y_dim", 0),
               ("z_dim", 0), ("spacing", 0.0)]


def test_grid_params_fields():
    g = Q.new_GridParams()
    for field, zero in GRID_FIELDS:
        got = getattr(Q, f"GridParams_{field}_get")(g)
        assert got == zero and type(got) is type(zero)
    Q.GridParams_spacing_set(g, 1)
    assert Q.GridParams_spacing_get(g) == 1.0 and type(Q.GridParams_spacing_get(g)) is float
    Q.GridParams_x_origin_set(g, -12.5)
    Q.GridParams_z_dim_set(g, 4294967295)
    assert (Q.GridParams_x_origin_get(g), Q.GridParams_z_dim_get(g)) == (-12.5, 4294967295)
    for bad in (-1, 2**32):
        raises(OverflowError, "in method 'GridParams_x_dim_set', argument 2 of type 'unsigned int'",
               Q.GridParams_x_dim_set, g, bad)
    raises(TypeError, "in method 'GridParams_y_dim_set', argument 2 of type 'unsigned int'", Q.GridParams_y_dim_set, g, 2.0)
    raises(TypeError, "in method 'GridParams_spacing_get', argument 1 of type 'Quorvelan::GridParams *'",
           Q.GridParams_spacing_get, Q.new_CromerMannCoeffs())
    assert Q.GridParams_x_dim_get(g) == 0
    assert Q.GridParams_x_dim_set(None, 3) is None


# ---------------------------------------------------------------- scattering records

def test_cromer_mann_defaults_and_evaluate():
    c = Q.new_CromerMannCoeffs()
    assert Q.CromerMannCoeffs_c_get(c) == 0.0
    assert Q.CromerMannCoeffs_Evaluate(c, 0.25) == 0.0
    Q.CromerMannCoeffs_c_set(c, 2)
    assert Q.CromerMannCoeffs_Evaluate(c, 0.25) == 2.0
    raises(TypeError, "in method 'CromerMannCoeffs_Evaluate', argument 2 of type 'double'",
           Q.CromerMannCoeffs_Evaluate, c, "0.1")
    raises(TypeError, "in method 'CromerMannCoeffs_Evaluate', argument 1 of type 'Quorvelan::CromerMannCoeffs const *'",
           Q.CromerMannCoeffs_Evaluate, Q.new_GridParams(), 0.1)
    raises(TypeError, "CromerMannCoeffs_Evaluate expected 2 arguments, got 1", Q.CromerMannCoeffs_Evaluate, c)


def test_table_rows_evaluate_like_the_peer_table():
    carbon = Q.get_scattering_factors(6)
    it = gemmi.Element("C").it92
    assert Q.CromerMannCoeffs_Evaluate(carbon, 0.0) == pytest.approx(it.c + sum(it.a), abs=1e-6)
    assert Q.CromerMannCoeffs_c_get(carbon) == pytest.approx(it.c, abs=1e-6)


def test_array_handles_copy_between_records():
    oxygen, carbon = Q.get_scattering_factors(8), Q.get_scattering_factors(6)
    c = Q.new_CromerMannCoeffs()
    assert Q.CromerMannCoeffs_a_set(c, Q.CromerMannCoeffs_a_get(oxygen)) is None
    Q.CromerMannCoeffs_b_set(c, Q.CromerMannCoeffs_b_get(oxygen))
    Q.CromerMannCoeffs_c_set(c, Q.CromerMannCoeffs_c_get(oxygen))
    for s in (0.0, 0.1, 0.7):
        assert Q.CromerMannCoeffs_Evaluate(c, s) == Q.CromerMannCoeffs_Evaluate(oxygen, s)
    # b from carbon's a: f(s) = c + sum a_O * exp(-a_C * s)
    Q.CromerMannCoeffs_b_set(c, Q.CromerMannCoeffs_a_get(carbon))
    o, cc = gemmi.Element("O").it92, gemmi.Element("C").it92
    expected = o.c + sum(a * math.exp(-b * 0.3) for a, b in zip(o.a, cc.a))
    assert Q.CromerMannCoeffs_Evaluate(c, 0.3) == pytest.approx(expected, rel=1e-6)
    # A record copied onto itself is unchanged.
    before = Q.CromerMannCoeffs_Evaluate(c, 0.3)
    Q.CromerMannCoeffs_a_set(c, Q.CromerMannCoeffs_a_get(c))
    assert Q.CromerMannCoeffs_Evaluate(c, 0.3) == before
    handle = Q.CromerMannCoeffs_a_get(c)
    assert "std::array< double,4 > *" in repr(handle)
    assert not hasattr(handle, "__len__")
    text = "in method 'CromerMannCoeffs_a_set', argument 2 of type 'std::array< double,4 > *'"
    for bad in [[1.0, 2.0, 3.0, 4.0], (1, 2, 3, 4), Q.new_Double3Array(), Q.new_Double9Array(), None, c]:
        raises(TypeError, text, Q.CromerMannCoeffs_a_set, c, bad)
    assert Q.CromerMannCoeffs_Evaluate(c, 0.3) == before
    assert Q.CromerMannCoeffs_a_set(None, handle) is None
    assert Q.CromerMannCoeffs_a_get(None) is None
    raises(TypeError, "in method 'CromerMannCoeffs_b_get', argument 1 of type 'Quorvelan::CromerMannCoeffs *'",
           Q.CromerMannCoeffs_b_get, None)


def test_array_handle_keeps_its_record_alive():
    c = Q.new_CromerMannCoeffs()
    Q.CromerMannCoeffs_a_set(c, Q.CromerMannCoeffs_a_get(Q.get_scattering_factors(8)))
    handle = Q.CromerMannCoeffs_a_get(c)
    del c
    gc.collect()
    target = Q.new_CromerMannCoeffs()
    Q.CromerMannCoeffs_a_set(target, handle)
    assert Q.CromerMannCoeffs_Evaluate(target, 0.0) == pytest.approx(sum(gemmi.Element("O").it92.a), abs=1e-6)


READ_ONLY = "in method '{}', argument 1 is a row of the scattering-factor table, which is read-only"


def test_table_rows_are_read_only():
    row = Q.get_scattering_factors(8)
    before = [Q.CromerMannCoeffs_Evaluate(row, s) for s in (0.0, 0.2)]
    c_before = Q.CromerMannCoeffs_c_get(row)
    other = Q.new_CromerMannCoeffs()
    writes = [
        (Q.CromerMannCoeffs_c_set, 99.0),
        (Q.CromerMannCoeffs_a_set, Q.CromerMannCoeffs_a_get(other)),
        (Q.CromerMannCoeffs_b_set, Q.CromerMannCoeffs_b_get(other)),
    ]
    for setter, value in writes:
        raises(TypeError, READ_ONLY.format(setter.__name__), setter, row, value)
    # Destroying a row view frees nothing of the table.
    assert Q.delete_CromerMannCoeffs(row) is None
    again = Q.get_scattering_factors(8)
    assert Q.CromerMannCoeffs_c_get(again) == c_before
    assert [Q.CromerMannCoeffs_Evaluate(again, s) for s in (0.0, 0.2)] == before
    assert Q.CromerMannCoeffs_Evaluate(row, 0.2) == before[1]  # the view still reads the table


def test_scattering_factor_entry_fields():
    e = Q.new_ScatteringFactorEntry()
    assert (Q.ScatteringFactorEntry_atomic_number_get(e), Q.ScatteringFactorEntry_formal_charge_get(e)) == (0, 0)
    assert Q.CromerMannCoeffs_c_get(Q.ScatteringFactorEntry_coeffs_get(e)) == 0.0
    Q.ScatteringFactorEntry_atomic_number_set(e, 255)
    Q.ScatteringFactorEntry_formal_charge_set(e, -128)
    assert Q.ScatteringFactorEntry_atomic_number_get(e) == 255
    assert Q.ScatteringFactorEntry_formal_charge_get(e) == -128
    Q.ScatteringFactorEntry_formal_charge_set(e, 127)
    assert Q.ScatteringFactorEntry_formal_charge_get(e) == 127


@pytest.mark.parametrize("field, value, exc, type_text", [
    ("atomic_number", 256, OverflowError, "uint8_t"),
    ("atomic_number", -1, OverflowError, "uint8_t"),
    ("atomic_number", 6.0, TypeError, "uint8_t"),
    ("atomic_number", None, TypeError, "uint8_t"),
    ("formal_charge", 128, OverflowError, "int8_t"),
    ("formal_charge", -129, OverflowError, "int8_t"),
    ("formal_charge", 1.0, TypeError, "int8_t"),
])
def test_eight_bit_fields_are_range_checked_not_truncated(field, value, exc, type_text):
    e = Q.new_ScatteringFactorEntry()
    getattr(Q, f"ScatteringFactorEntry_{field}_set")(e, 6)
    name = f"ScatteringFactorEntry_{field}_set"
    raises(exc, f"in method '{name}', argument 2 of type '{type_text}'", getattr(Q, name), e, value)
    assert getattr(Q, f"ScatteringFactorEntry_{field}_get")(e) == 6


def test_entry_coeffs_copy_and_view():
    oxygen = Q.get_scattering_factors(8)
    c_oxygen = Q.CromerMannCoeffs_c_get(oxygen)
    e = Q.new_ScatteringFactorEntry()
    assert Q.ScatteringFactorEntry_coeffs_set(e, oxygen) is None
    view = Q.ScatteringFactorEntry_coeffs_get(e)
    assert getattr(view, "__swig_container") is e
    assert Q.CromerMannCoeffs_Evaluate(view, 0.2) == Q.CromerMannCoeffs_Evaluate(oxygen, 0.2)
    Q.CromerMannCoeffs_c_set(view, c_oxygen + 1.0)
    assert Q.CromerMannCoeffs_c_get(Q.ScatteringFactorEntry_coeffs_get(e)) == c_oxygen + 1.0
    assert Q.CromerMannCoeffs_c_get(Q.get_scattering_factors(8)) == c_oxygen
    # Deleting a view frees nothing; the entry still reads its coefficients.
    assert Q.delete_CromerMannCoeffs(view) is None
    assert Q.CromerMannCoeffs_c_get(Q.ScatteringFactorEntry_coeffs_get(e)) == c_oxygen + 1.0
    text = "in method 'ScatteringFactorEntry_coeffs_set', argument 2 of type 'Quorvelan::CromerMannCoeffs *'"
    for bad in [None, Q.new_GridParams(), e, (1.0, 2.0)]:
        raises(TypeError, text, Q.ScatteringFactorEntry_coeffs_set, e, bad)
    assert Q.CromerMannCoeffs_c_get(Q.ScatteringFactorEntry_coeffs_get(e)) == c_oxygen + 1.0
    assert Q.ScatteringFactorEntry_coeffs_set(None, oxygen) is None
    # The view keeps its entry alive.
    del e
    gc.collect()
    assert Q.CromerMannCoeffs_c_get(view) == c_oxygen + 1.0


def test_table_copy_entries_are_free_to_change():
    table = Q._get_scattering_factor_table_vec()
    first = Q.ScatteringFactorEntryVector___getitem__(table, 0)
    coeffs = Q.ScatteringFactorEntry_coeffs_get(first)
    Q.CromerMannCoeffs_c_set(coeffs, 123.0)
    assert Q.CromerMannCoeffs_c_get(Q.ScatteringFactorEntry_coeffs_get(first)) == 123.0
    z = Q.ScatteringFactorEntry_atomic_number_get(first)
    assert Q.CromerMannCoeffs_c_get(Q.get_scattering_factors(z)) != 123.0


def test_explicit_delete_detaches_member_views():
    e = Q.new_ScatteringFactorEntry()
    Q.ScatteringFactorEntry_coeffs_set(e, Q.get_scattering_factors(8))
    coeffs = Q.ScatteringFactorEntry_coeffs_get(e)
    handle = Q.CromerMannCoeffs_a_get(coeffs)
    Q.delete_ScatteringFactorEntry(e)
    # The views no longer reach the freed entry: they are refused, not read.
    with pytest.raises(TypeError):
        Q.CromerMannCoeffs_c_get(coeffs)
    with pytest.raises(TypeError):
        Q.CromerMannCoeffs_a_set(Q.new_CromerMannCoeffs(), handle)
    assert Q.CromerMannCoeffs_c_set(coeffs, 1.0) is None  # no record: nothing stored
