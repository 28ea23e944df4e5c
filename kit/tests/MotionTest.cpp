// The motion between two positions that diff reports: the rotation angle is
// right about any axis, from the smallest angles to a half turn, and a value
// that is not a number always counts as a move.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>

#include "ebomkit/ModelDiff.h"

namespace {

using ebomkit::DiffOptions;
using ebomkit::IsMoved;
using ebomkit::Motion;
using ebomkit::MotionBetween;
using Position = std::array<double, 12>;

// Rotation by degrees about the unit axis (x, y, z) (Rodrigues), then a
// translation.
Position Rotation(double degrees, double x, double y, double z, double tx = 0, double ty = 0, double tz = 0) {
  double n = std::sqrt(x * x + y * y + z * z);
  x /= n;
  y /= n;
  z /= n;
  double a = degrees * M_PI / 180;
  double c = std::cos(a);
  double s = std::sin(a);
  double t = 1 - c;
  return {t * x * x + c,     t * x * y - s * z, t * x * z + s * y, t * x * y + s * z, t * y * y + c,
          t * y * z - s * x, t * x * z - s * y, t * y * z + s * x, t * z * z + c,     tx,
          ty,                tz};
}

Position Multiply(const Position& a, const Position& b) {  // linear parts only
  Position r{};
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) {
      for (int k = 0; k < 3; ++k) r[i * 3 + j] += a[i * 3 + k] * b[k * 3 + j];
    }
  }
  return r;
}

TEST(Motion, AngleOfARotationAboutAnyAxis) {
  struct Case {
    double degrees;
    double x, y, z;
  };
  const Case cases[] = {{90, 0, 0, 1},  {180, 1, 0, 0},  {45, 1, 1, 1},    {1e-7, 0, 1, 0},
                        {1e-3, 3, -2, 5}, {179.5, 1, 2, 3}, {30, -1, 0.5, 2}};
  const Position start = Rotation(37, 1, -4, 2);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.degrees);
    Motion m = MotionBetween(start, Multiply(start, Rotation(c.degrees, c.x, c.y, c.z)));
    EXPECT_NEAR(m.angle, c.degrees, c.degrees * 1e-7 + 1e-12);
    EXPECT_EQ(m.distance, 0);
  }
}

TEST(Motion, TranslationDeltaAndItsLength) {
  Motion m = MotionBetween(Rotation(0, 0, 0, 1, 1, 2, 3), Rotation(0, 0, 0, 1, 4, 6, 3));
  EXPECT_EQ(m.translation, (std::array<double, 3>{3, 4, 0}));
  EXPECT_EQ(m.distance, 5);
  EXPECT_EQ(m.angle, 0);
}

TEST(Motion, NotANumberIsAMoveAndIdenticalBitsAreNot) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  Position p = Rotation(10, 0, 0, 1, 1, 2, 3);
  Position q = p;
  q[10] = nan;
  DiffOptions loose{1e9, 1e9};
  EXPECT_TRUE(IsMoved(MotionBetween(p, q), loose));
  EXPECT_TRUE(IsMoved(MotionBetween(q, p), loose));
  Motion same = MotionBetween(q, q);  // read back bit for bit
  EXPECT_FALSE(IsMoved(same, DiffOptions{0, 0}));
}

}  // namespace
