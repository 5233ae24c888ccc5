// A Windows drive as the read-ahead reads it: each directory by its whole
// long path, as the walk reads it (a plain folder where its path says, read
// by its handle), its details with it. Nothing is held open between the
// reads: a held directory's handle is 0 and costs nothing.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "host_common/read_ahead_drive.h"
#include "windows_host/files/find_listing.h"

namespace nameseek {

class WindowsAheadDrive final : public ReadAheadDrive {
 public:
  // Drive `drive` (1 = A:), whose root is at `root` (nothing known: its
  // folders' places are not looked at).
  WindowsAheadDrive(int drive, FolderPlace root) : drive_(drive), root_(std::move(root)) {}

  Outcome ReadDirectory(int parent, std::string_view path, size_t name_at, DirectoryListing& out,
                        int& opened) const override;
  // Never asked: every entry comes with its details.
  std::optional<EntryDetails> ReadDetails(int dir, std::string_view host_name) const override;
  int Hold(int handle) const override;
  void Close(int handle) const override;

 private:
  int drive_;
  FolderPlace root_;
};

}  // namespace nameseek
