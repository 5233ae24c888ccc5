// The drives of the Linux host: the drive map (NAMESEEK_DRIVES or the
// mount table), the DOS answers about each drive, and its directories.
#include "linux_host/drives/linux_drives.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "host_common/walk_threads.h"
#include "linux_host/drives/drive_map.h"
#include "linux_host/drives/file_system_kind.h"
#include "linux_host/drives/host_drive_space.h"
#include "linux_host/drives/mount_table.h"
#include "linux_host/drives/surveyed_root.h"
#include "linux_host/drives/unreadable_directories.h"
#include "linux_host/files/file_system_gone.h"
#include "linux_host/files/link_target.h"
#include "linux_host/files/linux_directory_source.h"
#include "linux_host/io/unique_fd.h"
#include "linux_host/process/answer_within.h"
#include "linux_host/process/detached_process.h"
#include "linux_host/process/reader_process.h"
#include "machine/drive_number.h"

namespace nameseek {
namespace {

// How a drive has met the questions put to it. One that has not is asked
// nothing more: it is not searched, and the run says why, once.
enum class Answering {
  kInTime,  // each question answered in time (so far)
  // One not answered in time: a drive that is not ready for the rest of
  // the run.
  kSilent,
  // One that could not be asked for want of a process (or a socket pair)
  // to ask it in.
  kUnasked,
  // Silent or unasked, and the run told so (or, the run being to end,
  // with nothing to say of it).
  kPassedOver,
};

// Whether the drive's root has been checked against its path since the
// survey (once, when its walk begins), and found the same directory or
// another one now.
enum class RootCheck { kNotYet, kSame, kLost };

// One drive of the run: the drive as its directories are read, its kind,
// and what the run has found of it.
struct MappedDrive {
  HostDrive host;
  DriveKind kind = DriveKind::kLocal;
  // True when its file system may hold a caller for ever: its walk reads
  // in a process of its own.
  bool read_apart = false;
  Answering answering = Answering::kInTime;
  int unasked_error = 0;  // kUnasked: the errno of the attempt
  // Which directory the root opened when the map was made is.
  std::optional<DirectoryIdentity> surveyed;
  RootCheck root_check = RootCheck::kNotYet;
  // The drive's size, once asked (both of DOS's free-space calls answer
  // from it).
  std::optional<std::optional<FileSystemSize>> size;
  // A network drive, silent or unasked, that the survey was answered as an
  // empty drive for.
  bool answered_empty = false;
  // The program went on to ask what kind of drive it is.
  bool kind_asked = false;
  // The directories its walk could not read, walked as empty.
  UnreadableDirectories unreadable;

  // A question could not be asked of the drive: error `error`.
  void Unasked(int error) {
    answering = Answering::kUnasked;
    unasked_error = error;
  }
};

// How a drive's question is asked when no process can be had for it: a
// disk's file system in the run's own process, one that may hold its
// caller not at all.
WhenNoAsker NoAskerFor(bool may_hold) {
  return may_hold ? WhenNoAsker::kSayWhy : WhenNoAsker::kAskHere;
}

// How a drive that did not answer in time is taken: passed over with
// nothing to say of it when the run is to end (Ctrl+C came during the
// wait), else silent.
Answering GaveUpOrSilent(Asked asked) {
  return asked == Asked::kGivenUp ? Answering::kPassedOver : Answering::kSilent;
}

// Below the least the run needs: it ends as it would for its walk.
void ThrowIfShortOfDescriptors(int error) {
  if (error == EMFILE || error == ENFILE) throw DescriptorsExhausted();
}

std::string DriveText(const MappedDrive& drive) {
  return "drive " + DriveNameOf(drive.host.number) + " (" + drive.host.root + ")";
}

// The identity as bytes, for a question asked in a process of its own.
std::string Encoded(const std::optional<DirectoryIdentity>& identity) {
  if (!identity) return {};
  return std::string(reinterpret_cast<const char*>(&*identity), sizeof *identity);
}

std::optional<DirectoryIdentity> DecodedIdentity(const std::string& bytes) {
  if (bytes.size() != sizeof(DirectoryIdentity)) return std::nullopt;
  DirectoryIdentity identity;
  std::memcpy(&identity, bytes.data(), sizeof identity);
  return identity;
}

class MappedDrives : public LinuxDrives {
 public:
  // `drives` hold as their mount points the parts whose files another
  // drive shows; the mount table gives the rest of what the walk passes
  // over.
  MappedDrives(const std::vector<MappedDrive>& drives, const std::vector<Mount>& mounts,
               GiveUp give_up)
      : give_up_(give_up) {
    for (const MappedDrive& drive : drives) {
      MappedDrive& entry = drives_[drive.host.number].emplace(drive);
      HostDrive& host = entry.host;
      host.mount_points = MountPointsBelow(mounts, host.root);
      host.mount_points.insert(host.mount_points.end(), drive.host.mount_points.begin(),
                               drive.host.mount_points.end());
      const Mount* mount = MountHolding(mounts, host.root);
      entry.read_apart = mount != nullptr && MayHoldItsCaller(mount->type);
      host.mounts_that_may_hold = MountPointsOfType(mounts, MayHoldItsCaller, host.root);
      OpenRoot(entry);
      directories_.SetDrive(host);
    }
    directories_.SetReadAheadThreads(walk_threads_.threads, walk_threads_.more_when_slow);
  }
  ~MappedDrives() override { EndTheReader(); }
  MappedDrives(const MappedDrives&) = delete;
  MappedDrives& operator=(const MappedDrives&) = delete;

  void ReadDetailsAheadFor(std::string search_text) override {
    search_text_ = search_text;
    directories_.ReadDetailsAheadFor(std::move(search_text));
  }

  bool ReadDirectory(int drive, std::string_view dir, DirectoryListing& out) override {
    EndTheReaderOfAnotherDrive(drive);
    if (LostSinceTheSurvey(drive)) return false;
    // A failure that sets no errno of its own is not taken for an
    // earlier call's (a write to a terminal hung up fails with EIO).
    errno = 0;
    if (ReaderProcess* reader = ReaderFor(drive)) {
      const bool read = reader->ReadDirectory(dir, out);
      const int error = errno;
      NoteIfTheReaderWent(*reader, drive);
      if (!read && !reader->went()) NoteIfUnreadable(drive, dir, error);
      return read;
    }
    const bool read = directories_.ReadDirectory(drive, dir, out);
    if (!read) {
      const int error = errno;
      NoteIfItsDiskFailed(drive, error);
      NoteIfUnreadable(drive, dir, error);
    }
    return read;
  }

  std::optional<EntryDetails> ReadDetails(int drive, std::string_view dir,
                                          std::string_view host_name, uint8_t& attribute) override {
    EndTheReaderOfAnotherDrive(drive);
    if (LostSinceTheSurvey(drive)) return std::nullopt;
    if (ReaderProcess* reader = ReaderFor(drive)) {
      std::optional<EntryDetails> details = reader->ReadDetails(dir, host_name, attribute);
      NoteIfTheReaderWent(*reader, drive);
      return details;
    }
    errno = 0;
    std::optional<EntryDetails> details =
        directories_.ReadDetails(drive, dir, host_name, attribute);
    if (!details) NoteIfItsDiskFailed(drive, errno);
    return details;
  }

  std::optional<DriveSpace> ClassicSpace(int drive) override {
    return SpaceOf(drive, ClassicGeometry);
  }

  std::optional<DriveSpace> ExtendedSpace(int drive) override {
    return SpaceOf(drive, ExtendedGeometry);
  }

  std::optional<uint16_t> DeviceAttributes(int drive) override {
    MappedDrive* found = Find(drive);
    if (found == nullptr) return std::nullopt;
    found->kind_asked = true;
    return DeviceAttributesOf(found->kind);
  }

  std::optional<MscdexAnswer> Mscdex() override {
    return MscdexAnswerOf([this](int drive) -> std::optional<DriveKind> {
      if (!drives_[drive]) return std::nullopt;
      return drives_[drive]->kind;
    });
  }

  void RunEnded(bool cut_short) override {
    if (cut_short) return;
    for (std::optional<MappedDrive>& drive : drives_) {
      if (drive && drive->answered_empty && !drive->kind_asked) NotePassedOver(*drive);
    }
    for (const std::optional<MappedDrive>& drive : drives_) {
      if (!drive) continue;
      if (std::optional<std::string> note =
              drive->unreadable.Note(DriveText(*drive), drive->host.root)) {
        some_list_short_ = true;
        notes_.push_back(std::move(*note));
      }
    }
  }

  std::vector<std::string> Notes() const override { return notes_; }
  bool SomeListShort() const override { return some_list_short_; }

 private:
  MappedDrive* Find(int drive) {
    if (drive == 0) drive = kDriveC;  // the current drive
    if (!IsDriveNumber(drive) || !drives_[drive]) return nullptr;
    return &*drives_[drive];
  }

  // A reader that ended before its walk (it should not), or whose file
  // system stopped answering, leaves the drive's list short: said once the
  // run has ended.
  void NoteIfTheReaderWent(const ReaderProcess& reader, int drive) {
    if (!reader.went() || reader_went_noted_) return;
    reader_went_noted_ = true;
    const MappedDrive* found = Find(drive);
    if (reader.start_error() != 0) {
      NoteUnasked(*found, "read", reader.start_error());
    } else if (reader.silent()) {
      NoteStoppedAnswering(*found);
    } else {
      some_list_short_ = true;
      notes_.push_back(DriveText(*found) + " could not be read to its end: its list is short");
    }
  }

  // A directory or file of a drive walked here that could not be read
  // (`error`, the errno of the read), on a file system that fails every
  // question (a disk that failed, which the read's error or the root's
  // file system tells): it is no empty directory, and nothing more of the
  // drive is read; the run says that its list is short, and fails. A
  // directory merely refused (EACCES) leaves the file system answering.
  void NoteIfItsDiskFailed(int drive, int error) {
    MappedDrive* found = Find(drive);
    if (found == nullptr || found->root_check == RootCheck::kLost) return;
    if (!IsLostFileSystemError(error) && !FileSystemGone(found->host)) return;
    found->root_check = RootCheck::kLost;
    some_list_short_ = true;
    notes_.push_back(DriveText(*found) + " could not be read to its end: its list is short");
  }

  // A directory the walk could not read (`error`) and walks as empty, on a
  // drive still read: its files are missing from the list, which the run
  // says once it has ended, and fails.
  void NoteIfUnreadable(int drive, std::string_view dir, int error) {
    MappedDrive* found = Find(drive);
    if (found == nullptr || found->root_check == RootCheck::kLost) return;
    found->unreadable.Failed(dir, error);
  }

  // A drive whose server stopped answering after the survey, at whatever
  // moment: the same words, and the run fails.
  void NoteStoppedAnswering(const MappedDrive& drive) {
    some_list_short_ = true;
    notes_.push_back(DriveText(drive) + " stopped answering: its list is short");
  }

  // A drive that could not be asked or read for want of a process (or a
  // socket pair) to do it in: said with the cause, and the run fails.
  void NoteUnasked(const MappedDrive& drive, const char* what, int error) {
    some_list_short_ = true;
    notes_.push_back(DriveText(drive) + " was not searched: no process could be had to " + what +
                     " it (" + strerror(error) + ")");
  }

  // The descriptors of another drive's walk, given back one at a time when
  // a question needs a socket pair: its reader's socket first.
  std::function<bool()> GiveBack() {
    return [this] {
      if (!reader_) return directories_.GiveBackDescriptor();
      EndTheReader();
      return true;
    };
  }

  // The reader of a drive whose walk is over is ended before another
  // drive is checked or walked: kept, its socket would take a descriptor
  // of the least the run needs, and its process would hold its mount busy
  // and count against a limit of tasks through the other drives' walks.
  void EndTheReaderOfAnotherDrive(int drive) {
    const MappedDrive* found = Find(drive);
    if (reader_ && (found == nullptr || found->host.number != reader_drive_)) EndTheReader();
  }

  // Closes the reader's socket: it ends once it is not held. The helpers
  // that have ended meanwhile are reaped, without waiting for any.
  void EndTheReader() {
    reader_.reset();
    reader_drive_ = 0;
    reader_went_noted_ = false;
    ReapEndedDetached();
  }

  // Opens the drive's root once, now: for a file system that may hold
  // its caller, by a process of its own, with the deadline.
  void OpenRoot(MappedDrive& drive) {
    if (drive.answering != Answering::kInTime) return;
    UniqueFd fd;
    if (drive.read_apart) {
      const std::string root = drive.host.root;
      AskOutcome outcome = AskInProcess(
          kDriveAnswerDeadline,
          [&root] {
            const int opened = OpenRootPath(root);
            return ProcessAnswer{opened >= 0 ? Encoded(IdentityOf(opened)) : "", opened};
          },
          give_up_);
      if (outcome.asked == Asked::kNoAsker) {
        ThrowIfShortOfDescriptors(outcome.error);
        drive.Unasked(outcome.error);
        return;
      }
      if (!outcome) {
        drive.answering = GaveUpOrSilent(outcome.asked);
        return;
      }
      fd = std::move(outcome.answer.fd);
      drive.surveyed = DecodedIdentity(outcome.answer.bytes);
    } else {
      fd.Reset(OpenRootPath(drive.host.root));
      if (fd) drive.surveyed = IdentityOf(fd.get());
    }
    if (!fd || !drive.surveyed) return;  // opened by its path, as it then is
    drive.host.root_fd = std::make_shared<const UniqueFd>(std::move(fd));
  }

  // What a drive's root path leads to when its walk begins, for a drive
  // read apart: the surveyed directory, another (or nothing), or a file
  // system that fails every question.
  enum class RootNow : uint8_t { kTheDrive, kChanged, kGone };
  static RootNow RootNowOf(const std::string& root, const DirectoryIdentity& surveyed) {
    if (StillLeadsTo(root, surveyed)) return RootNow::kTheDrive;
    return FileSystemGone(-1, root) ? RootNow::kGone : RootNow::kChanged;
  }

  // True when the drive's root no longer is the directory the map was made
  // with (swapped for a link or another directory, its file system
  // unmounted): looked at once, when the walk begins; such a drive is not
  // searched, and a note says so.
  bool LostSinceTheSurvey(int drive) {
    MappedDrive* found = Find(drive);
    if (found == nullptr) return false;
    if (found->root_check == RootCheck::kLost) return true;  // changed, or its disk failed
    if (!found->surveyed) return false;
    if (found->root_check == RootCheck::kNotYet) found->root_check = CheckRoot(*found);
    return found->root_check == RootCheck::kLost;
  }

  // Whether the root of `drive`, surveyed, still is the directory it was;
  // a note says why when it is not taken to be.
  RootCheck CheckRoot(MappedDrive& drive) {
    const std::string root = drive.host.root;
    const DirectoryIdentity surveyed = *drive.surveyed;
    bool still = false;
    if (drive.read_apart) {
      // The last drive's walk is over: what it holds is given back
      // before this one's questions need descriptors.
      directories_.CloseWhatTheWalkHolds();
      const AskedWithin<RootNow> asked = AskWithin<RootNow>(
          kDriveAnswerDeadline, [&] { return RootNowOf(root, surveyed); }, give_up_,
          WhenNoAsker::kSayWhy, GiveBack());
      switch (asked.asked) {
        case Asked::kAnswered:
          if (*asked.value == RootNow::kGone) {
            // Its server ended, or it lost its link: no changed root.
            NoteStoppedAnswering(drive);
            return RootCheck::kLost;
          }
          still = *asked.value == RootNow::kTheDrive;
          break;
        case Asked::kLate:
          NoteStoppedAnswering(drive);
          return RootCheck::kLost;
        case Asked::kGivenUp:
          return RootCheck::kLost;  // the run is to end: nothing to say of the drive
        case Asked::kNoAsker:
          ThrowIfShortOfDescriptors(asked.error);
          NoteUnasked(drive, "ask", asked.error);
          return RootCheck::kLost;
      }
    } else {
      still = StillLeadsTo(root, surveyed);
    }
    if (still) return RootCheck::kSame;
    notes_.push_back(DriveText(drive) +
                     " is no longer the directory the drive map was made with: " + "not searched");
    return RootCheck::kLost;
  }

  // The reader of a drive read apart, started when its walk begins (the
  // last drive's reader is ended before then); null for a drive read here.
  ReaderProcess* ReaderFor(int drive) {
    const MappedDrive* found = Find(drive);
    if (found == nullptr || !found->read_apart) return nullptr;
    if (!reader_ || reader_drive_ != found->host.number) {
      EndTheReader();
      directories_.CloseWhatTheWalkHolds();
      reader_ = std::make_unique<ReaderProcess>(
          found->host, ReaderProcess::Reading{search_text_, walk_threads_}, give_up_);
      reader_drive_ = found->host.number;
    }
    return reader_.get();
  }

  // A drive the survey passes over as silent or unasked would vanish from
  // the run without a word (a network drive has its "Skipping" line):
  // said once the run has ended, once. Its files are missing from a run
  // that was to search it, which fails; a CD-ROM drive that does not
  // answer is one without a disc, which is no failure.
  void NotePassedOver(MappedDrive& drive) {
    if (drive.answering == Answering::kSilent) {
      const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(kDriveAnswerDeadline);
      notes_.push_back(DriveText(drive) + " did not answer within " +
                       std::to_string(seconds.count()) + " seconds: not searched");
      if (drive.kind != DriveKind::kCdrom) some_list_short_ = true;
    } else if (drive.answering == Answering::kUnasked) {
      NoteUnasked(drive, "ask", drive.unasked_error);
    }
    drive.answering = Answering::kPassedOver;
  }

  // A drive that does not answer in time is a drive that is not ready:
  // DOS's answer for it is the invalid drive's, so the survey passes over
  // it and no question is asked of a disc that cannot be read. A network
  // drive is the exception: it still answers, as an empty drive, so that
  // the run says it skips it (see RunEnded for one that was named).
  std::optional<DriveSpace> SpaceOf(int drive, DriveSpace (*geometry)(const FileSystemSize&)) {
    MappedDrive* found = Find(drive);
    if (found == nullptr) return std::nullopt;
    if (found->answering == Answering::kInTime && !found->size) AskSize(*found);
    if (found->answering != Answering::kInTime) {
      if (found->kind == DriveKind::kRemote) {
        found->answered_empty = found->answering != Answering::kPassedOver;
        return UnreadableDriveGeometry();
      }
      NotePassedOver(*found);
      return std::nullopt;
    }
    const std::optional<FileSystemSize>& size = *found->size;
    return size ? geometry(*size) : UnreadableDriveGeometry();
  }

  // Asks the drive's size, once: in a process of its own, with the
  // deadline; for a disk's file system, here when no process can be had.
  void AskSize(MappedDrive& drive) {
    const std::string root = drive.host.root;
    const AskedWithin<std::optional<FileSystemSize>> asked =
        AskWithin<std::optional<FileSystemSize>>(
            kDriveAnswerDeadline, [root] { return FileSystemSizeOf(root); }, give_up_,
            NoAskerFor(drive.read_apart));
    switch (asked.asked) {
      case Asked::kAnswered:
        drive.size = asked.value;
        break;
      case Asked::kNoAsker:
        ThrowIfShortOfDescriptors(asked.error);
        drive.Unasked(asked.error);
        break;
      case Asked::kLate:
        drive.answering = Answering::kSilent;
        break;
      case Asked::kGivenUp:
        // The run is to end: passed over, with nothing to say of it.
        drive.answering = Answering::kPassedOver;
        break;
    }
  }

  GiveUp give_up_;
  // The threads that read a drive, here or in its reader.
  WalkThreads walk_threads_ = ThreadsOfTheWalk();
  DriveTable<std::optional<MappedDrive>> drives_;
  LinuxDirectorySource directories_;
  std::unique_ptr<ReaderProcess> reader_;
  int reader_drive_ = 0;
  bool reader_went_noted_ = false;
  std::vector<std::string> notes_;
  bool some_list_short_ = false;
  std::string search_text_;
};

// What the host says of a drive map entry's path.
struct ResolvedPath {
  std::string path;  // with links resolved
  int error = 0;     // of realpath or stat, or ENOTDIR
};

ResolvedPath Resolve(const std::string& path) {
  char resolved[PATH_MAX];
  if (realpath(path.c_str(), resolved) == nullptr) return {path, errno};
  // A directory that may not be looked at (a FUSE mount of another user
  // without allow_other) is refused for that, not as a file.
  struct stat st;
  if (stat(resolved, &st) != 0) return {resolved, errno};
  if (!S_ISDIR(st.st_mode)) return {resolved, ENOTDIR};
  return {resolved, 0};
}

// The answer of Resolve as bytes: the error, then the path.
std::string Encoded(const ResolvedPath& resolved) {
  std::string bytes(sizeof resolved.error, '\0');
  std::memcpy(bytes.data(), &resolved.error, sizeof resolved.error);
  return bytes + resolved.path;
}

std::optional<ResolvedPath> Decoded(const std::string& bytes) {
  ResolvedPath resolved;
  if (bytes.size() < sizeof resolved.error) return std::nullopt;
  std::memcpy(&resolved.error, bytes.data(), sizeof resolved.error);
  resolved.path = bytes.substr(sizeof resolved.error);
  return resolved;
}

// The directory an entry names, with links resolved; refuses one that is
// missing or not a directory. A path whose file system does not answer in
// time is taken as it stands, its drive silent; one that cannot be asked
// for want of a process, its drive unasked.
std::string ResolvedDirectory(const DriveMapEntry& entry, const std::vector<Mount>& mounts,
                              GiveUp give_up, MappedDrive& drive) {
  const std::string path = entry.path;
  const Mount* mount = MountHolding(mounts, LexicallyNormal(path));
  const AskOutcome outcome = AskInProcess(
      kDriveAnswerDeadline, [&path] { return ProcessAnswer{Encoded(Resolve(path))}; }, give_up,
      NoAskerFor(mount != nullptr && MayHoldItsCaller(mount->type)));
  const std::optional<ResolvedPath> resolved =
      outcome ? Decoded(outcome.answer.bytes) : std::nullopt;
  if (outcome.asked == Asked::kNoAsker) {
    ThrowIfShortOfDescriptors(outcome.error);
    drive.Unasked(outcome.error);
  } else if (!resolved) {
    drive.answering = GaveUpOrSilent(outcome.asked);
  }
  if (!resolved) return LexicallyNormal(entry.path);
  if (resolved->error == ENOTDIR) {
    throw DriveMapError(DriveMapMessage(entry.text, "\"" + entry.path + "\" is not a directory"));
  }
  if (resolved->error != 0) {
    throw DriveMapError(
        DriveMapMessage(entry.text, "\"" + entry.path + "\": " + strerror(resolved->error)));
  }
  return resolved->path;
}

DriveKind KindOfFileSystemHolding(const std::vector<Mount>& mounts, const std::string& path) {
  const Mount* mount = MountHolding(mounts, path);
  return mount != nullptr ? DriveKindOf(mount->type) : DriveKind::kLocal;
}

}  // namespace

std::unique_ptr<LinuxDrives> LinuxDrives::FromDriveMap(std::string_view map, GiveUp give_up) {
  std::vector<DriveMapEntry> entries = ParseDriveMap(map);
  const std::vector<Mount> mounts = ReadMountTable();
  std::vector<MappedDrive> drives;
  for (const DriveMapEntry& entry : entries) {
    MappedDrive drive;
    drive.host.number = entry.drive;
    drive.host.root = ResolvedDirectory(entry, mounts, give_up, drive);
    drive.kind = entry.kind ? *entry.kind : KindOfFileSystemHolding(mounts, drive.host.root);
    drives.push_back(std::move(drive));
  }
  return std::make_unique<MappedDrives>(drives, mounts, give_up);
}

std::unique_ptr<LinuxDrives> LinuxDrives::FromMountTable(GiveUp give_up) {
  const std::vector<Mount> mounts = ReadMountTable();
  std::vector<MappedDrive> drives;
  // A mount that did not answer whether it is a directory is asked
  // nothing more: the deadline is met once a drive. One that could not be
  // asked for want of a process is not searched, and the run says why.
  std::vector<std::string> silent;
  std::vector<std::pair<std::string, int>> unasked;
  const auto is_directory = [&](const std::string& path) {
    const Mount* mount = MountHolding(mounts, path);
    const AskedWithin<bool> asked = AskWithin<bool>(
        kDriveAnswerDeadline, [&path] { return IsDirectoryOrUnknown(path); }, give_up,
        NoAskerFor(mount != nullptr && MayHoldItsCaller(mount->type)));
    if (asked.asked == Asked::kNoAsker) {
      ThrowIfShortOfDescriptors(asked.error);
      unasked.emplace_back(path, asked.error);
    } else if (asked.asked == Asked::kLate) {
      silent.push_back(path);
    }
    return asked.value.value_or(true);
  };
  int letter = kDriveC;
  for (MountedDrive& mounted : MountedDrives(mounts, is_directory)) {
    MappedDrive drive;
    if (std::find(silent.begin(), silent.end(), mounted.path) != silent.end()) {
      drive.answering = Answering::kSilent;
    }
    // One that could not be asked is said to be so, though it also kept
    // silent.
    for (const auto& [path, error] : unasked) {
      if (path == mounted.path) drive.Unasked(error);
    }
    drive.host.number = letter++;
    drive.host.root = std::move(mounted.path);
    drive.kind = mounted.kind;
    drive.host.mount_points = std::move(mounted.shown_by_another);
    drives.push_back(std::move(drive));
  }
  return std::make_unique<MappedDrives>(drives, mounts, give_up);
}

std::unique_ptr<LinuxDrives> LinuxDrives::FromEnvironment(GiveUp give_up) {
  const char* map = getenv(kDriveMapVariable);
  if (map != nullptr) return FromDriveMap(map, give_up);
  return FromMountTable(give_up);
}

}  // namespace nameseek
