// The find services (4Eh, 4Fh) as the program meets them, on the test
// machine: the attribute mask, "." and "..", the pattern rules, one scan
// per DTA, and lazily fetched details.
#include "dos_services/find_services.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <tuple>
#include <vector>

#include "machine/dos_interface.h"
#include "machine/dta.h"
#include "test_machine/case_name_test_util.h"
#include "test_machine/dos_calls.h"
#include "test_machine/test_machine.h"

namespace nameseek {
namespace {

using Names = std::vector<std::string>;

// Drive 3 is C:, and it is also the current drive that patterns without a letter fall back to.
// Tests add their entries to it, and a scan is expected to list them in the order they were added.
class FindTest : public ::testing::Test {
 protected:
  FindTest() { m.AddDrive(3, MakeDrive(8, 1000, 100)); }

  // Each call uses the same DTA, so a test that scans several times also checks that a new find
  // takes over cleanly from the scan before it.
  Names Scan(std::string_view pattern, uint8_t mask) { return ScanNames(m, dta, pattern, mask); }

  // Find first on `dta` that must fail; the error code.
  uint16_t FailingFind(std::string_view pattern, uint8_t mask) {
    // An ASSERT macro cannot be used in a function that returns a value. An unexpected success is
    // recorded and AX is returned all the same.
    EXPECT_FALSE(DosFindFirst(m, regs, dta, pattern, mask)) << pattern;
    return regs.ax;
  }

  // Reads only the attribute byte and the name, as the walk does.
  std::pair<uint8_t, std::string> NameAndAttribute(FarPtr at) {
    // Two separate reads are needed. One read from the attribute to the name would cross the time,
    // date and size fields between them, and BeforeMemoryAccess would then fetch the details that
    // the callers want left pending.
    std::vector<uint8_t> name(dta::kLongNameBytes);
    uint8_t attribute = 0;
    m.ReadMemory(FarPtr{at.segment, static_cast<uint16_t>(at.offset + dta::kAttribute)},
                 std::span(&attribute, 1));
    m.ReadMemory(FarPtr{at.segment, static_cast<uint16_t>(at.offset + dta::kName)}, name);
    // The string ends at the first 0 byte, which the field has because the longest name returned
    // is one byte shorter than the field.
    return {attribute, std::string(reinterpret_cast<const char*>(name.data()))};
  }

  // Members are initialised in the order of their declaration, so the machine must stay ahead of
  // the two DTAs allocated from it.
  TestMachine m;
  Regs regs;
  FarPtr dta = m.Allocate(dta::kBytes);
  FarPtr other_dta = m.Allocate(dta::kBytes);
};

// An entry is listed when the mask covers each of its hidden, system and directory bits. HIDDIR
// (12h) therefore needs both 10h and 02h: mask 10h leaves its hidden bit uncovered, and mask 12h
// lists it. The label appears under mask 08h and under none of the others, and read-only keeps
// nothing out.
TEST_F(FindTest, MaskSelectsEntriesByHiddenSystemDirectoryAndVolumeBits) {
  m.AddFile(3, "FILE.TXT", 0x20);
  m.AddFile(3, "RO.TXT", 0x21);
  m.AddFile(3, "PLAIN", 0x00);
  m.AddFile(3, "HID", 0x02);
  m.AddFile(3, "SYS", 0x04);
  m.AddDirectory(3, "DIR");
  m.AddDirectory(3, "HIDDIR", 0x12);
  m.AddFile(3, "LABEL", 0x08);
  const struct {
    uint8_t mask;
    Names names;
  } cases[] = {
      {0x00, {"FILE.TXT", "RO.TXT", "PLAIN"}},
      {0x10, {"FILE.TXT", "RO.TXT", "PLAIN", "DIR"}},
      {0x08, {"LABEL"}},
      {0x02, {"FILE.TXT", "RO.TXT", "PLAIN", "HID"}},
      {0x06, {"FILE.TXT", "RO.TXT", "PLAIN", "HID", "SYS"}},
      {0x12, {"FILE.TXT", "RO.TXT", "PLAIN", "HID", "DIR", "HIDDIR"}},
      {0x16, {"FILE.TXT", "RO.TXT", "PLAIN", "HID", "SYS", "DIR", "HIDDIR"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Scan("C:\\*.*", c.mask), c.names) << "mask " << int{c.mask};
  }
}

TEST_F(FindTest, AttributeByteAndDetailsOfAFoundEntry) {
  // The date comes before the time in these arguments. The size needs more than 32 bits, so it
  // reaches the DTA in two halves, 23456789h in the low field and 1 in the high one, and ReadDta
  // must put them together again.
  m.AddFile(3, "RO.TXT", 0x21, 0x5A6E, 0xBF7D, 0x123456789ull);
  ASSERT_TRUE(DosFindFirst(m, regs, dta, "C:\\*.*", 0));
  const DtaFields f = ReadDta(m, dta);
  EXPECT_EQ(f.name, "RO.TXT");
  // WriteEntry strips the read-only bit, and WriteDetails puts it back from the entry's details,
  // so 21h shows that the details have arrived.
  EXPECT_EQ(f.attribute, 0x21);
  EXPECT_EQ(f.date, 0x5A6E);
  EXPECT_EQ(f.time, 0xBF7D);
  EXPECT_EQ(f.size, 0x123456789ull);
}

// The dot entries carry the directory attribute, so mask 00h drops them like any other directory.
// D11 holds nothing of its own, yet a find there with mask 10h succeeds because of them.
TEST_F(FindTest, DotEntriesLeadEverySubdirectoryButTheRoot) {
  m.AddDirectory(3, "D1");
  m.AddFile(3, "D1\\X");
  m.AddDirectory(3, "D1\\D11");
  EXPECT_EQ(Scan("C:\\*.*", 0x10), (Names{"D1"}));
  EXPECT_EQ(Scan("C:\\D1\\*.*", 0x10), (Names{".", "..", "X", "D11"}));
  EXPECT_EQ(Scan("C:\\D1\\*.*", 0x00), (Names{"X"}));
  EXPECT_EQ(Scan("C:\\D1\\D11\\*.*", 0x10), (Names{".", ".."}));
  ASSERT_TRUE(DosFindFirst(m, regs, dta, "C:\\D1\\*.*", 0x10));
  EXPECT_EQ(ReadDta(m, dta).attribute, kAttrDirectory);
}

// Matching is done on upper-cased names, while the DTA gets the name in the host's own spelling,
// hence "readme.txt" for README.TXT. The "über" case shows that upper-casing reaches beyond ASCII.
TEST_F(FindTest, PatternsReachDirectoriesByUpperCasedComponents) {
  m.AddDirectory(3, "Docs");
  m.AddFile(3, "Docs\\readme.txt");
  m.AddFile(3, "Docs\\ÜBER.txt");
  m.AddDrive(4, MakeDrive(8, 1000, 100));
  m.AddFile(4, "ON.D");
  const struct {
    const char* pattern;
    Names names;
  } cases[] = {
      {"C:\\DOCS\\*.*", {"readme.txt", "ÜBER.txt"}},
      {"c:\\docs\\README.TXT", {"readme.txt"}},
      {"\\Docs\\*.*", {"readme.txt", "ÜBER.txt"}},  // current drive
      {"C:DOCS\\*.*", {"readme.txt", "ÜBER.txt"}},  // current directory: the root
      {"C:\\DOCS\\über.TXT", {"ÜBER.txt"}},
      {"DOCS\\R*", {"readme.txt"}},
      {"d:\\*.*", {"ON.D"}},
  };
  for (const auto& c : cases) EXPECT_EQ(Scan(c.pattern, 0), c.names) << c.pattern;
}

// The order of the steps matters, since FindPattern keeps the components that a new path shares
// with the last one. Going from A\X\*.* to A\XY\*.*, the shared text is "A\X", 3 bytes long. The
// part "X" ends at offset 3, so it is dropped and taken apart again as "XY", while "A" ends at 1
// and stays. Keeping "X" would search the wrong directory.
TEST_F(FindTest, FindsInTurnReachTheirOwnDirectories) {
  for (const char* dir : {"A", "A\\X", "A\\XY", "A\\X\\X", "B", "B\\X"}) m.AddDirectory(3, dir);
  for (const char* file : {"A\\X\\F1", "A\\XY\\F2", "A\\X\\X\\F3", "B\\X\\F4"}) m.AddFile(3, file);
  const struct {
    const char* pattern;
    Names names;
  } steps[] = {
      {"C:\\A\\X\\*.*", {"F1"}}, {"C:\\A\\XY\\*.*", {"F2"}}, {"C:\\A\\X\\X\\*.*", {"F3"}},
      {"C:\\A\\X\\*.*", {"F1"}}, {"C:\\B\\X\\*.*", {"F4"}},  {"C:\\A\\X\\X\\F3", {"F3"}},
      {"C:\\a\\x\\f1", {"F1"}},
  };
  for (const auto& step : steps) EXPECT_EQ(Scan(step.pattern, 0), step.names) << step.pattern;
  // The steps above have already listed this directory, so what was remembered of it must not
  // answer the next find.
  m.RemoveEntry(3, "A\\X\\X");
  EXPECT_EQ(FailingFind("C:\\A\\X\\X\\*.*", 0), dos_error::kPathNotFound);
}

// A path that cannot be walked gives 3. Once the directory is reached, the final name decides:
// without wildcards the error is 2, with them 12h. "C:\D1\" has an empty final name, which holds
// no wildcard, so it gives 2.
TEST_F(FindTest, FailuresSetCarryWithTheirErrorCodes) {
  m.AddDirectory(3, "D1");
  m.AddFile(3, "D1\\X");
  m.AddDirectory(3, "LOCKED");
  m.SetUnreadable(3, "LOCKED");
  const struct {
    const char* pattern;
    uint16_t error;
  } cases[] = {
      {"C:\\NONE\\*.*", dos_error::kPathNotFound},
      {"C:\\D1\\X\\*.*", dos_error::kPathNotFound},  // a file is no directory
      {"C:\\LOCKED\\*.*", dos_error::kPathNotFound},
      {"Q:\\*.*", dos_error::kPathNotFound},
      {"1:\\*.*", dos_error::kPathNotFound},
      {"C:\\D1\\Y", dos_error::kFileNotFound},
      {"C:\\D1\\", dos_error::kFileNotFound},
      {"C:\\D1\\*.TXT", dos_error::kNoMoreFiles},
  };
  for (const auto& c : cases) EXPECT_EQ(FailingFind(c.pattern, 0x10), c.error) << c.pattern;
}

// "R?A*E" finds README with "?" standing for the first E and "*" for "DM". "?.TXT" leaves out
// AB.TXT because "?" takes exactly one character.
TEST_F(FindTest, WildcardsMatchTheWholeName) {
  for (const char* name : {"A.TXT", "AB.TXT", "B.DOC", "README", "X.TAR.GZ"}) m.AddFile(3, name);
  const struct {
    const char* pattern;
    Names names;
  } cases[] = {
      {"*.TXT", {"A.TXT", "AB.TXT"}}, {"?.TXT", {"A.TXT"}},
      {"A*", {"A.TXT", "AB.TXT"}},    {"*", {"A.TXT", "AB.TXT", "B.DOC", "README", "X.TAR.GZ"}},
      {"*.GZ", {"X.TAR.GZ"}},         {"*.TAR.*", {"X.TAR.GZ"}},
      {"README.*", {"README"}},  // a closing ".*" also stands for no extension
      {"R?A*E", {"README"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Scan(std::string("C:\\") + c.pattern, 0), c.names) << c.pattern;
  }
}

// SelectEntries tries the exact name first and turns to the wildcard rule when that yields
// nothing. As a pattern, "A?C" would match both "a?c" and "abc", but the entry of that very name
// wins. No entry is named "?B?", so that find falls back to matching and gets "abc".
TEST_F(FindTest, AnEntryNamedExactlyLikeAWildcardPatternIsFoundAlone) {
  m.AddFile(3, "a?c", 0x20, 1, 1, 10);
  m.AddFile(3, "abc", 0x20, 2, 2, 20);
  m.AddFile(3, "A*", 0x20, 3, 3, 30);
  m.AddFile(3, "AZ");
  EXPECT_EQ(Scan("C:\\A?C", 0), (Names{"a?c"}));
  EXPECT_EQ(Scan("C:\\A*", 0), (Names{"A*"}));
  EXPECT_EQ(Scan("C:\\?B?", 0), (Names{"abc"}));
  // Entries with the exact name that the mask leaves out do not count.
  m.AddDirectory(3, "Z*");
  m.AddFile(3, "ZZ");
  // The directory "Z*" has the exact name but fails mask 00h, which empties the exact picks. The
  // wildcard pass then tests it against the mask again, and so returns ZZ alone.
  EXPECT_EQ(Scan("C:\\Z*", 0), (Names{"ZZ"}));
  // A listing is never reduced to one entry of that name, and that entry
  // keeps its place in directory order.
  m.AddFile(3, "*.*", 0x20, 4, 4, 40);
  m.AddFile(3, "LAST");
  // "*.*" is handled before the exact-name step, which is why its namesake does not hide the
  // others. "Z*" is absent because it is a directory and the mask is 00h.
  EXPECT_EQ(Scan("C:\\*.*", 0), (Names{"a?c", "abc", "A*", "AZ", "ZZ", "*.*", "LAST"}));
}

// The pattern is split at each backslash, so "x\y" arrives as the two components X and Y, and has
// to be recognised by putting them together again. This must hold for a final name, for a
// directory on the way, and below a subdirectory.
TEST_F(FindTest, HostNamesHoldingABackslashAreFoundByJoiningComponents) {
  m.AddEntryIn(3, "", "x\\y", 0x20, 0, 0, 7);
  m.AddEntryIn(3, "", "p\\q", 0x10);
  m.AddFile(3, "p\\q\\F");  // the test machine joins as well
  m.AddDirectory(3, "D1");
  m.AddEntryIn(3, "D1", "a\\b");
  EXPECT_EQ(Scan("C:\\X\\Y", 0), (Names{"x\\y"}));
  EXPECT_EQ(Scan("C:\\P\\Q\\*.*", 0), (Names{"F"}));
  EXPECT_EQ(Scan("C:\\D1\\A\\B", 0), (Names{"a\\b"}));
  ASSERT_TRUE(DosFindFirst(m, regs, dta, "C:\\X\\Y", 0));
  EXPECT_EQ(ReadDta(m, dta).size, 7u);
  // There is no directory X to look into and no entry "x\z", so the failure counts as a bad path
  // (3) and not as a missing file (2).
  EXPECT_EQ(FailingFind("C:\\X\\Z", 0), dos_error::kPathNotFound);
}

// Both scans have more than one entry on purpose. If the root scan were still alive on this DTA,
// the find next would return B instead of Y.
TEST_F(FindTest, FindFirstOnTheSameDtaEndsTheScanInProgress) {
  for (const char* name : {"A", "B", "C"}) m.AddFile(3, name);
  m.AddDirectory(3, "D");
  m.AddFile(3, "D\\X");
  m.AddFile(3, "D\\Y");
  ASSERT_TRUE(DosFindFirst(m, regs, dta, "C:\\*.*", 0));
  ASSERT_TRUE(DosFindFirst(m, regs, dta, "C:\\D\\*.*", 0));
  ASSERT_TRUE(DosFindNext(m, regs, dta));
  EXPECT_EQ(ReadDta(m, dta).name, "Y");
  EXPECT_FALSE(DosFindNext(m, regs, dta));
  EXPECT_EQ(regs.ax, dos_error::kNoMoreFiles);
  // A failing find first ends the scan as well.
  ASSERT_TRUE(DosFindFirst(m, regs, dta, "C:\\*.*", 0));
  // FindFirst writes serial 0 into the DTA before it resolves the path, and closes the scan on
  // failure, so B and C of the root scan are out of reach afterwards.
  EXPECT_FALSE(DosFindFirst(m, regs, dta, "C:\\NONE", 0));
  EXPECT_FALSE(DosFindNext(m, regs, dta));
}

// The calls on the two DTAs are interleaved, so a position shared between them would show up as a
// skipped name or an early end.
TEST_F(FindTest, ASecondDtaHasAScanOfItsOwn) {
  for (const char* name : {"A", "B", "C"}) m.AddFile(3, name);
  ASSERT_TRUE(DosFindFirst(m, regs, dta, "C:\\*.*", 0));
  ASSERT_TRUE(DosFindFirst(m, regs, other_dta, "C:\\C", 0x37));
  EXPECT_EQ(ReadDta(m, other_dta).name, "C");
  ASSERT_TRUE(DosFindNext(m, regs, dta));
  EXPECT_EQ(ReadDta(m, dta).name, "B");
  EXPECT_FALSE(DosFindNext(m, regs, other_dta));
  ASSERT_TRUE(DosFindNext(m, regs, dta));
  EXPECT_EQ(ReadDta(m, dta).name, "C");
}

// The scan itself is still open. It is refused because its serial and the complement of that
// serial are gone from the reserved bytes, which HoldsSerial compares on each call.
TEST_F(FindTest, FindNextFailsWhenTheDtaNoLongerHoldsItsScan) {
  for (const char* name : {"A", "B"}) m.AddFile(3, name);
  ASSERT_TRUE(DosFindFirst(m, regs, dta, "C:\\*.*", 0));
  const std::vector<uint8_t> zeros(dta::kReservedBytes, 0);
  m.WriteMemory(dta, zeros);
  EXPECT_FALSE(DosFindNext(m, regs, dta));
  EXPECT_EQ(regs.ax, dos_error::kNoMoreFiles);
  // Nor does a DTA that never saw a find first.
  EXPECT_FALSE(DosFindNext(m, regs, other_dta));
}

// Every byte of the DTA from the attribute on is the entry's or 0,
// whatever stood there: a long name before, bytes the program wrote, or
// the entries of a scan on a DTA that shares bytes with this one.
TEST_F(FindTest, TheEntryFieldsHoldNothingButTheEntry) {
  const std::string long_name(200, 'L');
  m.AddFile(3, long_name, 0x20, 0x1111, 0x2222, 5);
  m.AddFile(3, "B", 0x20, 0x3333, 0x4444, 6);
  m.AddFile(3, "CC", 0x20, 0x5555, 0x6666, 7);
  const FarPtr shifted{dta.segment, static_cast<uint16_t>(dta.offset + 0x40)};
  // Everything before the name, and from the high size field on, is copied from what was read and
  // so compares equal. What is really checked is the name field: the name, then zeros up to its
  // end.
  auto expect_only = [&](FarPtr at, std::string_view name, const char* when) {
    std::array<uint8_t, dta::kBytes> bytes{};
    m.ReadMemory(at, bytes);
    std::array<uint8_t, dta::kBytes> expected{};
    std::copy(bytes.begin(), bytes.begin() + dta::kName, expected.begin());
    std::copy(name.begin(), name.end(), expected.begin() + dta::kName);
    std::copy(bytes.begin() + dta::kSizeHigh, bytes.end(), expected.begin() + dta::kSizeHigh);
    EXPECT_EQ(bytes, expected) << when;
  };
  ASSERT_TRUE(DosFindFirst(m, regs, dta, "C:\\*.*", 0));
  // The first entry leaves 200 name bytes in use. Writing "B" then has to clear the 199 bytes
  // after it, or the rest of the long name would show.
  ASSERT_TRUE(DosFindNext(m, regs, dta));
  expect_only(dta, "B", "after a long name");
  const std::vector<uint8_t> junk(dta::kLongNameBytes, 0xEE);
  // After "B", one name byte counts as in use, so "CC" would clear nothing behind itself. The
  // program's write has to set the count back to the whole field for the junk to go.
  m.WriteMemory(FarPtr{dta.segment, static_cast<uint16_t>(dta.offset + dta::kName)}, junk);
  ASSERT_TRUE(DosFindNext(m, regs, dta));
  expect_only(dta, "CC", "after the program wrote the name field");
  // A scan on a DTA 40h bytes further on writes into this one's name field.
  ASSERT_TRUE(DosFindFirst(m, regs, dta, "C:\\*.*", 0));
  // The shifted scan's 200 Ls begin 64 bytes into this name field and so reach past the 200 bytes
  // this scan counts as its own. WroteInto must mark the whole field as in use. This scan's
  // reserved bytes lie before the overlap, so it can still go on.
  ASSERT_TRUE(DosFindFirst(m, regs, shifted, "C:\\*.*", 0));
  ASSERT_TRUE(DosFindNext(m, regs, dta));
  expect_only(dta, "B", "after a scan on an overlapping DTA");
}

// A name read as a text (up to its 0 byte) is what its field holds, however
// the field came to hold it: a find, the program's own writes, a scan on a
// DTA that shares its bytes, a name with a 0 byte in it.
TEST_F(FindTest, ANameReadAsATextIsWhatItsFieldHolds) {
  m.AddFile(3, std::string(60, 'L'));
  m.AddFile(3, "A");
  m.AddFile(3, "MIDDLE.C");
  m.AddDirectory(3, "SUB");
  m.AddFile(3, std::string("SUB\\N\0UL", 8));
  m.AddFile(3, "SUB\\AFTER");
  const auto name_of = [](FarPtr at, size_t by = 0) {
    return FarPtr{at.segment, static_cast<uint16_t>(at.offset + dta::kName + by)};
  };
  const auto put = [&](FarPtr at, std::string_view bytes) {
    m.WriteMemory(at, {reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()});
  };
  // Its reserved bytes lie within the first name.
  const FarPtr shifted{dta.segment, static_cast<uint16_t>(dta.offset + 0x40)};
  const auto same = [&](FarPtr at, const std::string& when) {
    const std::string held = NameAndAttribute(at).second;
    EXPECT_EQ(m.ReadText(name_of(at), dta::kLongNameBytes - 1), held) << when;
    EXPECT_EQ(m.ReadText(name_of(at), 3), held.substr(0, 3)) << when << ", 3 bytes at most";
  };
  ASSERT_TRUE(DosFindFirst(m, regs, dta, "C:\\*.*", 0));
  same(dta, "the first name");
  ASSERT_TRUE(DosFindNext(m, regs, dta));
  same(dta, "a short name after a long one");
  put(name_of(dta), "XYZ");
  same(dta, "the program wrote over it");
  ASSERT_TRUE(DosFindNext(m, regs, dta));
  same(dta, "the next name");
  put(name_of(dta, 2), std::string_view("\0", 1));
  same(dta, "the program cut it");
  EXPECT_FALSE(DosFindNext(m, regs, dta));
  same(dta, "the scan over");
  ASSERT_TRUE(DosFindFirst(m, regs, dta, "C:\\*.*", 0));
  ASSERT_TRUE(DosFindFirst(m, regs, shifted, "C:\\*.*", 0));
  same(dta, "a scan on a DTA 40h bytes on");
  same(shifted, "that scan's own");
  ASSERT_TRUE(DosFindNext(m, regs, dta));
  same(dta, "the first scan's next name");
  same(shifted, "the DTA 40h bytes on, written over");
  // On a DTA of its own, which no other shares.
  const FarPtr apart = m.Allocate(dta::kBytes);
  ASSERT_TRUE(DosFindFirst(m, regs, apart, "C:\\SUB\\*.*", 0));
  same(apart, "a name with a 0 byte");
  ASSERT_TRUE(DosFindNext(m, regs, apart));
  same(apart, "the name after it");
}

// No entry is passed over: a name too long for the name field is cut where
// a character ends and numbered, as a twin is, and found by that form.
TEST_F(FindTest, NamesLongerThanTheNameFieldGetACutFormOfTheirOwn) {
  // One byte of the field is kept for the closing 0, so this is the longest name that goes in
  // uncut.
  const std::string longest(dta::kLongNameBytes - 1, 'N');
  const std::string too_long(dta::kLongNameBytes, 'L');
  // A cut name must leave room for the closing 0 and for the longest number suffix.
  const size_t kept = dta::kLongNameBytes - 1 - dta::kMostSuffixBytes;
  // A three-byte character across the cut is left out whole.
  const std::string across = std::string(kept - 1, 'U') + "\xEF\xBC\xBC" + std::string(20, 'U');
  const std::string cut_l = std::string(kept, 'L');
  m.AddFile(3, "A");
  m.AddFile(3, too_long);
  m.AddFile(3, longest);
  m.AddFile(3, cut_l + "~2");  // the form the first would take
  m.AddFile(3, too_long + "X");
  m.AddFile(3, across);
  // Numbering starts at 2 and passes over a form that a real entry holds, even one listed later.
  // The first long name therefore becomes "~3", since "~2" is a name of its own, and the second
  // becomes "~4".
  EXPECT_EQ(Scan("C:\\*.*", 0), (Names{"A", cut_l + "~3", longest, cut_l + "~2", cut_l + "~4",
                                       std::string(kept - 1, 'U') + "~2"}));
  EXPECT_EQ(FailingFind("C:\\" + too_long, 0), dos_error::kFileNotFound);
  EXPECT_EQ(Scan("C:\\" + cut_l + "~4", 0), Names{cut_l + "~4"});
}

// Moving on from A before its details are read replaces the pending entry with B, so A costs no
// detail read at this point. Reading the whole DTA then fetches B's details alone.
TEST_F(FindTest, DetailsAreFetchedWhenTheProgramReadsThem) {
  m.SetDetailsOnRequest(true);
  m.AddFile(3, "A", 0x21, 0x1111, 0x2222, 5);
  m.AddFile(3, "B", 0x20, 0x3333, 0x4444, 6);
  ASSERT_TRUE(DosFindFirst(m, regs, dta, "C:\\*.*", 0));
  ASSERT_TRUE(DosFindNext(m, regs, dta));
  // The name and the attribute byte (without read-only) cost nothing.
  EXPECT_EQ(NameAndAttribute(dta), (std::pair<uint8_t, std::string>{0x20, "B"}));
  EXPECT_EQ(m.detail_reads(), 0);
  const DtaFields b = ReadDta(m, dta);
  EXPECT_EQ(m.detail_reads(), 1);
  EXPECT_EQ(b.size, 6u);
  EXPECT_EQ(b.date, 0x3333);
  // An exact-name find fetches them at once, read-only bit included, and
  // the listing keeps them.
  ASSERT_TRUE(DosFindFirst(m, regs, other_dta, "C:\\A", 0x37));
  // KeepPresent calls DetailsOf for an exact-name find before the DTA is filled, which accounts
  // for the second read.
  EXPECT_EQ(m.detail_reads(), 2);
  EXPECT_EQ(NameAndAttribute(other_dta).first, 0x21);
  // A's details are now in the listing, so WriteEntry copies them at once and leaves nothing
  // pending. The count must stay at 2.
  ASSERT_TRUE(DosFindFirst(m, regs, dta, "C:\\*.*", 0));
  EXPECT_EQ(ReadDta(m, dta).time, 0x2222);
  EXPECT_EQ(m.detail_reads(), 2);
}

TEST_F(FindTest, AnEntryThatVanishedHasNoDetails) {
  m.SetDetailsOnRequest(true);
  m.AddFile(3, "GONE", 0x20, 0x1111, 0x2222, 5);
  ASSERT_TRUE(DosFindFirst(m, regs, dta, "C:\\*.*", 0));
  // The entry goes away after its name was returned but before its details are read. FillDetails
  // then gets nothing and leaves the zeros that WriteEntry put in the fields.
  m.RemoveEntry(3, "GONE");
  const DtaFields f = ReadDta(m, dta);
  EXPECT_EQ(f.name, "GONE");
  EXPECT_EQ(f.size, 0u);
  EXPECT_EQ(f.date, 0);
  // By its exact name, the entry is looked at during the find itself, so it fails there instead of
  // being returned with empty fields.
  EXPECT_EQ(FailingFind("C:\\GONE", 0), dos_error::kFileNotFound);
}

TEST_F(FindTest, WritingOverPendingDetailsKeepsWhatTheProgramWrote) {
  m.SetDetailsOnRequest(true);
  m.AddFile(3, "A", 0x20, 0x1111, 0x2222, 5);
  ASSERT_TRUE(DosFindFirst(m, regs, dta, "C:\\*.*", 0));
  const uint8_t size[4] = {9, 0, 0, 0};
  // The pending details must be filled in just before this write lands. Filled in at the later
  // read instead, they would replace the program's 9 with the entry's own size of 5. The date
  // shows that the fields the program did not touch still got their values.
  m.WriteMemory(FarPtr{dta.segment, static_cast<uint16_t>(dta.offset + dta::kSizeLow)}, size);
  const DtaFields f = ReadDta(m, dta);
  EXPECT_EQ(f.size, 9u);
  EXPECT_EQ(f.date, 0x1111);
}

// A source whose listing tells less than its closer look, as a host's can:
// "DEV" lists as a file and turns out to be a device (system).
class CorrectingSource : public DirectorySource {
 public:
  // The tree is a root with two files. Any deeper directory is reported as unreadable.
  bool ReadDirectory(int, std::string_view dir, DirectoryListing& out) override {
    if (!dir.empty()) return false;
    out.Add("dev", "DEV", kAttrArchive);
    out.Add("file", "FILE", kAttrArchive);
    return true;
  }
  // The attribute is passed by reference: it comes in as the listing has it and may go out
  // corrected, which DetailsOf then stores in the directory. Read-only travels separately, as the
  // last field of the details, and is set for "file".
  std::optional<EntryDetails> ReadDetails(int, std::string_view, std::string_view host_name,
                                          uint8_t& attribute) override {
    ++detail_reads;
    if (host_name == "dev") attribute = kAttrSystem;
    return EntryDetails{0x0101, 0x0202, 77, host_name == "file"};
  }
  int detail_reads = 0;
};

// These tests drive FindServices directly on a plain byte buffer. No machine announces memory
// accesses here, so a test has to call BeforeMemoryAccess itself before it looks at fields that
// may be pending.
class FindServicesTest : public ::testing::Test {
 protected:
  std::span<uint8_t> Dta(uint32_t linear) {
    // FindServices keeps this span for as long as the slot belongs to the DTA, so the buffer must
    // not be resized during a test.
    return std::span<uint8_t>(memory).subspan(linear, dta::kBytes);
  }
  std::vector<std::string> Names(uint32_t dta, std::string_view pattern, uint8_t mask) {
    std::vector<std::string> names;
    for (uint16_t e = finds.FindFirst(dta, pattern, mask, 3); e == 0; e = finds.FindNext(dta)) {
      names.emplace_back(reinterpret_cast<const char*>(&memory[dta + dta::kName]));
    }
    return names;
  }

  CorrectingSource source;
  // Braces around 4096 would mean a list of elements and not a size, hence the written-out
  // constructor call.
  std::vector<uint8_t> memory = std::vector<uint8_t>(4096);
  // The services hold references to the source and the buffer, so they are declared last and
  // destroyed first.
  FindServices finds{source, [this](uint32_t linear) { return Dta(linear); }};
};

// The first entry is DEV, listed as an ordinary file. Touching its size field makes FillDetails
// fetch the details, and the attribute byte in the DTA changes with them from archive to system.
TEST_F(FindServicesTest, ACorrectedAttributeHoldsForTheDtaAndLaterScans) {
  constexpr uint32_t kDta = 0x100;
  ASSERT_EQ(finds.FindFirst(kDta, "C:\\*.*", 0, 3), 0);
  EXPECT_EQ(memory[kDta + dta::kAttribute], kAttrArchive);
  finds.BeforeMemoryAccess(kDta + dta::kName, kDta + dta::kName + 4);
  EXPECT_EQ(source.detail_reads, 0) << "the name field needs no details";
  finds.BeforeMemoryAccess(kDta + dta::kSizeLow, kDta + dta::kSizeLow + 4);
  EXPECT_EQ(source.detail_reads, 1);
  EXPECT_EQ(memory[kDta + dta::kAttribute], kAttrSystem);
  EXPECT_EQ(memory[kDta + dta::kSizeLow], 77);
  // The running scan goes on to FILE undisturbed by the correction. A single byte of the high size
  // field is enough to bring in the details, and with them the read-only bit.
  ASSERT_EQ(finds.FindNext(kDta), 0);
  finds.BeforeMemoryAccess(kDta + dta::kSizeHigh, kDta + dta::kSizeHigh + 1);
  EXPECT_EQ(memory[kDta + dta::kAttribute], kAttrArchive | kAttrReadOnly);

  // The correction was stored in the directory, so a new scan selects by it: DEV now fails mask
  // 00h and comes back when the mask has the system bit.
  EXPECT_EQ(Names(kDta, "C:\\*.*", 0), (std::vector<std::string>{"FILE"}));
  EXPECT_EQ(Names(kDta, "C:\\*.*", kAttrSystem), (std::vector<std::string>{"DEV", "FILE"}));
}

TEST_F(FindServicesTest, AnExactNameFindChecksTheCorrectedAttribute) {
  // DEV passes mask 00h by its listed attribute. KeepPresent then fetches the details, sees the
  // system bit and drops it. Mask 16h includes that bit, so the second find succeeds.
  EXPECT_EQ(finds.FindFirst(0x100, "C:\\DEV", 0, 3), dos_error::kFileNotFound);
  EXPECT_EQ(finds.FindFirst(0x100, "C:\\DEV", 0x16, 3), 0);
  EXPECT_EQ(memory[0x100 + dta::kAttribute], kAttrSystem);
}

// Scripts the same tree on every machine of the equivalence test.
void BuildTree(TestMachine& m, bool details_on_request) {
  m.SetDetailsOnRequest(details_on_request);
  m.AddDrive(3, MakeDrive(8, 1000, 100));
  m.AddFile(3, "R1", 0x20, 1, 1, 1);
  m.AddDirectory(3, "D");
  m.AddFile(3, "R2", 0x21, 2, 2, 2);
  m.AddFile(3, "HIDDEN", 0x02);
  // D gets nine entries, F1 to F6 and S2, S4 and S6, or eleven with the dot entries under mask
  // 10h. The sizes are shifted past 32 bits so that the high size field differs between files as
  // well.
  for (int i = 1; i <= 6; ++i) {
    m.AddFile(3, std::string("D\\F").append(std::to_string(i)), 0x20, uint16_t(i), uint16_t(i * 3),
              uint64_t(i) << 33);
    if (i % 2 == 0) m.AddDirectory(3, std::string("D\\S").append(std::to_string(i)));
  }
}

struct RepeatCase {
  const char* pattern;
  uint8_t mask;
  uint32_t before;  // 4Fh calls made first
  uint32_t count;
  // Overwrites the DTA's reserved bytes before the repeat, which must then fail like a plain find
  // next.
  bool clobber_reserved = false;
};

class RepeatFindNextTest : public ::testing::TestWithParam<std::tuple<RepeatCase, bool>> {};

// RepeatFindNext(n) leaves the DTA and the scan exactly as n calls of 4Fh
// would, and says whether all of them found an entry.
TEST_P(RepeatFindNextTest, DoesWhatRepeatedFindNextDoes) {
  // Two machines with the same tree make the same calls up to the repeat, and then one jumps while
  // the other steps. Their DTAs must lie at the same address, and their serials agree because each
  // has made one find first.
  const auto& [c, lazy] = GetParam();
  TestMachine repeated, stepped;
  BuildTree(repeated, lazy);
  BuildTree(stepped, lazy);
  Regs ra, rb;
  const FarPtr dta_a = repeated.Allocate(dta::kBytes);
  const FarPtr dta_b = stepped.Allocate(dta::kBytes);
  ASSERT_EQ(dta_a, dta_b);
  const bool first_a = DosFindFirst(repeated, ra, dta_a, c.pattern, c.mask);
  const bool first_b = DosFindFirst(stepped, rb, dta_b, c.pattern, c.mask);
  ASSERT_EQ(first_a, first_b);
  for (uint32_t i = 0; i < c.before; ++i) {
    ASSERT_EQ(DosFindNext(repeated, ra, dta_a), DosFindNext(stepped, rb, dta_b));
  }
  if (c.clobber_reserved) {
    // The first byte becomes AAh and the rest 0, which no longer holds the serial and its
    // complement.
    const uint8_t junk[dta::kReservedBytes] = {0xAA};
    repeated.WriteMemory(dta_a, junk);
    stepped.WriteMemory(dta_b, junk);
  }

  const bool all_repeated = repeated.RepeatFindNext(c.count);
  bool all_stepped = true;
  // Stepping stops at the first failure, as RepeatFindNext promises to. With mask 10h the root
  // lists R1, D and R2; after one call and a repeat of 5, both machines stand on R2 and report
  // false.
  for (uint32_t i = 0; i < c.count && all_stepped; ++i)
    all_stepped = DosFindNext(stepped, rb, dta_b);
  EXPECT_EQ(all_repeated, all_stepped);

  std::array<uint8_t, dta::kBytes> a{}, b{};
  // Reading the whole DTA also brings in pending details, so the time, date and size are compared
  // in the on-request runs too.
  repeated.ReadMemory(dta_a, a);
  stepped.ReadMemory(dta_b, b);
  EXPECT_EQ(a, b);
  // And the scan goes on from the same place.
  EXPECT_EQ(DosFindNext(repeated, ra, dta_a), DosFindNext(stepped, rb, dta_b));
  EXPECT_EQ(ReadDta(repeated, dta_a).name, ReadDta(stepped, dta_b).name);
}

// A case's name: its pattern, mask and counts, and how the tree gives its details.
std::string RepeatCaseName(const ::testing::TestParamInfo<std::tuple<RepeatCase, bool>>& info) {
  using testing_support::NumberName;
  const auto& [c, lazy] = info.param;
  // Googletest needs a different name for each parameter set, so everything that tells two cases
  // apart goes into the name.
  return testing_support::CaseName(c.pattern) + "_Mask" + NumberName(c.mask) + "_After" +
         NumberName(c.before) + "_Repeat" + NumberName(c.count) +
         (c.clobber_reserved ? "_ReservedBytesClobbered" : "") +
         (lazy ? "_DetailsOnRequest" : "_DetailsAtOnce");
}

// Each case runs with details given at once and on request. The counts sit around the end of a
// scan: D has eleven entries under mask 10h and the find first takes one, so a repeat of 10 just
// succeeds and one of 11 fails. Others start past the end, repeat zero times or follow a failed
// find first.
INSTANTIATE_TEST_SUITE_P(
    Cases, RepeatFindNextTest,
    ::testing::Combine(
        ::testing::Values(
            RepeatCase{"C:\\*.*", 0x10, 0, 0}, RepeatCase{"C:\\*.*", 0x10, 0, 1},
            RepeatCase{"C:\\*.*", 0x10, 0, 2}, RepeatCase{"C:\\*.*", 0x10, 0, 3},
            RepeatCase{"C:\\*.*", 0x10, 1, 5}, RepeatCase{"C:\\*.*", 0x00, 0, 1},
            RepeatCase{"C:\\D\\*.*", 0x10, 0, 2}, RepeatCase{"C:\\D\\*.*", 0x10, 3, 4},
            RepeatCase{"C:\\D\\*.*", 0x10, 0, 10}, RepeatCase{"C:\\D\\*.*", 0x10, 0, 11},
            RepeatCase{"C:\\D\\*.*", 0x10, 12, 1}, RepeatCase{"C:\\D\\*.*", 0x00, 2, 3},
            RepeatCase{"C:\\D\\F*", 0x00, 0, 4}, RepeatCase{"C:\\D\\F3", 0x00, 0, 1},
            RepeatCase{"C:\\NONE\\*.*", 0x10, 0, 1}, RepeatCase{"C:\\NONE\\*.*", 0x10, 0, 0},
            RepeatCase{"C:\\D\\*.*", 0x10, 1, 2, true}),
        ::testing::Bool()),
    RepeatCaseName);

}  // namespace
}  // namespace nameseek
