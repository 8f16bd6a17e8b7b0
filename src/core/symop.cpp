// Symmetry operators: application, and the coordinate-triplet reader and
// writer.
#include "quorvelan/symop.h"

#include <cmath>    // std::fabs, std::round
#include <cstddef>  // size_t
#include <sstream>  // std::istringstream, std::ostringstream
#include <utility>  // std::move

#include "quorvelan/errors.h"  // SymOpError

namespace Quorvelan {

namespace {

// Splits as a line reader with `delimiter` does: a final delimiter adds no
// empty piece, a leading or doubled one does.
std::vector<std::string> split(const std::string& text, char delimiter) {
  std::vector<std::string> pieces;
  std::istringstream in(text);
  std::string piece;
  while (std::getline(in, piece, delimiter)) pieces.push_back(piece);
  return pieces;
}

std::string trim(const std::string& text, const char* blanks) {
  const size_t first = text.find_first_not_of(blanks);
  if (first == std::string::npos) return std::string();
  return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

// Reads a number at `pos` with the standard conversion, whose own errors
// propagate; advances `pos` past it.
double read_number(const std::string& text, size_t& pos) {
  size_t used = 0;
  const double value = std::stod(text.substr(pos), &used);
  pos += used;
  return value;
}

// Fills row `row` of R and element `row` of t from one component.
void parse_component(const std::string& component, int row, SymOp& op) {
  std::string s;
  for (char ch : component)
    if (ch != ' ') s += ch;
  double sign = 1.0;
  double sum = 0.0;
  size_t pos = 0;
  while (pos < s.size()) {
    const char ch = s[pos];
    if (ch == '+' || ch == '-') {
      sign = ch == '+' ? 1.0 : -1.0;
      ++pos;
    } else if (ch == 'x' || ch == 'X' || ch == 'y' || ch == 'Y' || ch == 'z' || ch == 'Z') {
      const int column = ch == 'x' || ch == 'X' ? 0 : ch == 'y' || ch == 'Y' ? 1 : 2;
      op.R[3 * row + column] = sign;
      sign = 1.0;
      ++pos;
    } else if ((ch >= '0' && ch <= '9') || ch == '.') {
      const double numerator = read_number(s, pos);
      if (pos < s.size() && s[pos] == '/') {
        ++pos;
        const double denominator = read_number(s, pos);
        sum += sign * numerator / denominator;
      } else {
        sum += sign * numerator;
      }
      sign = 1.0;
    } else {
      throw SymOpError(std::string("Unexpected character '") + ch +
                       "' in symmetry operator component: " + component);
    }
  }
  op.t[row] = sum;
}

// A translation as n/j for the first denominator j in 2..12 that fits,
// otherwise as the plain number.
void write_translation(std::ostringstream& out, double d) {
  for (int j = 2; j <= 12; ++j) {
    // Rounded in double and printed without decimals: no integer conversion
    // can overflow, and adding 0.0 turns a negative zero into "0".
    const double n = std::round(j * d) + 0.0;
    if (std::fabs(j * d - n) < 1e-8) {
      std::ostringstream numerator;
      numerator.setf(std::ios::fixed);
      numerator.precision(0);
      numerator << n;
      out << numerator.str() << '/' << j;
      return;
    }
  }
  out << d;
}

}  // namespace

SymOp::SymOp(std::array<double, 9> R, std::array<double, 3> t) : R(R), t(t) {}

std::array<double, 3> SymOp::Apply(double x, double y, double z) const {
  return {R[0] * x + R[1] * y + R[2] * z + t[0], R[3] * x + R[4] * y + R[5] * z + t[1],
          R[6] * x + R[7] * y + R[8] * z + t[2]};
}

bool SymOp::operator==(const SymOp& other) const { return R == other.R && t == other.t; }

SymOp SymOp::Parse(const std::string& text) {
  const std::vector<std::string> components = split(text, ',');
  if (components.size() != 3)
    throw SymOpError("Symmetry operator must have exactly 3 components: " + text);
  SymOp op({0, 0, 0, 0, 0, 0, 0, 0, 0}, {0, 0, 0});
  for (int row = 0; row < 3; ++row) parse_component(components[row], row, op);
  return op;
}

std::vector<SymOp> SymOp::ParseAll(const std::string& text) {
  std::vector<SymOp> ops;
  for (const std::string& raw_line : split(text, '\n')) {
    const std::string line = trim(raw_line, " \t\r\n");
    if (line.empty()) continue;
    for (const std::string& raw_piece : split(line, ';')) {
      const std::string piece = trim(raw_piece, " \t");
      if (!piece.empty()) ops.push_back(Parse(piece));
    }
  }
  return ops;
}

std::string SymOp::ToString() const {
  static const char kLetters[3] = {'x', 'y', 'z'};
  std::ostringstream out;
  for (int row = 0; row < 3; ++row) {
    if (row > 0) out << ',';
    bool written = false;
    for (int column = 0; column < 3; ++column) {
      const double c = R[3 * row + column];
      if (std::fabs(c) < 1e-10) continue;
      if (written && c > 0) out << '+';
      if (std::fabs(c - 1) < 1e-10)
        out << kLetters[column];
      else if (std::fabs(c + 1) < 1e-10)
        out << '-' << kLetters[column];
      else
        out << c << '*' << kLetters[column];
      written = true;
    }
    const double d = t[row];
    if (std::fabs(d) > 1e-10) {
      if (written && d > 0) out << '+';
      write_translation(out, d);
    }
  }
  return out.str();
}

}  // namespace Quorvelan
