/*
 * Checks, from two tables of cases, which errno values count as an unreadable directory and the
 * exact note that a series of failures gives.
 */
#include "linux_host/drives/unreadable_directories.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace nameseek {
namespace {

// EIO, ENOTCONN and ESTALE are turned down through IsLostFileSystemError, the other false rows by
// the switch in Counts itself; the true rows pass both.
TEST(UnreadableDirectoriesTest, OnlyACauseOfTheDirectoryItselfCounts) {
  const struct {
    int error;
    bool counts;
  } cases[] = {
      {EACCES, true},    {EPERM, true},    {ENAMETOOLONG, true}, {ENOMEDIUM, true},
      {ENOENT, false},   {ENOTDIR, false}, {ELOOP, false},       {EXDEV, false},
      {ENOTCONN, false}, {EIO, false},     {ESTALE, false},      {0, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(UnreadableDirectories::Counts(c.error), c.counts) << strerror(c.error);
  }
}

// The expected notes hold strerror's English wording, which is what the C locale gives; a program
// starts in that locale and leaves it only by calling setlocale.
TEST(UnreadableDirectoriesTest, TheNoteCountsEachDirectoryOnceAndNamesTheFirst) {
  const struct {
    const char* name;
    std::string root;
    std::vector<std::pair<std::string, int>> failed;
    std::optional<std::string> note;
  } cases[] = {
      {"none", "/srv", {}, std::nullopt},
      {"gone meanwhile", "/srv", {{"old", ENOENT}, {"lost", EIO}}, std::nullopt},
      {"one",
       "/srv",
       {{"private", EACCES}},
       "drive C: (/srv): 1 directory could not be read (Permission denied), /srv/private: its "
       "files are not listed"},
      {"the root itself",
       "/srv",
       {{"", EACCES}},
       "drive C: (/srv): 1 directory could not be read (Permission denied), /srv: its files are "
       "not listed"},
      {"below /",
       "/",
       {{"root", EACCES}},
       "drive C: (/): 1 directory could not be read (Permission denied), /root: its files are "
       "not listed"},
      {"several, read twice, the first's cause",
       "/srv",
       {{"a/b", EPERM}, {"gone", ENOENT}, {"c", EACCES}, {"a/b", EPERM}, {"d", EACCES}},
       "drive C: (/srv): 3 directories could not be read (Operation not permitted), the first "
       "/srv/a/b: their files are not listed"},
  };
  // In the last case a/b is stored with EPERM, gone is dropped as ENOENT, c is added, the second
  // a/b is a repeat and d makes three: the note says 3 and gives EPERM's text.
  for (const auto& c : cases) {
    UnreadableDirectories unreadable;
    for (const auto& [dir, error] : c.failed) unreadable.Failed(dir, error);
    EXPECT_EQ(unreadable.Note("drive C: (" + c.root + ")", c.root), c.note) << c.name;
  }
}

}  // namespace
}  // namespace nameseek
