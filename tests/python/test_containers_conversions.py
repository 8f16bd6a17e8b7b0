"""Python values converted into native containers: which iterables, dicts and
pairs convert, which are refused, and that wrapped containers are used as
they are (never iterated)."""
import pytest

import _quorvelan as Q
import proxies as P


class Items(dict):
    """A dict whose `items` returns whatever it is given."""

    def __init__(self, items):
        super().__init__()
        self._items = items

    def items(self):
        if isinstance(self._items, Exception):
            raise self._items
        return self._items


NEW_MAP_NO_MATCH = (
    "Wrong number or type of arguments for overloaded function 'new_UIntDoubleMap'.\n"
    "  Possible C/C++ prototypes are:\n"
    "    std::map< unsigned int,double >::map(std::less< unsigned int > const &)\n"
    "    std::map< unsigned int,double >::map()\n"
    "    std::map< unsigned int,double >::map(std::map< unsigned int,double > const &)\n")


@pytest.mark.parametrize("item,expected", [
    ((3, 2), {3: 2.0}),
    ([3, 2.5], {3: 2.5}),
    ((True, 1), {1: 1.0}),
    (range(4, 6), {4: 5.0}),
])
def test_pairs_that_convert(item, expected):
    assert P.UIntDoubleMap(Items([item])).asdict() == expected


@pytest.mark.parametrize("item", [(3,), (1, 2, 3), "ab", {3, 2.5}, (-1, 0.0), (2**32, 0.0), (1.0, 0.0),
                                  (1, 10**400), (1, "x"), None])
def test_pairs_that_fail(item):
    with pytest.raises(TypeError) as err:
        P.UIntDoubleMap(Items([(1, 1.0), item]))
    assert str(err.value) == NEW_MAP_NO_MATCH


def test_failing_items_joins_the_no_match_message():
    with pytest.raises(TypeError) as err:
        P.UIntDoubleMap(Items(5))
    assert str(err.value) == ".items() didn't return a sequence!\nAdditional information:\n" + NEW_MAP_NO_MATCH
    with pytest.raises(TypeError) as err:
        P.UIntDoubleMap(Items(ValueError("boom")))
    assert str(err.value) == NEW_MAP_NO_MATCH


def test_equal_residue_keys_first_wins():
    a, b = P.Residue("ALA", 1, "A"), P.Residue("ALA", 1, "A")
    m = P.ResidueDoubleMap(Items([(a, 1.0), (b, 2.0)]))
    assert [(r.number, v) for r, v in m.items()] == [(1, 1.0)]
    with pytest.raises(TypeError):  # a None key passes the check, the copy refuses it
        P.ResidueDoubleMap(Items([(None, 1.0)]))


@pytest.mark.parametrize("source,expected", [
    ([1, 2.5], [1.0, 2.5]),
    ((), []),
    ({3: "a", 4: "b"}, [3.0, 4.0]),  # a dict iterates its keys
    (range(3), [0.0, 1.0, 2.0]),
    (P.DoubleVector([7.0]), [7.0]),
])
def test_double_vector_sources(source, expected):
    assert list(P.DoubleVector(source)) == expected


@pytest.mark.parametrize("source", ["12", [1, None], 1.5, [1, 10**400]])
def test_double_vector_refusals(source):
    with pytest.raises(TypeError, match="^Wrong number or type of arguments for overloaded function "
                                        "'new_DoubleVector'"):
        P.DoubleVector(source)


def test_wrapped_container_of_another_class_is_never_iterated():
    iterated = []

    class Watched(P.UnsignedIntVector):
        def __iter__(self):
            iterated.append(True)
            return iter([1, 2])

    with pytest.raises(TypeError):
        P.DoubleVector(Watched([1, 2]))
    assert iterated == []
    with pytest.raises(TypeError, match="^invalid null reference in method 'new_DoubleVector', argument 1 of type "
                                        "'std::vector< double > const &'$"):
        P.DoubleVector(None)


def test_failing_iteration():
    class Broken:
        def __iter__(self):
            yield 1.0
            raise KeyError("x")

    # Iterable afresh: the dispatcher's check meets the failure, no form matches.
    with pytest.raises(TypeError, match="^Wrong number or type"):
        P.DoubleVector(Broken())
    # One-shot: the check leaves it to the case, whose conversion meets it.
    with pytest.raises(TypeError, match="^in method 'new_DoubleVector', argument 1 of type "):
        P.DoubleVector(iter(Broken()))


def test_a_wrapped_container_is_used_in_place():
    v = P.DoubleVector([0.0, 1.0, 2.0])
    v[0:1] = v  # the source is this very vector, not a copy made by the conversion
    assert list(v) == [0.0, 1.0, 2.0, 1.0, 2.0]


def test_symop_sequence_copies_its_operators():
    op = P.SymOp([1, 0, 0, 0, 1, 0, 0, 0, 1], [1, 0, 0])
    v = P.SymOpVector((op, op))
    op.t[0] = 9.0
    assert [x.t[0] for x in v] == [1.0, 1.0]
