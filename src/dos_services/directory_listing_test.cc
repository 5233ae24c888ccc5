#include "dos_services/directory_listing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace nameseek {
namespace {

std::vector<std::string> DosNames(const DirectoryListing& listing) {
  std::vector<std::string> names;
  for (size_t i = 0; i < listing.size(); ++i) names.emplace_back(listing.DosName(i));
  return names;
}

TEST(DirectoryListingTest, NamesThatUpperCaseAlikeGetNamesOfTheirOwn) {
  struct Case {
    std::vector<std::string> host_names;
    std::vector<std::string> dos_names;
  };
  const Case cases[] = {
      {{"zqcase.txt", "ZQCASE.TXT", "Zqcase.Txt"}, {"ZQCASE.TXT", "ZQCASE.TXT~2", "ZQCASE.TXT~3"}},
      // A number that another entry already holds is passed over.
      {{"a", "A~2", "A"}, {"A", "A~2", "A~3"}},
      {{"readme", "Makefile"}, {"README", "MAKEFILE"}},
      {{"SAME", "OTHER"}, {"SAME", "OTHER"}},
  };
  for (const Case& c : cases) {
    DirectoryListing listing;
    for (const std::string& name : c.host_names) listing.AddUpperCased(name, 0x20);
    listing.MakeDosNamesDistinct();
    EXPECT_EQ(DosNames(listing), c.dos_names);
    for (size_t i = 0; i < listing.size(); ++i) EXPECT_EQ(listing.HostName(i), c.host_names[i]);
    EXPECT_TRUE(listing.DosNamesUpperCased());
  }
}

// What a listing knows of all its entries must be what a look at each of
// them would tell, however they came in or changed since.
TEST(DirectoryListingTest, WhatItKnowsOfAllEntriesIsWhatEachEntryTells) {
  const auto each_tells = [](const DirectoryListing& listing, uint8_t& attributes, bool& fit) {
    attributes = 0;
    fit = true;
    for (size_t i = 0; i < listing.size(); ++i) {
      attributes |= listing.Attribute(i);
      const size_t length = listing.DosName(i).size();
      fit &= length > 0 && length <= kLongestFoundName;
    }
  };
  const auto check = [&](const DirectoryListing& listing, const std::string& when) {
    uint8_t attributes = 0;
    bool fit = true;
    each_tells(listing, attributes, fit);
    EXPECT_EQ(listing.AttributesOfAll(), attributes) << when;
    EXPECT_EQ(listing.AllDosNamesFit(), fit) << when;
  };
  const std::string too_long(kLongestFoundName + 1, 'l');
  DirectoryListing listing;
  check(listing, "empty");
  listing.AddUpperCased("a", 0x20);
  listing.AddUpperCased("sub", 0x10);
  check(listing, "a file and a directory");
  listing.SetAttribute(1, 0x12);
  check(listing, "the directory turned hidden");
  listing.SetAttribute(1, 0x10);
  check(listing, "and back");
  listing.AddUpperCased(too_long, 0x20);
  check(listing, "a name too long");
  listing.MakeDosNamesDistinct();
  check(listing, "that name cut");
  listing.Add("empty", "", 0x04);
  check(listing, "an empty DOS name");
  listing.Clear();
  check(listing, "cleared");
  listing.Add("x", "X", 0x01);
  check(listing, "reused");
}

// Details come with an entry, later by SetDetails, or not at all, in any
// order and mix: each entry keeps its own, through Clear and reuse too.
TEST(DirectoryListingTest, EachEntryKeepsItsOwnDetails) {
  auto details = [](uint64_t size) {
    EntryDetails d;
    d.size = size;
    return d;
  };
  DirectoryListing listing;
  for (int round = 0; round < 2; ++round) {
    listing.AddUpperCased("plain", 0x20);
    listing.AddUpperCased("given", 0x20, details(2));
    listing.AddUpperCased("later", 0x20);
    listing.Add("dir", "DIR", 0x10);
    listing.SetDetails(2, details(3));
    listing.AddUpperCased("after", 0x20);
    listing.Add("last", "LAST", 0x20, details(6));
    listing.SetDetails(0, details(1));
    const std::vector<std::optional<uint64_t>> sizes = {1, 2, 3, std::nullopt, std::nullopt, 6};
    ASSERT_EQ(listing.size(), sizes.size());
    for (size_t i = 0; i < sizes.size(); ++i) {
      const auto& d = listing.Details(i);
      EXPECT_EQ(d.has_value(), sizes[i].has_value()) << "entry " << i;
      if (d && sizes[i]) {
        EXPECT_EQ(d->size, *sizes[i]) << "entry " << i;
      }
    }
    EXPECT_EQ(listing.HostName(4), "after");
    listing.Clear();
    listing.AddUpperCased("fresh", 0x20);
    EXPECT_FALSE(listing.Details(0)) << "nothing of the listing before";
    listing.Clear();
  }
}

TEST(DirectoryListingTest, ALargeDirectoryGetsTheSameNamesAsASmallOne) {
  for (const int files : {6, 40}) {  // below and above where a table takes over
    DirectoryListing listing;
    std::vector<std::string> expected;
    for (int i = 0; i < files; ++i) {
      listing.AddUpperCased("f" + std::to_string(i), 0x20);
      expected.push_back("F" + std::to_string(i));
    }
    listing.AddUpperCased("F3", 0x20);
    expected.push_back("F3~2");
    listing.AddUpperCased("f3", 0x20);
    expected.push_back("F3~3");
    EXPECT_FALSE(listing.DosNamesDistinct());
    listing.MakeDosNamesDistinct();
    EXPECT_EQ(DosNames(listing), expected) << files;
    EXPECT_TRUE(listing.DosNamesDistinct());
    listing.AddUpperCased("g", 0x20);
    EXPECT_FALSE(listing.DosNamesDistinct()) << "an entry added since may repeat a name";
  }
}

// Every case mix of "seek.me" in the order of a binary count (bit k sets the
// k-th letter upper-case), with names that already hold a "~N" form among
// them: the forms each entry gets, as the program has always given them.
TEST(DirectoryListingTest, EveryCaseMixOfANameGetsTheSameFormsAsEver) {
  std::vector<std::string> host_names;
  for (int mix = 0; mix < 64; ++mix) {
    std::string name = "seek.me";
    int letter = 0;
    for (char& c : name) {
      if (c == '.') continue;
      if ((mix >> letter++ & 1) != 0) c = static_cast<char>(c - 'a' + 'A');
    }
    host_names.push_back(name);
    if (mix == 5) host_names.emplace_back("SEEK.ME~3");
    if (mix == 20) host_names.emplace_back("seek.me~3");
    if (mix == 40) host_names.emplace_back("Seek.Me~40");
  }
  const std::vector<std::string> expected = {
      "SEEK.ME",    "SEEK.ME~2",  "SEEK.ME~4",  "SEEK.ME~5",  "SEEK.ME~6",   "SEEK.ME~7",
      "SEEK.ME~3",  "SEEK.ME~8",  "SEEK.ME~9",  "SEEK.ME~10", "SEEK.ME~11",  "SEEK.ME~12",
      "SEEK.ME~13", "SEEK.ME~14", "SEEK.ME~15", "SEEK.ME~16", "SEEK.ME~17",  "SEEK.ME~18",
      "SEEK.ME~19", "SEEK.ME~20", "SEEK.ME~21", "SEEK.ME~22", "SEEK.ME~3~2", "SEEK.ME~23",
      "SEEK.ME~24", "SEEK.ME~25", "SEEK.ME~26", "SEEK.ME~27", "SEEK.ME~28",  "SEEK.ME~29",
      "SEEK.ME~30", "SEEK.ME~31", "SEEK.ME~32", "SEEK.ME~33", "SEEK.ME~34",  "SEEK.ME~35",
      "SEEK.ME~36", "SEEK.ME~37", "SEEK.ME~38", "SEEK.ME~39", "SEEK.ME~41",  "SEEK.ME~42",
      "SEEK.ME~43", "SEEK.ME~40", "SEEK.ME~44", "SEEK.ME~45", "SEEK.ME~46",  "SEEK.ME~47",
      "SEEK.ME~48", "SEEK.ME~49", "SEEK.ME~50", "SEEK.ME~51", "SEEK.ME~52",  "SEEK.ME~53",
      "SEEK.ME~54", "SEEK.ME~55", "SEEK.ME~56", "SEEK.ME~57", "SEEK.ME~58",  "SEEK.ME~59",
      "SEEK.ME~60", "SEEK.ME~61", "SEEK.ME~62", "SEEK.ME~63", "SEEK.ME~64",  "SEEK.ME~65",
      "SEEK.ME~66"};
  DirectoryListing listing;
  for (const std::string& name : host_names) listing.AddUpperCased(name, 0x20);
  listing.MakeDosNamesDistinct();
  EXPECT_EQ(DosNames(listing), expected);
}

// Twins of many names at once, beside names that already hold the forms the
// twins would take: each form is the first free number of its own name.
TEST(DirectoryListingTest, TwinsOfManyNamesEachTakeTheFirstFreeNumber) {
  DirectoryListing listing;
  std::vector<std::string> expected;
  for (int i = 0; i < 300; ++i) {
    listing.AddUpperCased("n" + std::to_string(i), 0x20);
    expected.push_back("N" + std::to_string(i));
  }
  for (int i = 0; i < 300; i += 3) {
    listing.AddUpperCased("N" + std::to_string(i) + "~2", 0x20);
    expected.push_back("N" + std::to_string(i) + "~2");
  }
  for (int twin = 0; twin < 3; ++twin) {
    for (int i = 0; i < 300; ++i) {
      listing.AddUpperCased("N" + std::to_string(i), 0x20);
      const int first = i % 3 == 0 ? 3 : 2;
      expected.push_back("N" + std::to_string(i) + "~" + std::to_string(first + twin));
    }
  }
  listing.MakeDosNamesDistinct();
  EXPECT_EQ(DosNames(listing), expected);
}

// The forms as the plain rule gives them: each later entry of a name tries
// "~2", "~3", ... against every name any entry has at that moment.
std::vector<std::string> PlainRuleForms(const std::vector<std::string>& upper_names) {
  std::vector<std::string> forms = upper_names;
  std::vector<size_t> repeated;
  for (size_t i = 1; i < forms.size(); ++i) {
    for (size_t j = 0; j < i; ++j) {
      if (upper_names[j] == upper_names[i]) {
        repeated.push_back(i);
        break;
      }
    }
  }
  for (size_t i : repeated) {
    for (int n = 2;; ++n) {
      const std::string candidate = upper_names[i] + "~" + std::to_string(n);
      if (std::find(forms.begin(), forms.end(), candidate) == forms.end()) {
        forms[i] = candidate;
        break;
      }
    }
  }
  return forms;
}

// Random directories of few distinct names in many case mixes, with "~N"
// forms of them among the host names: the forms are the plain rule's.
TEST(DirectoryListingTest, TwinsGetThePlainRulesFormsWhateverTheMix) {
  std::mt19937 random(2112);
  for (int round = 0; round < 200; ++round) {
    const int entries = 1 + static_cast<int>(random() % 120);
    std::vector<std::string> host_names;
    std::vector<std::string> upper_names;
    for (int e = 0; e < entries; ++e) {
      std::string name = std::string("ab").substr(0, 1 + random() % 2);
      if (random() % 4 == 0) name += "~" + std::to_string(2 + random() % 6);
      for (char& c : name) {
        if (c >= 'a' && c <= 'z' && random() % 2 == 0) c = static_cast<char>(c - 'a' + 'A');
      }
      host_names.push_back(name);
      std::string upper = name;
      for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      upper_names.push_back(upper);
    }
    DirectoryListing listing;
    for (const std::string& name : host_names) listing.AddUpperCased(name, 0x20);
    listing.MakeDosNamesDistinct();
    ASSERT_EQ(DosNames(listing), PlainRuleForms(upper_names)) << "round " << round;
  }
}

}  // namespace
}  // namespace nameseek
