/*
 * Checks a directory source against real trees that each test builds under the temporary
 * directory, comparing listings and file details with what was put there. The fixture registers
 * its fresh root as one drive of the shared source, so paths given to the source are relative to
 * that root and an empty path means the root itself. A test that needs other settings or no kept
 * state registers the drive again or makes a source of its own. Checks that depend on the user or
 * on the descriptor limit may run in a forked child, which reports through its exit code because
 * its test expectations would not reach the parent.
 */
#include "linux_host/files/linux_directory_source.h"

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "linux_host/terminal/signals.h"

namespace nameseek {
namespace {

// Drives are counted from A as 1, so D is 4. The fixture's source is given no other drive, which
// makes kDrive + 1 a number it must refuse.
constexpr int kDrive = 4;  // D:
// 3,221,225,472 bytes: more than a signed 32-bit number holds, so a size narrowed on its way into
// the details would show.
constexpr uint64_t kThreeGiB = 3ull << 30;

// A directory tree made for one test under the temporary directory, given
// back with everything in it.
class LinuxDirectorySourceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* tmp = getenv("TMPDIR");
    std::string pattern = std::string(tmp != nullptr && *tmp ? tmp : "/tmp") + "/h6-dirs-XXXXXX";
    // mkdtemp writes the chosen name over the X characters, so it needs the string's own writable
    // buffer, and the pattern holds the real path afterwards.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
    // mkdtemp makes the directory with mode 0700. Others need to pass through it too, because one
    // test reads the tree from a child that has given up root.
    chmod(root_.c_str(), 0755);
    source_.SetDrive({kDrive, root_});
  }

  void TearDown() override {
    // The mount has to go before rm, which could not remove a busy mount point. Detaching works
    // even while a descriptor below it is still open, as source_ outlives this method.
    if (!mounted_.empty()) umount2(mounted_.c_str(), MNT_DETACH);
    // The modes are opened up first: a directory left at mode 0 would otherwise keep an ordinary
    // user's rm from emptying it.
    std::string command = "chmod -R u+rwx '" + root_ + "' 2>/dev/null; rm -rf '" + root_ + "'";
    EXPECT_EQ(system(command.c_str()), 0);
  }

  std::string Path(const std::string& relative) const { return root_ + "/" + relative; }

  // An ASSERT in these helpers returns from the helper alone. The failure is recorded, but the
  // calling test runs on.
  void MakeFile(const std::string& relative, const std::string& content = "x") {
    int fd = open(Path(relative).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0) << relative;
    ASSERT_EQ(write(fd, content.data(), content.size()), static_cast<ssize_t>(content.size()));
    close(fd);
  }
  void MakeDirectory(const std::string& relative) {
    ASSERT_EQ(mkdir(Path(relative).c_str(), 0755), 0) << relative;
  }
  void MakeLink(const std::string& target, const std::string& relative) {
    ASSERT_EQ(symlink(target.c_str(), Path(relative).c_str()), 0) << relative;
  }
  void SetModified(const std::string& relative, time_t when) {
    struct timespec times[2] = {{when, 0}, {when, 0}};
    // Without following links the time lands on the link itself, so a link and its target can
    // carry different times and a test can tell whose time was read.
    ASSERT_EQ(utimensat(AT_FDCWD, Path(relative).c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
  }

  // The names of a directory in the order the host returns them.
  std::vector<std::string> HostOrder(const std::string& relative) {
    std::vector<std::string> names;
    DIR* dir = opendir(Path(relative).c_str());
    EXPECT_NE(dir, nullptr);
    if (dir == nullptr) return names;
    while (dirent* entry = readdir(dir)) {
      std::string name = entry->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    closedir(dir);
    return names;
  }

  struct Seen {
    std::string dos_name;
    uint8_t attribute;
  };
  // Indexes a listing by host name so that tests need not rely on order. The emplace fails on a
  // name already present, so each call also checks that no entry is listed twice.
  std::map<std::string, Seen> ByHostName(const DirectoryListing& listing) {
    std::map<std::string, Seen> seen;
    for (size_t i = 0; i < listing.size(); ++i) {
      EXPECT_TRUE(seen.emplace(std::string(listing.HostName(i)),
                               Seen{std::string(listing.DosName(i)), listing.Attribute(i)})
                      .second)
          << listing.HostName(i);
    }
    return seen;
  }

  std::string root_;
  // Stays empty until a mount has succeeded, so TearDown detaches a path only when something was
  // mounted there.
  std::string mounted_;
  LinuxDirectorySource source_;
};

TEST_F(LinuxDirectorySourceTest, ListsEntriesAsDosSeesThem) {
  const std::string long_name = std::string(200, 'l') + ".txt";
  MakeFile("readme.txt", "hello");
  // The literal is split before the "e" because a hex escape takes in every hex digit that
  // follows, and "e" is one.
  MakeFile(
      "Stra\xC3\x9F"
      "e \xC3\xA4\xC3\xB6\xC3\xBC\xC3\xA9\xC3\xA5\xC3\xA7\xC3\xB1.txt");
  MakeFile("\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E.doc");
  MakeFile(long_name);
  MakeFile(".profile");
  MakeDirectory(".cache");
  MakeDirectory("Projects");
  ASSERT_EQ(mkfifo(Path("pipe").c_str(), 0644), 0);
  MakeLink("readme.txt", "to-file");
  MakeLink("Projects", "to-dir");
  MakeLink("nowhere", "dangling");
  MakeLink("loop-b", "loop-a");
  MakeLink("loop-a", "loop-b");

  DirectoryListing listing;
  ASSERT_TRUE(source_.ReadDirectory(kDrive, "", listing));

  struct Expected {
    std::string host_name;
    std::string dos_name;
    uint8_t attribute;
  };
  // DOS names are the whole host name in upper case, not shortened: C3 A4 becomes C3 84, while C3
  // 9F stays as it is. A link to a file takes the file's attribute, but a link to a directory is
  // marked system and not directory, in keeping with its being refused as a directory to read.
  const Expected expected[] = {
      {"readme.txt", "README.TXT", kAttrArchive},
      {"Stra\xC3\x9F"
       "e \xC3\xA4\xC3\xB6\xC3\xBC\xC3\xA9\xC3\xA5\xC3\xA7\xC3\xB1.txt",
       "STRA\xC3\x9F"
       "E \xC3\x84\xC3\x96\xC3\x9C\xC3\x89\xC3\x85\xC3\x87\xC3\x91.TXT",
       kAttrArchive},
      {"\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E.doc", "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E.DOC",
       kAttrArchive},
      {long_name, std::string(200, 'L') + ".TXT", kAttrArchive},
      {".profile", ".PROFILE", kAttrArchive | kAttrHidden},
      {".cache", ".CACHE", kAttrDirectory | kAttrHidden},
      {"Projects", "PROJECTS", kAttrDirectory},
      {"pipe", "PIPE", kAttrSystem},
      {"to-file", "TO-FILE", kAttrArchive},
      {"to-dir", "TO-DIR", kAttrSystem},
  };
  std::map<std::string, Seen> seen = ByHostName(listing);
  // Thirteen entries were made and ten are expected. The equal count rules out extra entries, and
  // the loop below rules out missing ones.
  EXPECT_EQ(seen.size(), std::size(expected));
  for (const Expected& e : expected) {
    auto found = seen.find(e.host_name);
    ASSERT_NE(found, seen.end()) << e.host_name;
    EXPECT_EQ(found->second.dos_name, e.dos_name) << e.host_name;
    EXPECT_EQ(found->second.attribute, e.attribute) << e.host_name;
  }
  // Dangling links and link loops are left out.
  EXPECT_EQ(seen.count("dangling"), 0u);
  EXPECT_EQ(seen.count("loop-a"), 0u);
  EXPECT_EQ(seen.count("loop-b"), 0u);

  // In the host's order, nothing sorted.
  std::vector<std::string> order;
  for (size_t i = 0; i < listing.size(); ++i) order.emplace_back(listing.HostName(i));
  std::vector<std::string> host_order;
  for (const std::string& name : HostOrder("")) {
    // The links that were left out are still in the host's own list, so they are dropped here
    // before the two orders are compared.
    if (seen.count(name) != 0) host_order.push_back(name);
  }
  EXPECT_EQ(order, host_order);
}

TEST_F(LinuxDirectorySourceTest, ReadsDetailsOfAnEntry) {
  MakeFile("readme.txt", "hello");
  MakeFile("locked.txt", "abc");
  ASSERT_EQ(chmod(Path("locked.txt").c_str(), 0444), 0);
  int fd = open(Path("big.bin").c_str(), O_WRONLY | O_CREAT, 0644);
  ASSERT_GE(fd, 0);
  // Extending the file by truncation leaves a hole where the file system supports it, so the size
  // is reported without three gigabytes being written.
  ASSERT_EQ(ftruncate(fd, kThreeGiB), 0);
  close(fd);
  MakeFile("old.txt");
  MakeLink("readme.txt", "to-file");

  // DOS times are local times. Fixing the zone to UTC before the details are read makes the packed
  // values below hold on a host in any zone.
  setenv("TZ", "UTC0", 1);
  tzset();
  SetModified("readme.txt", 1710407550);  // 2024-03-14 09:12:30
  SetModified("old.txt", 172065600);      // 1975-06-15 12:00:00
  SetModified("to-file", 946684800);      // the link itself: 2000-01-01

  struct Case {
    const char* name;
    uint64_t size;
    bool read_only;
    uint16_t date, time;
  };
  // A DOS date packs the years since 1980, the month and the day; a time packs hours, minutes and
  // seconds halved. So 2024-03-14 09:12:30 gives year 44, month 3, day 14, and 9, 12 and 15. The
  // 1975 file lies before the first year that fits and is raised to 0x0021, which is 1980-01-01,
  // at midnight.
  const Case cases[] = {
      {"readme.txt", 5, false, (44 << 9) | (3 << 5) | 14, (9 << 11) | (12 << 5) | 15},
      {"locked.txt", 3, true, 0, 0},
      {"big.bin", kThreeGiB, false, 0, 0},
      {"old.txt", 1, false, 0x0021, 0x0000},
      // A link is its target.
      {"to-file", 5, false, (44 << 9) | (3 << 5) | 14, (9 << 11) | (12 << 5) | 15},
  };
  for (const Case& c : cases) {
    uint8_t attribute = kAttrArchive;
    std::optional<EntryDetails> details = source_.ReadDetails(kDrive, "", c.name, attribute);
    ASSERT_TRUE(details.has_value()) << c.name;
    EXPECT_EQ(details->size, c.size) << c.name;
    EXPECT_EQ(details->read_only, c.read_only) << c.name;
    // Zero marks the files whose time was not set. No real DOS date is zero, since months and days
    // count from 1.
    if (c.date != 0) {
      EXPECT_EQ(details->date, c.date) << c.name;
      EXPECT_EQ(details->time, c.time) << c.name;
    }
    // The attribute is passed in and may be corrected by the call. For regular files, and for a
    // link to one, it has to come back unchanged.
    EXPECT_EQ(attribute, kAttrArchive) << c.name;
  }
  unsetenv("TZ");
  tzset();

  uint8_t attribute = kAttrArchive;
  // A missing file, a missing directory and a drive that was not set all give an empty result.
  EXPECT_FALSE(source_.ReadDetails(kDrive, "", "gone.txt", attribute).has_value());
  EXPECT_FALSE(source_.ReadDetails(kDrive, "no-such-dir", "x", attribute).has_value());
  EXPECT_FALSE(source_.ReadDetails(kDrive + 1, "", "readme.txt", attribute).has_value());
}

// Each question to the file system is noted as it returns, whatever its
// answer: what a reader process tells the run while its server answers.
TEST_F(LinuxDirectorySourceTest, NotesEachAnswerOfTheFileSystem) {
  MakeFile("a.txt");
  MakeLink("a.txt", "to-a");
  MakeLink("nowhere", "dangling");
  int answers = 0;
  source_.NoteEachAnswer([&answers] { ++answers; });
  DirectoryListing listing;
  ASSERT_TRUE(source_.ReadDirectory(kDrive, "", listing));
  // The open, at least one read of the directory, a look through each link.
  EXPECT_GE(answers, 4);
  for (const char* name : {"a.txt", "gone.txt"}) {
    const int before = answers;
    uint8_t attribute = kAttrArchive;
    source_.ReadDetails(kDrive, "", name, attribute);
    // Exactly one answer for a file that exists and for one that does not. The listing above has
    // already opened the root, and a second open would be counted as well.
    EXPECT_EQ(answers, before + 1) << name;
  }
}

TEST_F(LinuxDirectorySourceTest, DetailsFollowTheDirectoryAsked) {
  MakeDirectory("a");
  MakeDirectory("b");
  MakeFile("a/same.txt", "1");
  // Same name but sizes 1 and 2, so an answer taken from the wrong directory shows in the size.
  MakeFile("b/same.txt", "22");
  DirectoryListing listing;
  ASSERT_TRUE(source_.ReadDirectory(kDrive, "a", listing));
  uint8_t attribute = kAttrArchive;
  // Asked in turn, the kept directory must never answer for another one.
  EXPECT_EQ(source_.ReadDetails(kDrive, "a", "same.txt", attribute)->size, 1u);
  EXPECT_EQ(source_.ReadDetails(kDrive, "b", "same.txt", attribute)->size, 2u);
  EXPECT_EQ(source_.ReadDetails(kDrive, "a", "same.txt", attribute)->size, 1u);
  EXPECT_FALSE(source_.ReadDetails(kDrive, "", "same.txt", attribute).has_value());

  // An entry that is no longer a regular file is corrected to system.
  ASSERT_EQ(unlink(Path("a/same.txt").c_str()), 0);
  MakeDirectory("a/same.txt");
  ASSERT_TRUE(source_.ReadDetails(kDrive, "a", "same.txt", attribute).has_value());
  // The entry is now a directory, yet it becomes system and not directory: the correction does not
  // turn a listed file into something a walk would enter.
  EXPECT_EQ(attribute, kAttrSystem);
}

TEST_F(LinuxDirectorySourceTest, ReadsSubdirectoriesButNeverThroughLinks) {
  MakeDirectory("Projects");
  MakeDirectory("Projects/Deep");
  MakeFile("Projects/Deep/note.md");
  MakeFile("plain.txt");
  MakeLink("Projects", "to-dir");

  DirectoryListing listing;
  ASSERT_TRUE(source_.ReadDirectory(kDrive, "Projects/Deep", listing));
  ASSERT_EQ(listing.size(), 1u);
  EXPECT_EQ(listing.DosName(0), "NOTE.MD");

  struct Case {
    const char* dir;
  };
  // Four ways to fail: a missing name, a regular file, a link whose target could itself be read,
  // and a missing name below a good directory. Each must leave the listing empty as well as return
  // false.
  const Case unreadable[] = {{"missing"}, {"plain.txt"}, {"to-dir"}, {"Projects/missing"}};
  for (const Case& c : unreadable) {
    DirectoryListing empty;
    EXPECT_FALSE(source_.ReadDirectory(kDrive, c.dir, empty)) << c.dir;
    EXPECT_TRUE(empty.empty()) << c.dir;
  }
  DirectoryListing none;
  EXPECT_FALSE(source_.ReadDirectory(kDrive + 1, "", none));  // not a drive

  LinuxDirectorySource missing_root;
  // Setting a drive whose root does not exist goes through; the failure shows at the read, for the
  // root and for a path below it alike.
  missing_root.SetDrive({3, root_ + "/not-there"});
  EXPECT_FALSE(missing_root.ReadDirectory(3, "", none));
  EXPECT_FALSE(missing_root.ReadDirectory(3, "x", none));
}

// A directory named among the drive's mount points (a part whose files
// another drive shows is one, though it lies on the drive's own mount) is
// an empty directory: listed in its parent, and read as empty.
TEST_F(LinuxDirectorySourceTest, ADirectoryNamedAsAMountPointIsEmpty) {
  MakeDirectory("shown");
  MakeDirectory("shown/below");
  MakeFile("shown/elsewhere.txt");
  MakeDirectory("kept");
  MakeFile("kept/here.txt");
  HostDrive drive(kDrive, root_);
  // Mount points are named relative to the drive's root, in host spelling.
  drive.mount_points = {"shown"};
  // Setting the same drive number again takes the place of what SetUp registered.
  source_.SetDrive(drive);

  DirectoryListing top;
  ASSERT_TRUE(source_.ReadDirectory(kDrive, "", top));
  const auto seen = ByHostName(top);
  ASSERT_EQ(seen.count("shown"), 1u);
  EXPECT_NE(seen.at("shown").attribute & kAttrDirectory, 0);
  for (const char* dir : {"shown", "kept"}) {
    DirectoryListing listing;
    ASSERT_TRUE(source_.ReadDirectory(kDrive, dir, listing)) << dir;
    // "shown" holds two entries on disk but must read as none, while "kept" beside it still gives
    // its one file.
    EXPECT_EQ(listing.size(), std::string_view(dir) == "kept" ? 1u : 0u) << dir;
  }
}

TEST_F(LinuxDirectorySourceTest, ReadsDirectoriesLargerThanOneRead) {
  MakeDirectory("many");
  constexpr int kFiles = 6000;  // with long names, several megabytes of records
  for (int i = 0; i < kFiles; ++i) {
    MakeFile("many/" + std::to_string(i) + std::string(200, 'n'));
  }
  DirectoryListing listing;
  ASSERT_TRUE(source_.ReadDirectory(kDrive, "many", listing));
  EXPECT_EQ(listing.size(), static_cast<size_t>(kFiles));
  // The names differ in their leading number, so an equal count of distinct names means that none
  // was lost or repeated where one read ends and the next begins.
  EXPECT_EQ(ByHostName(listing).size(), static_cast<size_t>(kFiles));
}

// A signal can end a directory read early, as if the directory ended
// there; no listing may come up short for it (on ext4, where this host
// takes the end from the read itself, and on tmpfs, where it reads on).
TEST_F(LinuxDirectorySourceTest, ListingsStayWholeWhileSignalsInterruptTheReads) {
  MakeDirectory("t");
  // Mounting needs privilege. Where it is refused, "t" stays a plain directory and the test runs
  // on with the one file system.
  if (mount("tmpfs", Path("t").c_str(), "tmpfs", 0, "size=16m") == 0) mounted_ = Path("t");
  const std::string bases[] = {"", "t/"};
  struct Directory {
    std::string path;
    int files;
  };
  std::vector<Directory> directories;
  for (const std::string& base : bases) {
    for (const int files : {3, 400, 2500}) {
      const std::string path = base + "d" + std::to_string(files);
      MakeDirectory(path);
      for (int i = 0; i < files; ++i)
        MakeFile(path + "/" + std::to_string(i) + std::string(90, 'n'));
      directories.push_back({path, files});
    }
  }
  RunSignals signals(TerminalHooks{});
  const pthread_t reader = pthread_self();
  std::atomic<bool> done{false};
  std::thread storm([&] {
    while (!done) {
      // The signal goes to the reading thread by name; sent to the process as a whole, it could be
      // delivered to this thread and interrupt no read.
      pthread_kill(reader, SIGCONT);
      usleep(20);
    }
  });
  int short_listings = 0;
  for (int round = 0; round < 10; ++round) {
    for (const std::string& base : bases) {
      // A new source each time starts with nothing kept from the round before, so every directory
      // is opened and read again.
      LinuxDirectorySource source;  // the tmpfs as a drive of its own
      source.SetDrive({kDrive, Path(base)});
      DirectoryListing root;
      ASSERT_TRUE(source.ReadDirectory(kDrive, "", root));
      for (const Directory& d : directories) {
        // Keeps the directories that belong to this base. Every path starts with the empty base,
        // so the second condition leaves out those below "t", which read as empty from the outer
        // drive once "t" is a mount point.
        if (d.path.rfind(base, 0) != 0 || (base.empty() && d.path[0] == 't')) continue;
        DirectoryListing listing;
        // The path is given relative to this source's root: "t/d400" with base "t/" becomes
        // "d400".
        ASSERT_TRUE(source.ReadDirectory(kDrive, d.path.substr(base.size()), listing));
        // Counted over all sixty reads, ten rounds of six directories, so that the final check
        // tells how often a listing came up short.
        if (listing.size() != static_cast<size_t>(d.files)) ++short_listings;
      }
    }
  }
  done = true;
  storm.join();
  EXPECT_EQ(short_listings, 0);
}

TEST_F(LinuxDirectorySourceTest, ReadsPathsLongerThanTheHostTakesAtOnce) {
  const std::string name(250, 'd');
  std::string dir;
  int fd = open(root_.c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(fd, 0);
  // 24 names of 250 bytes and 23 slashes make 6,023 bytes, beyond PATH_MAX. No single call could
  // take that path, so each level is made and opened relative to the one above it.
  for (int level = 0; level < 24; ++level) {  // about 6,000 bytes
    ASSERT_EQ(mkdirat(fd, name.c_str(), 0755), 0);
    int next = openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY);
    close(fd);
    ASSERT_GE(next, 0);
    fd = next;
    dir += (dir.empty() ? "" : "/") + name;
  }
  int file = openat(fd, "bottom.txt", O_WRONLY | O_CREAT, 0644);
  ASSERT_GE(file, 0);
  ASSERT_EQ(write(file, "four", 4), 4);
  close(file);
  close(fd);
  ASSERT_GT(dir.size(), static_cast<size_t>(PATH_MAX));

  DirectoryListing listing;
  ASSERT_TRUE(source_.ReadDirectory(kDrive, dir, listing));
  ASSERT_EQ(listing.size(), 1u);
  EXPECT_EQ(listing.DosName(0), "BOTTOM.TXT");
  uint8_t attribute = kAttrArchive;
  LinuxDirectorySource fresh;  // nothing kept open from the listing
  fresh.SetDrive({kDrive, root_});
  std::optional<EntryDetails> details = fresh.ReadDetails(kDrive, dir, "bottom.txt", attribute);
  ASSERT_TRUE(details.has_value());
  EXPECT_EQ(details->size, 4u);
}

TEST_F(LinuxDirectorySourceTest, AMountPointIsAnEmptyDirectory) {
  MakeDirectory("mnt");
  if (mount("tmpfs", Path("mnt").c_str(), "tmpfs", 0, "size=1m") != 0) {
    GTEST_SKIP() << "cannot mount here: " << strerror(errno);
  }
  // Noted straight after the mount, so that TearDown detaches it even if a later assertion ends
  // the test.
  mounted_ = Path("mnt");
  MakeFile("mnt/inside.txt");
  MakeDirectory("mnt/sub");

  DirectoryListing root;
  ASSERT_TRUE(source_.ReadDirectory(kDrive, "", root));
  std::map<std::string, Seen> seen = ByHostName(root);
  ASSERT_EQ(seen.count("mnt"), 1u);
  EXPECT_EQ(seen["mnt"].attribute, kAttrDirectory);
  DirectoryListing inside;
  EXPECT_TRUE(source_.ReadDirectory(kDrive, "mnt", inside));
  EXPECT_TRUE(inside.empty());
  DirectoryListing below;
  // "sub" exists in the mounted file system, but a path below a mount point must also succeed and
  // read as empty, not fail.
  EXPECT_TRUE(source_.ReadDirectory(kDrive, "mnt/sub", below));
  EXPECT_TRUE(below.empty());

  // So is a bind mount of the drive's own file system, or of its own
  // root: what it shows is listed where it lies, or outside the drive.
  MakeDirectory("data");
  MakeFile("data/kept.txt");
  for (const std::string& source : {Path("data"), root_}) {
    MakeDirectory("bound");
    ASSERT_EQ(mount(source.c_str(), Path("bound").c_str(), nullptr, MS_BIND, nullptr), 0);
    DirectoryListing bound;
    // The result is kept while the bind mount is taken down, since mounted_ already names "mnt"
    // and TearDown would not detach this one: its rm would then go through the mount into the
    // directories behind it.
    const bool read = source_.ReadDirectory(kDrive, "bound", bound);
    umount2(Path("bound").c_str(), MNT_DETACH);
    // Removed so that the next round can make "bound" afresh; MakeDirectory fails on a name that
    // exists.
    rmdir(Path("bound").c_str());
    EXPECT_TRUE(read) << source;
    EXPECT_TRUE(bound.empty()) << source;
  }

  // That file system as a drive of its own is read.
  LinuxDirectorySource own;
  // The same mount point is now the root of a drive, so the rule for mount points applies below a
  // drive's root and not to the root itself.
  own.SetDrive({5, Path("mnt")});
  DirectoryListing listing;
  ASSERT_TRUE(own.ReadDirectory(5, "", listing));
  EXPECT_EQ(listing.size(), 2u);
  DirectoryListing sub;
  EXPECT_TRUE(own.ReadDirectory(5, "sub", sub));
}

// Root reads every directory whatever its permissions, so the test of an
// unreadable directory runs in a child process as an ordinary user then.
TEST_F(LinuxDirectorySourceTest, AnUnreadableDirectoryCannotBeRead) {
  MakeDirectory("locked");
  MakeFile("locked/secret.txt");
  MakeDirectory("open");
  MakeFile("open/public.txt");
  ASSERT_EQ(chmod(Path("locked").c_str(), 0), 0);
  // Each return value names the step that went wrong, so the exit code of a child tells as much as
  // a direct call. The source is made inside, so no directory opened earlier with more rights can
  // help it.
  auto check = [&]() {
    LinuxDirectorySource source;
    source.SetDrive({kDrive, root_});
    DirectoryListing listing;
    if (source.ReadDirectory(kDrive, "locked", listing) || !listing.empty()) return 1;
    if (!source.ReadDirectory(kDrive, "open", listing) || listing.size() != 1) return 2;
    uint8_t attribute = kAttrArchive;
    // With mode 0 the directory may not be searched either, so a known file name in it gives no
    // details.
    if (source.ReadDetails(kDrive, "locked", "secret.txt", attribute)) return 3;
    return 0;
  };
  if (geteuid() != 0) {
    EXPECT_EQ(check(), 0);
    return;
  }
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Groups go before the user, because a process that has given up root may no longer change its
    // groups. Exit code 9 sets a failed setup apart from the results of the check.
    if (setresgid(65534, 65534, 65534) != 0 || setresuid(65534, 65534, 65534) != 0) _exit(9);
    // Leaving by _exit keeps the child from running TearDown, which would delete the tree the
    // parent still uses, and from going on with the remaining tests.
    _exit(check());
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  // The exit code below means something only if the child exited by itself and was not ended by a
  // signal.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

// Descriptors of directories left behind are closed in batches; where the
// process may hold only a few, a walk still reads every directory.
TEST_F(LinuxDirectorySourceTest, ReadsOnWhenDescriptorsRunShort) {
  constexpr int kSiblings = 150;
  for (int i = 0; i < kSiblings; ++i) {
    MakeDirectory("s" + std::to_string(i));
    MakeFile("s" + std::to_string(i) + "/f");
  }
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Room for the walk's own descriptors and a few more, fewer than a batch.
    int highest = open("/", O_PATH | O_CLOEXEC);
    struct rlimit limit {};
    getrlimit(RLIMIT_NOFILE, &limit);
    // A new descriptor gets the lowest free number, and the limit is one above the highest number
    // allowed. If the probe returned 5, the limit is 17 and at most the twelve numbers 5 to 16 are
    // free once it is closed.
    limit.rlim_cur = static_cast<rlim_t>(highest + 12);
    close(highest);
    // Only the child's soft limit is lowered, so the test process and the tests after this one
    // keep theirs.
    if (setrlimit(RLIMIT_NOFILE, &limit) != 0) _exit(9);
    LinuxDirectorySource source;
    source.SetDrive({kDrive, root_});
    DirectoryListing listing;
    if (!source.ReadDirectory(kDrive, "", listing)) _exit(2);
    for (int i = 0; i < kSiblings; ++i) {
      DirectoryListing sibling;
      // 150 directories are read through at most twelve free descriptors, so the walk can finish
      // only if those left behind are closed when no more can be opened.
      if (!source.ReadDirectory(kDrive, "s" + std::to_string(i), sibling)) _exit(3);
      if (sibling.size() != 1) _exit(4);
    }
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
}  // namespace nameseek
