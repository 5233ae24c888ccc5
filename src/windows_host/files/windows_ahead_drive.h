// A Windows drive as the read-ahead reads it: each directory by its whole
// long path with FindFirstFileExW, as the walk reads it, its details with
// it. Nothing is held open between the reads: a held directory's handle is
// 0 and costs nothing.
#pragma once

#include <optional>
#include <string_view>

#include "host_common/read_ahead_drive.h"

namespace nameseek {

class WindowsAheadDrive final : public ReadAheadDrive {
 public:
  // Drive `drive` (1 = A:).
  explicit WindowsAheadDrive(int drive) : drive_(drive) {}

  Outcome ReadDirectory(int parent, std::string_view path, size_t name_at, DirectoryListing& out,
                        int& opened) const override;
  // Never asked: every entry comes with its details.
  std::optional<EntryDetails> ReadDetails(int dir, std::string_view host_name) const override;
  int Hold(int handle) const override;
  void Close(int handle) const override;

 private:
  int drive_;
};

}  // namespace nameseek
