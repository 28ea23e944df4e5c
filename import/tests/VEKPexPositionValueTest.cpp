// Reading position values: what counts as a number, and bit-exact agreement
// with the C library's conversion of the texts the export writes.
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "VEKPexPositionValue.h"

namespace {

TEST(PositionValueTest, WhatReadsAsANumber) {
  struct Case {
    const char16_t* text;
    bool ok;
    double value;
  };
  const Case cases[] = {
      {u"1.000000000000000", true, 1.0},
      {u"-0.500000000000000", true, -0.5},
      {u" \t\r\n2.5\n ", true, 2.5},
      {u"+7", true, 7},
      {u"1e3", true, 1000},
      {u"-1E-2", true, -0.01},
      {u".5", true, 0.5},
      {u"inf", true, HUGE_VAL},
      {u"", false, 0},
      {u"   ", false, 0},
      {u"abc", false, 0},
      {u"1,5", false, 0},
      {u"1.5x", false, 0},
      {u"1 2", false, 0},
      {u"+-1", false, 0},
      {u"++1", false, 0},
      {u"1e999", false, 0},
      {u"\u0661", false, 0},  // Arabic-Indic digit one
      {u"0x10", false, 0},
  };
  std::string scratch;
  for (const Case& c : cases) {
    double v = -42;
    EXPECT_EQ(VEKPexReadPositionValue(c.text, scratch, v), c.ok) << std::u16string(c.text).size();
    EXPECT_EQ(v, c.ok ? c.value : -42);
  }
}

// Every "%.15f" text reads back to exactly the double that strtod gives for
// it under the "C" locale, the reference of a correctly rounded conversion.
TEST(PositionValueTest, FifteenDecimalTextsReadBitForBit) {
  std::setlocale(LC_NUMERIC, "C");
  std::mt19937_64 rng(2026);
  std::uniform_real_distribution<double> unit(-1.0, 1.0);
  std::uniform_int_distribution<int> exponent(-20, 12);
  std::string scratch;
  char text[512];
  for (int i = 0; i < 20000; ++i) {
    double x = unit(rng) * std::pow(10.0, exponent(rng));
    std::snprintf(text, sizeof text, "%.15f", x);
    std::u16string units(text, text + std::strlen(text));
    double read = 0;
    ASSERT_TRUE(VEKPexReadPositionValue(units, scratch, read)) << text;
    double expected = std::strtod(text, nullptr);
    ASSERT_EQ(std::memcmp(&read, &expected, sizeof read), 0) << text;
  }
}

// Plain decimals take a shorter road than other texts; whatever their digits,
// zeros and point, they read as strtod reads them.
TEST(PositionValueTest, PlainDecimalsReadBitForBit) {
  std::setlocale(LC_NUMERIC, "C");
  const char* const fixed[] = {"0",     "-0",    "-0.000000000000000", "00000000000000000000001.5", "9007199254740992",
                               "9007199254740993", "9007199254740993.0", "900719925474099.3", "0.0000000000000000000001",
                               "0.00000000000000000000001", "1234567890123456789", "12345678901234567890",
                               "1000000000000000000000000", "123.4560000000000000000000", "5.", ".5", "-.5", "1.2.3",
                               // one digit and fifteen: at, past and far past 2^53, and near misses
                               "9.007199254740992", "-9.007199254740993", "9.999999999999999", "0.00000000000000a",
                               "0.0000000000000000", "00.000000000000000", "1,000000000000000", "-1.23456789012345"};
  std::mt19937_64 rng(14);
  std::vector<std::string> texts(std::begin(fixed), std::end(fixed));
  for (int i = 0; i < 20000; ++i) {
    std::string t = rng() % 2 ? "-" : "";
    for (int z = static_cast<int>(rng() % 4); z > 0; --z) t += '0';
    const int digits = 1 + static_cast<int>(rng() % 24);
    const int point = static_cast<int>(rng() % (digits + 1));
    for (int d = 0; d < digits; ++d) {
      if (d == point && d > 0) t += '.';
      t += static_cast<char>(rng() % 3 == 0 ? '0' : '0' + rng() % 10);
    }
    for (int z = static_cast<int>(rng() % 4); z > 0; --z) t += '0';
    texts.push_back(t);
  }
  std::string scratch;
  for (const std::string& t : texts) {
    char* end = nullptr;
    double expected = std::strtod(t.c_str(), &end);
    const bool whole = *end == 0 && end != t.c_str();
    double read = -42;
    std::u16string units(t.begin(), t.end());
    ASSERT_EQ(VEKPexReadPositionValue(units, scratch, read), whole) << t;
    if (whole) {
      ASSERT_EQ(std::memcmp(&read, &expected, sizeof read), 0) << t;
    }
  }
}

}  // namespace
