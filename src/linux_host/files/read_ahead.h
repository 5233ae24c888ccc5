// Reading ahead of a walk: worker threads open and read the directories
// that the walk will enter next, nearest first in the walk's own order (depth
// first, each directory's subdirectories in directory order), while the
// walk's thread works on what it has. A worker opens a directory from its
// parent, which it holds open by a descriptor of its own, by one name, as
// safely as the walk does (no link followed, no mount crossed); a mount point
// inside the drive is never opened. What is read ahead is bounded whatever
// the tree: a number of listings, their bytes, and a share of the process's
// descriptors.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <vector>

#include "dos_services/directory_listing.h"
#include "linux_host/files/listing_reader.h"

namespace nameseek {

class ReadAhead {
 public:
  struct Limits {
    size_t workers = 0;
    size_t descriptors = 0;  // at most open at once for the read-ahead
    size_t listings = 256;
    size_t bytes = 4 << 20;  // of the listings waiting for the walk
  };

  explicit ReadAhead(const Limits& limits);
  // Stops the workers, waits for them and closes every descriptor.
  ~ReadAhead();
  ReadAhead(const ReadAhead&) = delete;
  ReadAhead& operator=(const ReadAhead&) = delete;

  // A listing that was read ahead, now the walk's.
  struct Taken {
    // False when the directory could not be read (the walk reads it
    // itself then, and calls Follow).
    bool read = false;
    // The directory's descriptor, the walk's to keep and close; -1 for a
    // mount point, which reads as an empty directory.
    int fd = -1;
  };
  // Directory `dir` of drive `drive` is the one the walk reads next: its
  // listing when it was read ahead, moved into `out` (empty on entry),
  // waiting for a worker that is reading it. Nothing when the walk is to
  // read it itself and then call Follow. Everything read ahead that comes
  // before `dir` in the walk's order is dropped: the walk has passed it.
  std::optional<Taken> Take(int drive, std::string_view dir, DirectoryListing& out);

  // The walk read directory `dir` of drive `drive`, laid out as `layout`,
  // itself, after Take: the directories below it that the walk will enter
  // are read ahead, opened from `fd` (which stays the walk's; the read-ahead
  // holds a duplicate of it).
  void Follow(int drive, const std::shared_ptr<const DriveLayout>& layout, std::string_view dir,
              int fd, const DirectoryListing& listing);

  // Drops everything read ahead and closes its descriptors; from now on
  // the read-ahead keeps half as many open. False when it had none open.
  bool GiveBackDescriptors();
  // Drops everything read ahead.
  void Clear();

  // How many descriptors the read-ahead holds open now.
  size_t DescriptorsOpen() const;

 private:
  struct Held;
  struct Node;
  using NodePtr = std::shared_ptr<Node>;
  struct ByKey {
    bool operator()(const Node* a, const Node* b) const;
  };

  void Work();
  // The nearest directory a worker may read now, else nullptr.
  Node* NextToRead();
  // Reads `node` (running) with `reader`; no lock held.
  void ReadNode(Node& node, ListingReader& reader);
  // The nodes of the subdirectories of `parent`'s listing that the walk
  // enters, opened from `held`.
  void Children(const Node& parent, const DirectoryListing& listing,
                const std::shared_ptr<Held>& held, std::vector<NodePtr>& out) const;
  // A duplicate of `fd` for the children's opens, or nullptr when none can
  // be had.
  std::shared_ptr<Held> Hold(int fd);
  void Insert(std::vector<NodePtr>& nodes);
  // Takes `node` out of every index; its descriptor and listing go to
  // `trash` (closed and freed outside the lock).
  void Remove(Node& node, std::vector<NodePtr>& trash);
  void DropBefore(const Node& node, std::vector<NodePtr>& trash);
  void DropAll(std::vector<NodePtr>& trash);
  static void Discard(std::vector<NodePtr>& trash);
  size_t DescriptorsInUse() const;

  Limits limits_;
  mutable std::mutex mutex_;
  std::condition_variable work_;   // a worker may have something to read
  std::condition_variable ready_;  // a node being read is done
  bool stopping_ = false;
  bool walk_waiting_ = false;  // the walk's thread waits for a node being read
  size_t idle_workers_ = 0;
  // True from when the listings in hand reach the budget until the walk has
  // taken half of them: the workers then read on in a burst, rather than
  // each woken for every listing taken.
  bool full_ = false;
  int drive_ = 0;
  std::map<std::vector<uint32_t>, NodePtr> nodes_;
  std::unordered_map<std::string_view, Node*> by_path_;
  std::set<Node*, ByKey> queued_;
  // The node the walk took last without its children, for Follow.
  NodePtr walk_node_;
  size_t in_hand_ = 0;   // listings read or being read, not yet the walk's
  size_t bytes_ = 0;     // of the listings read
  size_t node_fds_ = 0;  // descriptors of listings read or being read
  std::shared_ptr<std::atomic<size_t>> held_fds_;
  std::vector<std::thread> workers_;
};

}  // namespace nameseek
