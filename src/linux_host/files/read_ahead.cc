/*
 * Runs worker threads that open and list directories before the walk asks for them. Each directory
 * is a node, indexed by position and by path, and queued until a worker picks it up; a worker that
 * has read one adds nodes for its subdirectories. The walk calls Take before reading a directory,
 * and Follow after reading it itself, which seeds the subdirectories. One mutex guards the indexes
 * and counters, and is released while directories are opened and read.
 */
#include "linux_host/files/read_ahead.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>

#include "linux_host/files/open_beneath.h"
#include "linux_host/io/thread_without_signals.h"

namespace nameseek {
namespace {

constexpr int kListFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;

// The memory a listing takes, near enough for the budget.
size_t BytesOf(const DirectoryListing& listing) {
  constexpr size_t kPerEntry = 48;
  return listing.AllNames().size() + listing.size() * kPerEntry;
}

}  // namespace

// A directory held open for the opens of its subdirectories; closed when
// the last of them has been opened or dropped.
struct ReadAhead::Held {
  Held(int fd, std::shared_ptr<std::atomic<size_t>> count) : fd(fd), count(std::move(count)) {
    ++*this->count;
  }
  ~Held() {
    // Closed before it is uncounted, so the budget sees no room too early. The count is atomic
    // because this can run with the mutex released.
    close(fd);
    --*count;
  }
  Held(const Held&) = delete;
  Held& operator=(const Held&) = delete;

  const int fd;
  const std::shared_ptr<std::atomic<size_t>> count;
};

struct ReadAhead::Node {
  enum class State { kQueued, kReading, kRead, kUnread };

  // The position in the walk's order: the entry index of each directory on
  // the way from the directory the read-ahead started at.
  std::vector<uint32_t> key;
  // by_path_ keys are views into this string, so it must not change while the node is indexed.
  std::string path;    // below the drive's root
  size_t name_at = 0;  // where the directory's own name begins in `path`
  std::shared_ptr<const DriveLayout> layout;
  std::shared_ptr<Held> parent;  // until the directory is opened
  State state = State::kQueued;
  bool dropped = false;   // no longer wanted; the worker reading it discards it
  bool expanded = false;  // its subdirectories have nodes
  bool readable = false;
  int fd = -1;
  size_t bytes = 0;
  DirectoryListing listing;
};

// Vectors compare element by element, a prefix before what extends it: {2} < {2, 0} < {3}. That is
// depth-first order, a directory ahead of its subdirectories.
bool ReadAhead::ByKey::operator()(const Node* a, const Node* b) const { return a->key < b->key; }

ReadAhead::ReadAhead(const Limits& limits)
    : limits_(limits), held_fds_(std::make_shared<std::atomic<size_t>>(0)) {
  workers_.reserve(limits_.workers);
  for (size_t i = 0; i < limits_.workers; ++i) {
    workers_.push_back(ThreadWithoutSignals([this] { Work(); }));
  }
}

// Joining comes before DropAll so that no node is still being read and Discard can close every
// descriptor left. A worker in the middle of a read finishes it before it sees stopping_.
ReadAhead::~ReadAhead() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  work_.notify_all();
  for (std::thread& worker : workers_) worker.join();
  std::vector<NodePtr> trash;
  DropAll(trash);
  Discard(trash);
}

size_t ReadAhead::DescriptorsInUse() const { return node_fds_ + held_fds_->load(); }

size_t ReadAhead::DescriptorsOpen() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return DescriptorsInUse();
}

// Called with the mutex held, as the workers' wait condition. It also sets full_, which then stays
// set until Take or DropAll clears it, even when a listing is taken in between.
ReadAhead::Node* ReadAhead::NextToRead() {
  if (in_hand_ >= limits_.listings || bytes_ >= limits_.bytes) full_ = true;
  if (full_ || queued_.empty()) return nullptr;
  // Room for the directory's own descriptor and the duplicate its
  // subdirectories are opened from.
  if (DescriptorsInUse() + 2 > limits_.descriptors) return nullptr;
  return *queued_.begin();
}

void ReadAhead::Work() {
  BeneathOpener opener;
  ListingReader reader;
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    Node* next = nullptr;
    ++idle_workers_;
    work_.wait(lock, [&] { return stopping_ || (next = NextToRead()) != nullptr; });
    --idle_workers_;
    if (stopping_) return;
    // A reference of the worker's own, as Remove may take the node out of the indexes during the
    // read.
    NodePtr node = nodes_.at(next->key);
    queued_.erase(next);
    node->state = Node::State::kReading;
    ++in_hand_;
    ++node_fds_;
    lock.unlock();

    const int fd = opener.Open(node->parent->fd, std::string_view(node->path).substr(node->name_at),
                               kListFlags);
    // Saved now because the close in the next step may overwrite errno.
    const int open_error = errno;
    node->parent.reset();  // closes the parent's duplicate after its last subdirectory
    DirectoryListing listing;
    bool readable = false;
    if (fd >= 0) {
      readable = reader.Read(fd, *node->layout, node->path, listing);
    } else {
      // A mount point: that file system is a drive of its own, or none.
      readable = open_error == EXDEV;
    }
    std::vector<NodePtr> children;
    if (readable && fd >= 0) {
      // Without a duplicate no children are made and `expanded` stays false, which leaves the
      // subdirectories to Follow.
      if (std::shared_ptr<Held> held = Hold(fd)) Children(*node, listing, held, children);
    }
    int keep_fd = readable ? fd : -1;
    if (!readable && fd >= 0) close(fd);

    lock.lock();
    // Remove leaves the counts of a node being read alone, so they are settled here, and the
    // children are never queued.
    if (node->dropped) {
      --in_hand_;
      --node_fds_;
      lock.unlock();
      if (keep_fd >= 0) close(keep_fd);
      children.clear();
      listing.Clear();
      lock.lock();
      if (walk_waiting_) ready_.notify_one();
      continue;
    }
    if (keep_fd < 0) --node_fds_;
    if (readable) {
      node->state = Node::State::kRead;
      node->readable = true;
      node->fd = keep_fd;
      node->bytes = BytesOf(listing);
      bytes_ += node->bytes;
      std::swap(node->listing, listing);
    } else {
      // The node stays indexed: Take still finds it, returns nothing and keeps its position for
      // Follow.
      node->state = Node::State::kUnread;
      --in_hand_;
    }
    if (!children.empty()) {
      node->expanded = true;
      Insert(children);
    }
    if (walk_waiting_) ready_.notify_one();
    if (!children.empty() && idle_workers_ > 0) {
      if (children.size() == 1) {
        work_.notify_one();
      } else {
        work_.notify_all();
      }
    }
  }
}

std::shared_ptr<ReadAhead::Held> ReadAhead::Hold(int fd) {
  // Close-on-exec is set in the same call, so no program started meanwhile by another thread
  // inherits the copy.
  const int copy = fcntl(fd, F_DUPFD_CLOEXEC, 0);
  if (copy < 0) return nullptr;
  return std::make_shared<Held>(copy, held_fds_);
}

// Touches no shared index, so it needs no mutex. A key is the parent's plus the entry index: entry
// 5 under {2} gets {2, 5}. For "share" in "usr" the path is "usr/share" and name_at is 4.
void ReadAhead::Children(const Node& parent, const DirectoryListing& listing,
                         const std::shared_ptr<Held>& held, std::vector<NodePtr>& out) const {
  for (size_t i = 0; i < listing.size(); ++i) {
    if (!WalkEnters(listing.Attribute(i))) continue;
    auto child = std::make_shared<Node>();
    child->key.reserve(parent.key.size() + 1);
    child->key = parent.key;
    child->key.push_back(static_cast<uint32_t>(i));
    const std::string_view name = listing.HostName(i);
    child->path.reserve(parent.path.size() + 1 + name.size());
    child->path = parent.path;
    if (!child->path.empty()) child->path.push_back('/');
    child->name_at = child->path.size();
    child->path.append(name);
    child->layout = parent.layout;
    child->parent = held;
    out.push_back(std::move(child));
  }
}

void ReadAhead::Insert(std::vector<NodePtr>& nodes) {
  for (NodePtr& node : nodes) {
    // Fetched before the move into the map, which may leave `node` empty.
    Node* raw = node.get();
    if (!nodes_.emplace(raw->key, std::move(node)).second) continue;
    by_path_.emplace(raw->path, raw);
    queued_.insert(raw);
  }
}

void ReadAhead::Remove(Node& node, std::vector<NodePtr>& trash) {
  auto found = nodes_.find(node.key);
  if (found == nodes_.end()) return;
  // Owned here because the map may hold the last reference, while the erasures below still read
  // the node's path and key.
  NodePtr owned = std::move(found->second);
  nodes_.erase(found);
  by_path_.erase(owned->path);
  switch (owned->state) {
    case Node::State::kQueued:
      queued_.erase(owned.get());
      break;
    case Node::State::kReading:
      owned->dropped = true;  // its worker lets it go
      break;
    case Node::State::kRead:
      --in_hand_;
      bytes_ -= owned->bytes;
      if (owned->fd >= 0) --node_fds_;
      break;
    case Node::State::kUnread:
      break;
  }
  trash.push_back(std::move(owned));
}

// Taking {2, 1} drops {0}, {2} and {2, 0}, while {2, 1, 0} and {3} stay.
void ReadAhead::DropBefore(const Node& node, std::vector<NodePtr>& trash) {
  while (!nodes_.empty() && nodes_.begin()->first < node.key) {
    Remove(*nodes_.begin()->second, trash);
  }
}

void ReadAhead::DropAll(std::vector<NodePtr>& trash) {
  while (!nodes_.empty()) Remove(*nodes_.begin()->second, trash);
  // Take returns before its refill test when it finds nothing, so full_ left set here would keep
  // the workers idle.
  full_ = false;
  if (walk_node_) trash.push_back(std::move(walk_node_));
  walk_node_.reset();
}

void ReadAhead::Discard(std::vector<NodePtr>& trash) {
  for (NodePtr& node : trash) {
    // A node being read keeps its descriptor until its worker lets it go.
    if (!node->dropped && node->state == Node::State::kRead && node->fd >= 0) {
      close(node->fd);
      node->fd = -1;
    }
  }
  trash.clear();
}

std::optional<ReadAhead::Taken> ReadAhead::Take(int drive, std::string_view dir,
                                                DirectoryListing& out) {
  std::vector<NodePtr> trash;
  std::unique_lock<std::mutex> lock(mutex_);
  walk_node_.reset();
  auto found = drive == drive_ ? by_path_.find(dir) : by_path_.end();
  if (found == by_path_.end()) {
    // Not where the read-ahead expected the walk: it starts again there.
    DropAll(trash);
    drive_ = drive;
    lock.unlock();
    Discard(trash);
    return std::nullopt;
  }
  Node& node = *found->second;
  DropBefore(node, trash);
  NodePtr owned = nodes_.at(node.key);
  if (owned->state == Node::State::kReading) {
    walk_waiting_ = true;
    ready_.wait(lock, [&] { return owned->state != Node::State::kReading; });
    walk_waiting_ = false;
  }
  std::optional<Taken> taken;
  if (owned->state == Node::State::kRead) {
    taken = Taken{true, owned->fd};
    --in_hand_;
    bytes_ -= owned->bytes;
    if (owned->fd >= 0) --node_fds_;
    owned->fd = -1;
    owned->state = Node::State::kUnread;  // nothing of it is the read-ahead's any more
    std::swap(out, owned->listing);
  }
  Remove(*owned, trash);
  // Kept for its key, so that Follow's children sort into their place among the nodes still
  // waiting; a new node would start from an empty key.
  if (!owned->expanded) walk_node_ = owned;
  // With the default limits, reading that stopped at 256 listings resumes at 128 or fewer,
  // provided the bytes are down to half as well.
  const bool refill = full_ && in_hand_ <= limits_.listings / 2 && bytes_ <= limits_.bytes / 2;
  if (refill) full_ = false;
  if (refill && idle_workers_ > 0) work_.notify_all();
  lock.unlock();
  Discard(trash);
  return taken;
}

void ReadAhead::Follow(int drive, const std::shared_ptr<const DriveLayout>& layout,
                       std::string_view dir, int fd, const DirectoryListing& listing) {
  if (limits_.workers == 0) return;
  NodePtr node;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    node = std::move(walk_node_);
    walk_node_.reset();
    if (node == nullptr) {
      if (!nodes_.empty() || drive != drive_) return;  // not after Take
      // The start of a new read-ahead.
      node = std::make_shared<Node>();
      node->path.assign(dir);
    }
    if (node->path != dir || DescriptorsInUse() + 2 > limits_.descriptors) return;
  }
  node->layout = layout;
  std::vector<NodePtr> children;
  bool wanted = false;
  // Checked first, so a directory with nothing to enter costs no duplicate.
  for (size_t i = 0; i < listing.size() && !wanted; ++i) wanted = WalkEnters(listing.Attribute(i));
  if (!wanted) return;
  std::shared_ptr<Held> held = Hold(fd);
  if (held == nullptr) return;
  Children(*node, listing, held, children);
  // Leaves the children as sole owners, so the duplicate closes with the last of them.
  held.reset();
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (drive != drive_) return;
    Insert(children);
    if (idle_workers_ == 0) return;
  }
  work_.notify_all();
}

// A directory being read at this moment closes its descriptor only when its worker finishes, so
// some may still be open on return.
bool ReadAhead::GiveBackDescriptors() {
  std::vector<NodePtr> trash;
  bool had;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    had = DescriptorsInUse() > 0;
    DropAll(trash);
    // Each call halves again, as from 5 to 2 to 1; below 2 no directory is opened, since each
    // needs room for two.
    limits_.descriptors /= 2;
  }
  Discard(trash);
  return had;
}

void ReadAhead::Clear() {
  std::vector<NodePtr> trash;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    DropAll(trash);
    // Back to the starting value, so a Follow for another drive number is ignored until Take sets
    // the drive again.
    drive_ = 0;
  }
  Discard(trash);
}

}  // namespace nameseek
