/*
 * Runs the stream against real Windows handles: temporary files, a pipe whose reader is gone, a
 * null handle and, when there is one, the console. The file tests read the file back through a
 * second handle, in places while the stream is still open, which tells bytes already written from
 * bytes still buffered. The tests own the handles, and close each one only after the stream has
 * finished with it.
 */
#include "windows_host/stdout_stream.h"

#include <gtest/gtest.h>

#include <string>

#include "windows_host/files/windows_test_util.h"

namespace nameseek {
namespace {

std::string ContentOf(const std::wstring& path) {
  // The writer's handle is still open in some calls, so the open must share writing or it would
  // fail.
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, 0, nullptr);
  EXPECT_NE(file, INVALID_HANDLE_VALUE);
  // One read of at most 1 MiB is enough: the largest file here has 262608 bytes.
  std::string out(1 << 20, '\0');
  DWORD got = 0;
  ReadFile(file, out.data(), static_cast<DWORD>(out.size()), &got, nullptr);
  CloseHandle(file);
  out.resize(got);
  return out;
}

TEST(StdoutStream, RedirectedTheBytesGoOutAsTheyAre) {
  testing::TempTree tree;
  const std::wstring path = tree.PathOf(L"out.txt");
  HANDLE file =
      CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW, 0, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  {
    StdoutStream stream(file);
    EXPECT_FALSE(stream.to_console());
    // The literal is split after \x07 because a hex escape takes every hex digit that follows:
    // "\x07B" would be the single character 0x7B.
    stream.Write(
        "D:\\A\x07"
        "B\x1B[2J.TXT");
    stream.Write("\r\n");
    stream.Write("\xC3");  // a character cut in two pieces
    stream.Write("\xBC\r\n");
    stream.Finish();
    // These few bytes stay in the buffer until Finish, so a failed write could not show any
    // earlier.
    EXPECT_EQ(stream.failure(), StdoutStream::Failure::kNone);
  }
  CloseHandle(file);
  EXPECT_EQ(ContentOf(path),
            "D:\\A\x07"
            "B\x1B[2J.TXT\r\n\xC3\xBC\r\n");
}

TEST(StdoutStream, ABufferFullGoesOutWhenItFills) {
  testing::TempTree tree;
  const std::wstring path = tree.PathOf(L"out.txt");
  HANDLE file =
      CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW, 0, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  StdoutStream stream(file);
  const std::string line(1000, 'x');
  // 65536 / 1000 is 65, so the loop writes 66 times. The first 65 fill 65000 bytes; the last would
  // make 66000, and as there is no line end the 65000 go out as they are.
  for (size_t n = 0; n <= StdoutStream::kCapacity / line.size(); ++n) stream.Write(line);
  EXPECT_GE(ContentOf(path).size(), StdoutStream::kCapacity - line.size());
  // Larger than the whole buffer: the 1000 bytes still held go out first, then these directly.
  stream.Write(std::string(3 * StdoutStream::kCapacity, 'y'));
  // Finish empties the buffer, so the destructor, which runs after the handle is closed, has
  // nothing left to write.
  stream.Finish();
  EXPECT_EQ(ContentOf(path).size(), (StdoutStream::kCapacity / line.size() + 1) * line.size() +
                                        3 * StdoutStream::kCapacity);
  CloseHandle(file);
}

// Redirected, the stream gives out whole lines only, until its end: a run
// that a break ends (its last line cut off) ends the output on a whole
// line, whatever it was writing.
TEST(StdoutStream, RedirectedOnlyWholeLinesGoOutUntilTheEnd) {
  struct Case {
    const char* what;
    bool break_ends_it;
    const char* content;
  };
  const Case cases[] = {
      {"the normal end", false, "C:\\A.TXT\r\nC:\\B.TXT\r\nC:\\C.T"},
      {"an end on a break", true, "C:\\A.TXT\r\nC:\\B.TXT\r\n"},
  };
  // Both cases make the same writes and differ only in how the run ends.
  for (const Case& c : cases) {
    testing::TempTree tree;
    const std::wstring path = tree.PathOf(L"out.txt");
    HANDLE file =
        CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    {
      StdoutStream stream(file);
      stream.Write("C:\\A.TXT\r\nC:\\B");
      // Sends the first line and keeps "C:\\B", which the next write completes.
      stream.Flush();
      EXPECT_EQ(ContentOf(path), "C:\\A.TXT\r\n") << c.what;
      stream.Write(".TXT\r\nC:\\C.T");
      stream.Flush();
      EXPECT_EQ(ContentOf(path), "C:\\A.TXT\r\nC:\\B.TXT\r\n") << c.what;
      if (c.break_ends_it) {
        // "C:\\C.T" is still buffered here and is cut off, so Finish finds nothing to write.
        stream.DropUnendedLine();
        stream.Write("XT\r\n");  // dropped: the run is ending
      }
      stream.Finish();
      EXPECT_EQ(stream.failure(), StdoutStream::Failure::kNone);
      EXPECT_EQ(stream.writes() % 2, 0u) << "no write is under way";
    }
    CloseHandle(file);
    EXPECT_EQ(ContentOf(path), c.content) << c.what;
  }
}

TEST(StdoutStream, AClosedPipeIsToldFromOtherFailures) {
  HANDLE read_end = nullptr, write_end = nullptr;
  ASSERT_TRUE(CreatePipe(&read_end, &write_end, nullptr, 0));
  CloseHandle(read_end);
  {
    StdoutStream stream(write_end);
    // The line end matters: without it Flush would hold the text back, no write would be tried and
    // no failure seen.
    stream.Write("lost\r\n");
    stream.Flush();
    EXPECT_EQ(stream.failure(), StdoutStream::Failure::kClosedPipe);
    stream.Write("more");  // dropped
    stream.Flush();
    EXPECT_EQ(stream.failure(), StdoutStream::Failure::kClosedPipe);
  }
  CloseHandle(write_end);

  // The constructor accepts a null handle; the first write that has bytes reports it, with no
  // flush needed.
  StdoutStream not_open(nullptr);
  not_open.Write("x");
  EXPECT_EQ(not_open.failure(), StdoutStream::Failure::kError);
  EXPECT_EQ(not_open.error(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

// Runs only with a console (the test programs are run in a terminal that
// Wine's console is drawn on).
TEST(StdoutStream, OnTheConsoleTextIsWrittenWithItsControlsAsGlyphs) {
  // CONOUT$ opens the console even when standard output is redirected. Read access is needed to
  // read the cells back.
  HANDLE console =
      CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                  nullptr, OPEN_EXISTING, 0, nullptr);
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (console == INVALID_HANDLE_VALUE || !GetConsoleScreenBufferInfo(console, &info)) {
    GTEST_SKIP() << "no console";
  }
  // The first column of the top visible row, so that the rows to read back are known.
  const COORD start{0, info.srWindow.Top};
  SetConsoleCursorPosition(console, start);
  {
    StdoutStream stream(console);
    EXPECT_TRUE(stream.to_console());
    stream.Write(
        "A\x07"
        "B\x1B[2J\xC3\xBC");
    stream.Write("\r\n");
    stream.Write("next");
    // "next" has no line end, so it reaches the console only now.
    stream.Finish();
    EXPECT_EQ(stream.failure(), StdoutStream::Failure::kNone);
  }
  wchar_t row[10] = {};
  DWORD got = 0;
  ReadConsoleOutputCharacterW(console, row, 9, start, &got);
  // Nine cells: eight characters and the blank after them. The escape shows as an arrow with "[2J"
  // behind it as plain text; had the console obeyed it, the screen would have been cleared.
  EXPECT_EQ(std::wstring(row, 9), L"A\u2022B\u2190[2J\u00FC ");
  // The text at column 0 of the next row shows that CR LF kept its effect and was not turned into
  // glyphs.
  ReadConsoleOutputCharacterW(console, row, 4, COORD{0, static_cast<SHORT>(start.Y + 1)}, &got);
  EXPECT_EQ(std::wstring(row, 4), L"next");
  CloseHandle(console);
}

}  // namespace
}  // namespace nameseek
