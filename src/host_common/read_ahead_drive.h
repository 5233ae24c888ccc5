// How a host reads the directories of one drive for the read-ahead: on the
// read-ahead's worker threads, any number of them at once. Each directory
// is opened beneath its parent, which the read-ahead holds by a handle the
// host gave it: a descriptor where the host opens a directory beneath an
// open one (Linux), a handle that costs nothing where the host reads a
// directory by its whole path (Windows).
#pragma once

#include <optional>
#include <string_view>

#include "dos_services/directory_listing.h"

namespace nameseek {

class ReadAheadDrive {
 public:
  virtual ~ReadAheadDrive() = default;

  enum class Outcome {
    kListed,      // read, with its handle
    kMountPoint,  // another file system's: an empty directory, as the walk has it
    kUnreadable,  // the walk reads it itself
  };
  // Opens directory `path` (host names joined by "/" below the drive's
  // root) by its own name, the part of `path` from `name_at` on, beneath
  // its parent, held as `parent`, and reads it into `out` (empty on entry)
  // as the walk would. With kListed, `opened` is the directory's handle,
  // the read-ahead's to close.
  virtual Outcome ReadDirectory(int parent, std::string_view path, size_t name_at,
                                DirectoryListing& out, int& opened) const = 0;

  // The details of `host_name` in the directory open as `dir` while it is
  // an ordinary file; nothing when it is not one now, or cannot be looked at.
  virtual std::optional<EntryDetails> ReadDetails(int dir, std::string_view host_name) const = 0;

  // A handle of the read-ahead's own on the directory open as `handle`
  // (the walk's), for the opens of its subdirectories; -1 when none can be
  // had.
  virtual int Hold(int handle) const = 0;
  // Gives back a handle from ReadDirectory or Hold.
  virtual void Close(int handle) const = 0;
};

}  // namespace nameseek
