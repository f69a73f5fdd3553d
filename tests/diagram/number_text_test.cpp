#include <gtest/gtest.h>

#include <cmath>
#include <utility>

#include "core/util/conversion.h"
#include "diagram/number_text.h"

TEST(DiagramNumberText, FloatsAreWrittenWithFifteenDigitsAndTheirOwnExponentForm) {
  const std::pair<float, const char*> cases[] = {
      {0.0f, "0"},
      {1.0f, "1"},
      {0.5f, "0.5"},
      {-2.0f, "-2"},
      {0.1f, "0.100000001490116"},
      {12.3f, "12.3000001907349"},
      {400.0f, "400"},
      {800.0f, "800"},
      {0.0009765625f, "0.0009765625"},
      {6.103515625E-5f, "6.103515625E-5"},
      {0.0001f, "9.99999974737875E-5"},
      {1125899906842624.0f, "1.12589990684262E15"},  // 2^50
      {1e15f, "999999986991104"},
      {-1e20f, "-1.00000002004088E20"},
      {1e-30f, "1.00000000317108E-30"},
  };
  for (const auto& [value, text] : cases) EXPECT_EQ(FormatDiagramFloat(value), text) << value;
  EXPECT_EQ(FormatDiagramFloat(NAN), "NAN");
  EXPECT_EQ(FormatDiagramFloat(-INFINITY), "-INF");
}

TEST(DiagramNumberText, WhatTheWriterWritesReadsBackExactly) {
  for (float v : {0.1f, 12.3f, 6.103515625E-5f, 1125899906842624.0f, -3.4028235e38f, 1.4e-45f, 123456.789f})
    EXPECT_EQ(ParseDiagramFloat(FormatDiagramFloat(v)), v) << FormatDiagramFloat(v);
  EXPECT_TRUE(std::isnan(ParseDiagramFloat("NAN")));
  EXPECT_EQ(ParseDiagramFloat("-INF"), -INFINITY);
}

TEST(DiagramNumberText, ReadersRefuseEmptyAndForeignTexts) {
  EXPECT_THROW(ParseDiagramFloat(""), ConversionError);
  EXPECT_THROW(ParseDiagramFloat("1,5"), ConversionError);
  EXPECT_THROW(ParseDiagramFloat("1e39"), ConversionError);  // beyond a float
  EXPECT_THROW(ParseDiagramUInt32(""), ConversionError);
  EXPECT_THROW(ParseDiagramUInt32("-1"), ConversionError);
  EXPECT_THROW(ParseDiagramUInt32("4294967296"), ConversionError);
  EXPECT_THROW(ParseDiagramUInt16("65536"), ConversionError);
  EXPECT_THROW(ParseDiagramInt32("2147483648"), ConversionError);
  EXPECT_THROW(ParseDiagramBool(""), ConversionError);
  EXPECT_THROW(ParseDiagramBool("yes"), ConversionError);
  try {
    ParseDiagramUInt32("");
    FAIL();
  } catch (const ConversionError& e) {
    EXPECT_STREQ(e.what(), "'' is not a valid integer value");
  }
  EXPECT_EQ(ParseDiagramUInt32("4294967295"), 4294967295u);
  EXPECT_EQ(ParseDiagramInt32("-2147483648"), INT32_MIN);
  EXPECT_EQ(ParseDiagramFloat("1,5" + 2), 5.0f);
}

TEST(DiagramNumberText, BooleansAcceptAnyCaseAndNumbers) {
  EXPECT_EQ(FormatDiagramBool(true), "True");
  EXPECT_EQ(FormatDiagramBool(false), "False");
  for (const char* t : {"True", "true", "TRUE", "1", "-2", "0.5"}) EXPECT_TRUE(ParseDiagramBool(t)) << t;
  for (const char* t : {"False", "false", "0", "0.0"}) EXPECT_FALSE(ParseDiagramBool(t)) << t;
}
