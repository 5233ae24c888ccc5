#include "linux_host/files/dos_time.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "dos_services/directory_listing.h"
#include "host_common/brief_lock.h"
#include "linux_host/files/linux_directory_source.h"
#include "linux_host/process/answer_in_process.h"

namespace nameseek {
namespace {

struct PackCase {
  const char* what;
  int year, month, day, hour, minute, second;
  uint16_t date, time;
};

// 1980-01-01 gives 0 | 0x20 | 1 = 0x0021.
constexpr uint16_t Date(int year, int month, int day) {
  return static_cast<uint16_t>(((year - 1980) << 9) | (month << 5) | day);
}
// Seconds are halved to fit five bits, so an odd one is lost: 23:59:59 gives 0xB800 | 0x760 | 29 =
// 0xBF7D.
constexpr uint16_t Time(int hour, int minute, int second) {
  return static_cast<uint16_t>((hour << 11) | (minute << 5) | (second / 2));
}

TEST(DosTimeTest, PacksAndLimitsToTheYearsDosHolds) {
  const PackCase cases[] = {
      {"an ordinary moment", 1991, 4, 9, 5, 0, 7, Date(1991, 4, 9), Time(5, 0, 6)},
      {"the first moment", 1980, 1, 1, 0, 0, 0, 0x0021, 0x0000},
      {"an afternoon sets bit 15", 2024, 3, 14, 16, 30, 59, Date(2024, 3, 14), Time(16, 30, 58)},
      {"the last year", 2107, 12, 31, 23, 59, 59, 0xFF9F, 0xBF7D},
      {"before 1980", 1975, 6, 15, 12, 0, 0, 0x0021, 0x0000},
      {"after 2107", 2108, 1, 1, 0, 0, 0, 0xFF9F, 0xBF7D},
      {"a leap second", 2016, 12, 31, 23, 59, 60, Date(2016, 12, 31), Time(23, 59, 58)},
  };
  for (const PackCase& c : cases) {
    DosDateTime packed = PackDosDateTime(c.year, c.month, c.day, c.hour, c.minute, c.second);
    EXPECT_EQ(packed.date, c.date) << c.what;
    EXPECT_EQ(packed.time, c.time) << c.what;
  }
}

class LocalTimeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* tz = getenv("TZ");
    // Kept apart from the text, since an unset TZ and an empty one are different settings.
    had_tz_ = tz != nullptr;
    // Copied, because the setenv calls of a test may invalidate what getenv returned.
    if (had_tz_) saved_tz_ = tz;
  }
  void TearDown() override {
    if (had_tz_) {
      setenv("TZ", saved_tz_.c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
  }
  void UseZone(const char* zone) {
    setenv("TZ", zone, 1);
    // localtime_r need not look at TZ again by itself; tzset makes the new zone take hold.
    tzset();
  }

 private:
  bool had_tz_ = false;
  std::string saved_tz_;
};

TEST_F(LocalTimeTest, ConvertsHostTimesInTheLocalZone) {
  struct Case {
    const char* zone;
    time_t t;
    uint16_t date, time;
  };
  const Case cases[] = {
      // 1975-06-15 12:00 UTC: before DOS time begins.
      {"UTC0", 172065600, 0x0021, 0x0000},
      // 2024-03-14 09:12:30 UTC.
      {"UTC0", 1710407550, Date(2024, 3, 14), Time(9, 12, 30)},
      // The same moment two hours east of Greenwich.
      {"XST-2", 1710407550, Date(2024, 3, 14), Time(11, 12, 30)},
      // A moment that is still 1979 in UTC but 1980 two hours east.
      {"XST-2", 315529200, Date(1980, 1, 1), Time(1, 0, 0)},
      // 2108-01-01 00:00 UTC: beyond the last DOS date.
      {"UTC0", 4354819200, 0xFF9F, 0xBF7D},
  };
  for (const Case& c : cases) {
    UseZone(c.zone);
    DosDateTime packed = DosDateTimeOf(c.t);
    EXPECT_EQ(packed.date, c.date) << c.zone << " " << c.t;
    EXPECT_EQ(packed.time, c.time) << c.zone << " " << c.t;
  }
}

// Helpers are forked while other threads run: the read-ahead's workers
// converting times and allocating, with their own locks, the signal thread
// and the stuck-call watch with theirs. A helper forked at any moment reads
// a directory and converts its files' times all the same: none of the
// locks it takes was left held by a thread that the child lacks.
TEST(DosTimeTest, AProcessForkedWhileEveryThreadHoldsItsLocksReadsAndConverts) {
#ifdef __SANITIZE_ADDRESS__
  // The address sanitizer's run-time is not fork-safe so (its child waits
  // now and then, with or without the program's own threads).
  GTEST_SKIP() << "the guarantee is glibc's, not the address sanitizer's";
#endif
  char pattern[] = "/tmp/fork-locks-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::string root = pattern;
  for (int i = 0; i < 20; ++i) {
    const std::string file = root + "/f" + std::to_string(i);
    ASSERT_EQ(system(("touch -d @" + std::to_string(1000000000 + i * 86400) + " " + file).c_str()),
              0);
  }
  std::atomic<bool> stop{false};
  BriefLock brief;
  std::mutex plain;
  std::vector<std::thread> threads;
  for (int i = 0; i < 4; ++i) {
    threads.emplace_back([&stop, i] {  // the read-ahead's conversions
      for (time_t t = i; !stop; t += 3600) DosDateTimeOf(t);
    });
    threads.emplace_back([&stop] {  // its listings' memory
      while (!stop) auto bytes = std::make_unique<std::vector<char>>(4096 + rand() % 65536);
    });
    threads.emplace_back([&stop, &brief, &plain] {  // its lock, and the watch's
      while (!stop) {
        const std::lock_guard<BriefLock> a(brief);
        const std::lock_guard<std::mutex> b(plain);
      }
    });
  }
  int answered = 0;
  constexpr int kForks = 200;
  for (int i = 0; i < kForks; ++i) {
    const std::optional<ReceivedAnswer> answer =
        AnswerInProcess(std::chrono::milliseconds(3000), [&root] {
          LinuxDirectorySource source;
          source.SetDrive({3, root});
          DirectoryListing listing;
          std::string dates;
          if (source.ReadDirectory(3, "", listing)) {
            for (size_t n = 0; n < listing.size(); ++n) {
              uint8_t attribute = listing.Attribute(n);
              if (source.ReadDetails(3, "", listing.HostName(n), attribute)) dates += "d";
            }
          }
          return ProcessAnswer{dates};
        });
    if (answer && answer->bytes == std::string(20, 'd')) ++answered;
  }
  stop = true;
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(answered, kForks);
  EXPECT_EQ(system(("rm -rf '" + root + "'").c_str()), 0);
}

}  // namespace
}  // namespace nameseek
