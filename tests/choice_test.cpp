// Choice<T...>: value semantics (deep copies, comparison by index then value, moves), the
// accessors generated code and programs use, and the strong guarantee of assignment and emplace:
// a value whose construction throws leaves the old one in place.
#include <quendel/binding_types.hpp>

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

namespace {

using quendel::Choice;

struct Text {
  std::string value;
  bool operator==(const Text& other) const { return value == other.value; }
};
struct Numbers {
  std::vector<int> values;
  bool operator==(const Numbers& other) const { return values == other.values; }
};
// Throws from its copy and from its constructor taking `true`.
struct Fragile {
  Fragile() = default;
  explicit Fragile(bool fail) {
    if (fail) throw std::runtime_error("construction");
  }
  Fragile(const Fragile&) { throw std::runtime_error("copy"); }
  Fragile(Fragile&&) noexcept = default;
  Fragile& operator=(const Fragile&) = default;
  Fragile& operator=(Fragile&&) noexcept = default;
  bool operator==(const Fragile&) const { return true; }
};

using Value = Choice<Text, Numbers, int>;

TEST(Choice, HoldsOneAlternativeWithValueSemantics) {
  Value value;
  EXPECT_EQ(value.index(), 0u);
  EXPECT_EQ(quendel::get<Text>(value), Text{});
  value.emplace<1>().values = {1, 2};
  Value copy = value;
  EXPECT_EQ(copy, value);
  quendel::get<1>(copy).values.push_back(3);
  EXPECT_NE(copy, value);
  EXPECT_EQ(quendel::get<Numbers>(value).values, (std::vector<int>{1, 2}));
  // Equal values of another alternative are not equal; the index decides first.
  EXPECT_NE(Value(Text{}), Value(std::in_place_index<2>, 0));
  Value moved = std::move(copy);
  EXPECT_EQ(quendel::get<1>(moved).values.size(), 3u);
  moved = Text{"t"};
  EXPECT_TRUE(quendel::holds_alternative<Text>(moved));
  EXPECT_EQ(quendel::get_if<Numbers>(&moved), nullptr);
  EXPECT_EQ(quendel::get_if<Text>(static_cast<Value*>(nullptr)), nullptr);
  moved.emplaceDefault(2);
  EXPECT_EQ(*quendel::get_if<int>(&moved), 0);
  const Value& view = value;
  EXPECT_EQ(quendel::visit([](const auto& held) { return sizeof(held); }, view), sizeof(Numbers));
  std::vector<Value> values(2, value);
  values.emplace_back(Text{"x"});
  values.erase(values.begin());
  EXPECT_EQ(values.front(), value);
  EXPECT_EQ(quendel::get<Text>(values.back()).value, "x");
}

TEST(Choice, GettingAnotherAlternativeThrows) {
  Value value(std::in_place_index<2>, 7);
  EXPECT_THROW(quendel::get<0>(value), std::bad_variant_access);
  EXPECT_THROW(quendel::get<Numbers>(std::as_const(value)), std::bad_variant_access);
  EXPECT_EQ(quendel::get<int>(value), 7);
}

TEST(Choice, FailedAssignmentOrEmplaceKeepsTheOldValue) {
  using Mixed = Choice<Text, Fragile>;
  Mixed value(Text{"kept"});
  const Mixed fragile(std::in_place_index<1>);
  EXPECT_THROW(value = fragile, std::runtime_error);
  EXPECT_EQ(quendel::get<Text>(value).value, "kept");
  EXPECT_THROW(value.emplace<1>(true), std::runtime_error);
  EXPECT_EQ(quendel::get<Text>(value).value, "kept");
  EXPECT_THROW(Mixed{fragile}, std::runtime_error);
  value.emplace<Fragile>(false);
  EXPECT_EQ(value.index(), 1u);
}

}  // namespace
