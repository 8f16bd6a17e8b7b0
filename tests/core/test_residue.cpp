// Residue identity: order, equality, text form, and reading it from an atom.
#include <gtest/gtest.h>

#include <string>  // std::string

#include "oechem.h"
#include "quorvelan/residue.h"

using Quorvelan::Residue;

// A default Residue has empty texts and number 0, but the three-argument constructor fills the
// insert code with a single blank.
TEST(Residue, DefaultAndInsertCodeDefault) {
  const Residue empty;
  EXPECT_EQ(empty.name, "");
  EXPECT_EQ(empty.number, 0);
  EXPECT_EQ(empty.chain, "");
  EXPECT_EQ(empty.insert_code, "");
  EXPECT_EQ(Residue("ALA", 1, "A").insert_code, " ");
}

TEST(Residue, OrderByChainNumberInsertCodeThenName) {
  struct Case {
    Residue less, greater;
  } cases[] = {
      {{"ALA", 7, "A", " "}, {"GLY", 5, "B", "A"}},  // chain decides first
      {{"ALA", 10, "A", " "}, {"ALA", 9, "B", " "}},
      {{"ALA", 9, "A", " "}, {"ALA", 10, "A", " "}},  // numbers, not texts
      {{"ALA", -1, "A", " "}, {"ALA", 0, "A", " "}},  // signed
      {{"ALA", 1, "A", ""}, {"ALA", 1, "A", " "}},    // shorter text first
      {{"GLY", 1, "A", "A"}, {"ALA", 1, "A", "B"}},   // insertion code before name
      {{"ALA", 1, "A", " "}, {"GLY", 1, "A", " "}},
      {{"ALA", 1, "", " "}, {"ALA", 1, "A", " "}},
      {{"ALA", 1, "Z", " "}, {"ALA", 1, "\xC3", " "}},  // bytes compare unsigned
  };
  // Each pair is checked in both directions, showing the order is strict, and checked as unequal,
  // so order and equality agree.
  for (const Case& c : cases) {
    EXPECT_TRUE(c.less < c.greater) << c.less.ToString() << " < " << c.greater.ToString();
    EXPECT_FALSE(c.greater < c.less) << c.greater.ToString() << " < " << c.less.ToString();
    EXPECT_FALSE(c.less == c.greater);
    EXPECT_TRUE(c.less != c.greater);
  }
  const Residue a("ALA", 1, "A", " ");
  // A residue is not less than an equal one, so ordered containers keyed on Residue treat such
  // values as the same key.
  EXPECT_FALSE(a < Residue("ALA", 1, "A", " "));
}

TEST(Residue, EqualityComparesAllFourFieldsByteForByte) {
  const Residue a("ALA", 1, "A", " ");
  EXPECT_TRUE(a == Residue("ALA", 1, "A", " "));
  EXPECT_FALSE(a != Residue("ALA", 1, "A", " "));
  // Case matters, and a trailing NUL counts as a character, because the last name is built with an
  // explicit length of 4.
  for (const Residue& other : {Residue("ALa", 1, "A", " "), Residue("ALA", 2, "A", " "),
                               Residue("ALA", 1, "B", " "), Residue("ALA", 1, "A", ""),
                               Residue(std::string("ALA\0", 4), 1, "A", " ")}) {
    EXPECT_FALSE(a == other) << other.ToString();
    EXPECT_TRUE(a != other) << other.ToString();
  }
}

// The text form is name:number:insert code:chain, an order different from the one used for
// sorting.
TEST(Residue, ToString) {
  struct Case {
    Residue residue;
    const char* text;
  } cases[] = {
      {{"ALA", 42, "A", " "}, "ALA:42: :A"},
      {{"HOH", -3, "W", "B"}, "HOH:-3:B:W"},
      {{}, ":0::"},
      {{"LYS", -2147483647 - 1, "", ""}, "LYS:-2147483648::"},
  };
  // The minimum int is spelled -2147483647 - 1 because the literal 2147483648 does not fit an int;
  // its text keeps the sign and all ten digits.
  for (const Case& c : cases) EXPECT_EQ(c.residue.ToString(), c.text);
}

TEST(Residue, FromAtom) {
  OEChem::OEGraphMol mol;
  // Builds a carbon with its own residue record; name and chain are strings, while the insert code
  // is a single char.
  auto with_record = [&](const std::string& name, int number, const std::string& chain,
                         char insert) {
    OEChem::OEAtomBase* atom = mol.NewAtom(6);
    OEChem::OEResidue record;
    record.SetName(name);
    record.SetResidueNumber(number);
    record.SetChainID(chain);
    record.SetInsertCode(insert);
    OEChem::OEAtomSetResidue(atom, record);
    return atom;
  };
  struct Case {
    const OEChem::OEAtomBase* atom;
    Residue expected;
  } cases[] = {
      {with_record("ALA", 42, "A", ' '), {"ALA", 42, "A", " "}},
      {with_record("GLY", -7, "", 'B'), {"GLY", -7, " ", "B"}},  // empty chain: a blank
      {with_record("SER", 3, "AB", 'C'), {"SER", 3, "A", "C"}},  // first character only
      {with_record(std::string("HO\0H", 4), 1, "W", ' '), {"HO", 1, "W", " "}},  // up to NUL
      {with_record("", 0, "A", '\0'), {"", 0, "A", std::string(1, '\0')}},  // kept as is
      {mol.NewAtom(8), {"UNL", 1, " ", " "}},  // no record of its own
  };
  // Whatever the record holds, FromAtom yields a one-character chain and insert code in every case
  // here. It pads an empty chain with a blank and keeps a NUL insert code as a character.
  for (const Case& c : cases) {
    const Residue r = Residue::FromAtom(*c.atom);
    EXPECT_EQ(r, c.expected) << r.ToString() << " vs " << c.expected.ToString();
    EXPECT_EQ(r.chain.size(), 1u);
    EXPECT_EQ(r.insert_code.size(), 1u);
  }
}
