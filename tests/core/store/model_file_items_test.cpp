// The model file's labelled values, row by row: what a row writes, the same row reads back.

#include <cstdio>
#include <cstring>
#include <string>
#include <variant>

#include "core/store/model_file_items.h"
#include "store_fixture.h"

namespace {

using ItemRowTest = StoreTest;

// A value per format that a format and parse that disagree would change: a sign, a small exponent,
// a fraction %f keeps, inner blanks.
void setProbe(const ModelFileItem& item) {
  const ItemField& f = item.field;
  switch (item.format) {
    case ItemFormat::Int:
      *f.integer = -4321;
      break;
    case ItemFormat::Real:
      *f.real = -1.25e-7;
      break;
    case ItemFormat::Fixed:
      *f.real = 2.015625;
      break;
    case ItemFormat::Line:
    case ItemFormat::LineWithBlank:
      CopyToField(f.text, f.capacity, "a value  with blanks");
      break;
    case ItemFormat::Constraint:
      *f.constraint = FluxConstraint{1, 0.5, 0, -2.5e3, 1, 7.75};
      break;
  }
}

void clearField(const ItemField& f) {
  if (f.integer) *f.integer = 0;
  if (f.real) *f.real = 0;
  if (f.text) f.text[0] = '\0';
  if (f.constraint) *f.constraint = FluxConstraint{};
}

void expectProbe(const ModelFileItem& item) {
  const ItemField& f = item.field;
  switch (item.format) {
    case ItemFormat::Int:
      EXPECT_EQ(*f.integer, -4321);
      break;
    case ItemFormat::Real:
      EXPECT_EQ(*f.real, -1.25e-7);
      break;
    case ItemFormat::Fixed:
      EXPECT_EQ(*f.real, 2.015625);
      break;
    case ItemFormat::Line:
    case ItemFormat::LineWithBlank:
      EXPECT_STREQ(f.text, "a value  with blanks");
      break;
    case ItemFormat::Constraint: {
      const FluxConstraint& k = *f.constraint;
      EXPECT_EQ(k.UseEqual, 1);
      EXPECT_EQ(k.Equal, 0.5);
      EXPECT_EQ(k.UseLower, 0);
      EXPECT_EQ(k.Lower, -2.5e3);
      EXPECT_EQ(k.UseUpper, 1);
      EXPECT_EQ(k.Upper, 7.75);
      break;
    }
  }
}

TEST_F(ItemRowTest, EveryRowReadsBackTheValueItWrote) {
  ScopedCLocale cLocale;
  int rows = 0;
  for (const ModelFileEntry& entry : ModelFileLayout()) {
    const auto* item = std::get_if<ModelFileItem>(&entry);
    if (!item) continue;
    ++rows;
    SCOPED_TRACE(item->label);
    // The reader finds a value by its '#': a label must not hold one.
    EXPECT_EQ(item->label.find('#'), std::string::npos);

    setProbe(*item);
    FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    ModelWriter w(file);
    WriteItem(w, *item);
    ASSERT_TRUE(w.ok());
    std::rewind(file);
    clearField(item->field);

    ModelReader r(file);
    EXPECT_TRUE(ReadItem(r, *item));
    expectProbe(*item);
    // The row's own line end is all that is left for the next row.
    EXPECT_TRUE(r.in_.onlyWhiteSpaceLeft());
    std::fclose(file);
  }
  EXPECT_GT(rows, 100);
}

}  // namespace
