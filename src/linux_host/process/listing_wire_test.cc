/*
 * Sends listings, requests and details through the encoders and straight back through the
 * decoders, and compares what arrives with what was sent. Listings are compared as text made by
 * Lines, so a failure shows the entry that differs. The decoders must also refuse bytes cut at any
 * point, a byte too many and an unknown request kind.
 */
#include "linux_host/process/listing_wire.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

namespace nameseek {
namespace {

// Every field of every entry, one line each.
std::string Lines(const DirectoryListing& listing) {
  std::string lines;
  for (size_t i = 0; i < listing.size(); ++i) {
    lines += std::string(listing.HostName(i)) + "|" + std::string(listing.DosName(i)) + "|" +
             std::to_string(listing.Attribute(i));
    if (const auto& d = listing.Details(i)) {
      lines += "|" + std::to_string(d->time) + "," + std::to_string(d->date) + "," +
               std::to_string(d->size) + "," + std::to_string(d->read_only);
    }
    lines += "\n";
  }
  return lines;
}

TEST(ListingWireTest, AListingArrivesAsItWasRead) {
  DirectoryListing listing;
  // This name and the next differ only in case, one with details and one without; the size, 2 to
  // the 40th, would be lost in a 32-bit field.
  listing.AddUpperCased("readme.txt", 0x20, EntryDetails{0x1234, 0x5678, 1ull << 40, true});
  listing.AddUpperCased("README.TXT", 0x20);
  // The literal is split because a hex escape takes every hex digit after it, and B is one.
  listing.Add("a\\b",
              "A\xEF\xBC\xBC"
              "B",
              0x10);
  // The length is given since the string would otherwise stop at its NUL: 3 + 1 + 4 = 8 bytes.
  listing.AddUpperCased(std::string("nul\0byte", 8), 0x04);
  listing.AddUpperCased("", 0x20);
  listing.MakeDosNamesDistinct();
  // A directory not read carries its cause; one read, none.
  const struct {
    bool read;
    int error;
    int error_got;
  } cases[] = {{true, 0, 0}, {true, EACCES, 0}, {false, EACCES, EACCES}, {false, EPERM, EPERM}};
  for (const auto& c : cases) {
    DirectoryListing out;
    // Both start at values the decoder must overwrite, so one that left them alone would fail.
    bool got_read = !c.read;
    int got_error = -1;
    ASSERT_TRUE(DecodeListing(EncodeListing(c.read, c.error, listing), got_read, got_error, out));
    EXPECT_EQ(got_read, c.read);
    EXPECT_EQ(got_error, c.error_got) << c.read << " " << c.error;
    EXPECT_EQ(Lines(out), Lines(listing));
    EXPECT_TRUE(out.DosNamesDistinct());
    EXPECT_EQ(out.DosNamesUpperCased(), listing.DosNamesUpperCased());
  }
}

TEST(ListingWireTest, BytesCutShortOrTooLongAreNoListing) {
  DirectoryListing listing;
  listing.AddUpperCased("one", 0x20, EntryDetails{1, 2, 3, false});
  listing.AddUpperCased("two", 0x10);
  const std::string bytes = EncodeListing(true, 0, listing);
  int error = 0;
  // Begins with no bytes at all and ends one short of the whole, so some cuts fall after the first
  // entry was added: `out` must be empty even then.
  for (size_t cut = 0; cut < bytes.size(); ++cut) {
    DirectoryListing out;
    bool read = false;
    EXPECT_FALSE(DecodeListing(bytes.substr(0, cut), read, error, out)) << cut;
    EXPECT_TRUE(out.empty());
  }
  DirectoryListing out;
  bool read = false;
  EXPECT_FALSE(DecodeListing(bytes + "x", read, error, out));
}

TEST(ListingWireTest, RequestsAndDetailsArriveAsSent) {
  ReaderRequest request;
  request.kind = ReaderRequest::Kind::kDetails;
  request.dir = "a/b c";
  request.host_name = std::string("n\0m", 3);
  request.attribute = 0x21;
  ReaderRequest got;
  ASSERT_TRUE(DecodeRequest(EncodeRequest(request), got));
  EXPECT_EQ(got.kind, request.kind);
  EXPECT_EQ(got.dir, request.dir);
  EXPECT_EQ(got.host_name, request.host_name);
  EXPECT_EQ(got.attribute, request.attribute);
  // Only the first byte, the kind, is replaced, so nothing but the check of the kind can refuse
  // it.
  EXPECT_FALSE(DecodeRequest("X" + EncodeRequest(request).substr(1), got));

  for (const std::optional<EntryDetails>& details :
       {std::optional<EntryDetails>{}, std::optional<EntryDetails>{EntryDetails{9, 8, 7, true}}}) {
    // Holds a value beforehand, so that the case without details shows it being cleared.
    std::optional<EntryDetails> out{EntryDetails{}};
    uint8_t attribute = 0;
    ASSERT_TRUE(DecodeDetails(EncodeDetails(details, 0x04), out, attribute));
    EXPECT_EQ(attribute, 0x04);
    ASSERT_EQ(out.has_value(), details.has_value());
    if (details) {
      EXPECT_EQ(out->time, 9);
      EXPECT_EQ(out->date, 8);
      EXPECT_EQ(out->size, 7u);
      EXPECT_TRUE(out->read_only);
    }
  }
}

}  // namespace
}  // namespace nameseek
