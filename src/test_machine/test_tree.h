// The scripted directory trees of the test machine: one tree per drive,
// entries kept in the order they were added, served as a DirectorySource.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "dos_services/directory_listing.h"
#include "machine/dos_interface.h"

namespace nameseek {

// One scripted entry and, for a directory, what it holds.
struct TestEntry {
  std::string name;
  uint8_t attribute = kAttrArchive;
  EntryDetails details;
  bool unreadable = false;
  std::vector<std::unique_ptr<TestEntry>> children;
  // The first child of each name, so that large trees build quickly.
  std::unordered_map<std::string, TestEntry*> first_of_name;
};

class TestTree : public DirectorySource {
 public:
  // `on_read` is called for every directory read from the tree.
  explicit TestTree(std::function<void()> on_read) : on_read_(std::move(on_read)) {}

  // The root of `drive`, made when it is missing.
  TestEntry& Root(int drive);
  // The entry at `path` below the root of `drive`, names joined by "\" (a
  // name that holds "\" is found by joining); the root for "". Nothing
  // when there is no such entry.
  TestEntry* Find(int drive, std::string_view path);
  // Adds `entry` at the end of directory `dir` (a path as for Find). Throws
  // std::invalid_argument when `dir` is not a directory of the tree.
  void Add(int drive, std::string_view dir, std::unique_ptr<TestEntry> entry);
  // Removes the entry at `path` and what lies below it; false when missing.
  bool Remove(int drive, std::string_view path);

  // When set, listings carry no details: they come through ReadDetails.
  void SetDetailsOnRequest(bool on) { details_on_request_ = on; }
  int detail_reads() const { return detail_reads_; }

  bool ReadDirectory(int drive, std::string_view dir, DirectoryListing& out) override;
  std::optional<EntryDetails> ReadDetails(int drive, std::string_view dir,
                                          std::string_view host_name, uint8_t& attribute) override;

 private:
  TestEntry* FindHost(int drive, std::string_view host_path);

  std::function<void()> on_read_;
  std::map<int, std::unique_ptr<TestEntry>> roots_;
  bool details_on_request_ = false;
  int detail_reads_ = 0;
};

}  // namespace nameseek
