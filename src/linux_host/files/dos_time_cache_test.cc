// Times converted through the cache are those converted one by one.
#include "linux_host/files/dos_time_cache.h"

#include <gtest/gtest.h>

namespace nameseek {
namespace {

TEST(DosTimeCacheTest, EachTimeAsConvertedAlone) {
  DosTimeCache cache;
  const time_t times[] = {0, 0, 315532800, 1700000000, 1700000000, 1700000001, 0, 4354819200};
  for (time_t t : times) {
    const DosDateTime expected = DosDateTimeOf(t);
    const DosDateTime got = cache.Of(t);
    EXPECT_EQ(got.date, expected.date) << t;
    EXPECT_EQ(got.time, expected.time) << t;
  }
}

}  // namespace
}  // namespace nameseek
