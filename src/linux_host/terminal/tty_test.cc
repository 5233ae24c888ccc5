#include "linux_host/terminal/tty.h"

#include <gtest/gtest.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <optional>

namespace nameseek {
namespace {

struct SizeCase {
  unsigned short rows;
  unsigned short cols;
  std::optional<ScreenSize> believed;  // nothing: the terminal does not say
};

// A window's size as a pseudo-terminal reports it. One that says nothing
// (0 by 0) or a size no screen shows (a stray `stty rows 65535 cols
// 65535`, whose picture alone would take gigabytes) is not taken: the run
// draws on a screen of 25 by 80 instead of failing or filling memory.
TEST(TtyTest, TakesTheWindowSizeThatAScreenCanShow) {
  const SizeCase cases[] = {
      {25, 80, ScreenSize{25, 80}},
      {1, 1, ScreenSize{1, 1}},
      {1000, 500, ScreenSize{1000, 500}},
      {1, 65535, ScreenSize{1, 65535}},
      {2048, 2048, ScreenSize{2048, 2048}},
      {0, 0, std::nullopt},
      {20000, 20000, std::nullopt},
      {65535, 65535, std::nullopt},
      {65535, 80, std::nullopt},
  };
  for (const SizeCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.rows << " by " << c.cols);
    int master = -1, slave = -1;
    winsize size{};
    size.ws_row = c.rows;
    size.ws_col = c.cols;
    ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, &size), 0);
    const Tty tty(slave);
    const std::optional<ScreenSize> said = tty.WindowSize();
    ASSERT_EQ(said.has_value(), c.believed.has_value());
    const ScreenSize taken = tty.Size();
    const ScreenSize expected = c.believed.value_or(ScreenSize{25, 80});
    EXPECT_EQ(taken.rows, expected.rows);
    EXPECT_EQ(taken.cols, expected.cols);
    close(master);
  }
}

}  // namespace
}  // namespace nameseek
