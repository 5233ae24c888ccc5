// A host's reads for the read-ahead, noted for the tests: which directories
// a worker began to read, and how many holds were taken on the walk's.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>

#include "host_common/read_ahead.h"

namespace nameseek {

class NotingDrive : public ReadAheadDrive {
 public:
  explicit NotingDrive(std::shared_ptr<const ReadAheadDrive> drive) : drive_(std::move(drive)) {}

  Outcome ReadDirectory(int parent, std::string_view path, size_t name_at, DirectoryListing& out,
                        int& opened) const override {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      begun_.emplace(path);
    }
    return drive_->ReadDirectory(parent, path, name_at, out, opened);
  }
  std::optional<EntryDetails> ReadDetails(int dir, std::string_view host_name) const override {
    return drive_->ReadDetails(dir, host_name);
  }
  int Hold(int handle) const override {
    ++holds_;
    return drive_->Hold(handle);
  }
  void Close(int handle) const override { drive_->Close(handle); }

  bool Begun(const std::string& dir) const {
    const std::lock_guard<std::mutex> lock(mutex_);
    return begun_.count(dir) > 0;
  }
  size_t Holds() const { return holds_; }

 private:
  std::shared_ptr<const ReadAheadDrive> drive_;
  mutable std::mutex mutex_;
  mutable std::set<std::string> begun_;
  mutable std::atomic<size_t> holds_{0};
};

}  // namespace nameseek
