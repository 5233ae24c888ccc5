// The drives of the Linux host: which directories and mounted file systems
// are drives A: to Z:, what kind each is, and the DOS answers about them
// (free space, remote test, MSCDEX), with the directory entries read from
// them.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "dos_services/directory_listing.h"
#include "dos_services/dos_machine.h"
#include "host_common/drive_answers.h"
#include "linux_host/process/answer_within.h"

namespace nameseek {

// A malformed drive map: the message says which entry and why.
class DriveMapError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class LinuxDrives : public DirectorySource, public DriveAnswers {
 public:
  ~LinuxDrives() override = default;

  // The drives from NAMESEEK_DRIVES when it is set (throws DriveMapError
  // when it is malformed), else from the mount table. A wait for a drive
  // that is slow to answer ends early once `give_up` says so (the run is
  // to end).
  static std::unique_ptr<LinuxDrives> FromEnvironment(GiveUp give_up = nullptr);
  // The drives of drive map `map`, written as NAMESEEK_DRIVES is (throws
  // DriveMapError when it is malformed or names a path that is not a
  // directory).
  static std::unique_ptr<LinuxDrives> FromDriveMap(std::string_view map, GiveUp give_up = nullptr);
  // The drives of the mount table: C: the root file system, D: onward the
  // other mounts that hold files.
  static std::unique_ptr<LinuxDrives> FromMountTable(GiveUp give_up = nullptr);

  // A drive that does not answer in time answers the free-space calls as
  // one that is not ready: nothing (the invalid drive), but a network
  // drive answers as an empty one, so that the run still says it skips it.
  std::optional<DriveSpace> ClassicSpace(int drive) override = 0;
  std::optional<DriveSpace> ExtendedSpace(int drive) override = 0;

  // The run has ended; `cut_short` when it ended at a break (Ctrl+C) or a
  // request to end. A network drive that did not answer and that the
  // program did not go on to ask the kind of was named: a run of all
  // drives asks a network drive's kind before it skips it, and only a
  // named drive's error ends the run right after its size question.
  // Such a drive is said not to have been searched, and the run fails; a
  // run cut short says nothing of it.
  virtual void RunEnded(bool cut_short) = 0;

  // What the run has to say of its drives once it has ended, a line each
  // (a drive that was not searched because its root is no longer the
  // directory the map was made with, or because it did not answer in
  // time).
  virtual std::vector<std::string> Notes() const = 0;
  // True when a drive searched could not be read to its end (its reader
  // went or stayed silent too long), or a drive the run was to search did
  // not answer in time or could not be asked: its list is short, and the
  // run is not the complete success its completion line would say.
  virtual bool SomeListShort() const = 0;

  // The run's search text, upper-cased as the program compares it: the
  // details of the files whose paths hold it may be read ahead of the
  // walk's questions. A hint only: the answers are the same without it.
  virtual void ReadDetailsAheadFor(std::string /*search_text*/) {}
};

}  // namespace nameseek
