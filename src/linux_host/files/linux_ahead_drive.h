// A Linux drive as the read-ahead reads it: each directory opened beneath
// its parent's descriptor by one name, as safely as the walk opens it (no
// link followed, no mount crossed), and read as the walk reads it, by the
// drive's layout.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string_view>

#include "host_common/read_ahead_drive.h"
#include "linux_host/files/listing_reader.h"

namespace nameseek {

class LinuxAheadDrive final : public ReadAheadDrive {
 public:
  // `answered`, when given, is called on the worker's thread each time one
  // of its questions to the file system returns, whatever its answer.
  explicit LinuxAheadDrive(std::shared_ptr<const DriveLayout> layout,
                           std::shared_ptr<const std::function<void()>> answered = nullptr);

  // The layout the directories are read by.
  const std::shared_ptr<const DriveLayout>& layout() const { return layout_; }
  // What is called for each answer (null: nothing).
  const std::shared_ptr<const std::function<void()>>& answered() const { return answered_; }

  // A mount point on the way (EXDEV) is kMountPoint; `opened` is a
  // descriptor.
  Outcome ReadDirectory(int parent, std::string_view path, size_t name_at, DirectoryListing& out,
                        int& opened) const override;
  // Nothing when `host_name` is no longer a regular file.
  std::optional<EntryDetails> ReadDetails(int dir, std::string_view host_name) const override;
  // A duplicate of descriptor `handle`.
  int Hold(int handle) const override;
  void Close(int handle) const override;

 private:
  // A question to the file system has returned, on a worker's thread.
  void Answered() const;

  std::shared_ptr<const DriveLayout> layout_;
  std::shared_ptr<const std::function<void()>> answered_;
};

}  // namespace nameseek
