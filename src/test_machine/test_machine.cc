/*
 * Plays the computer for tests: scripted drives, directory entries, keys and clock ticks go in,
 * and what the program does to the screen, speaker, keyboard and standard output is kept in memory
 * for the test to read back. Directory contents live in one tree, which the DOS side reaches
 * through Directories(). Scripting calls that alter entries change that tree and then call
 * DirectoriesChanged. Nothing here waits in real time; waits become entries in events_, the shared
 * log that shows in which order tones, waits, scrolls and output came.
 */
#include "test_machine/test_machine.h"

#include <algorithm>
#include <stdexcept>

#include "code_page/code_page.h"
#include "machine/dta.h"
#include "test_machine/test_tree.h"

namespace nameseek {
namespace {

// The BIOS tick count goes back to 0 at midnight.
constexpr uint32_t kTicksPerDay = 0x1800B0;

// The parameters run date, time, but EntryDetails takes time first; both are 16 bits wide, so a
// swap would compile unnoticed.
std::unique_ptr<TestEntry> MakeEntry(std::string_view name, uint8_t attr, uint16_t date,
                                     uint16_t time, uint64_t size) {
  auto e = std::make_unique<TestEntry>();
  e->name = std::string(name);
  e->attribute = attr;
  e->details = EntryDetails{time, date, size, (attr & kAttrReadOnly) != 0};
  return e;
}

// Where the cell at 1-based `row` and `col` lies in a screen `cols` wide,
// its cells stored row after row.
size_t CellIndex(int row, int col, int cols) {
  // Row 2, column 3 of an 80-column screen is 1 * 80 + 2 = 82.
  return static_cast<size_t>(row - 1) * static_cast<size_t>(cols) + static_cast<size_t>(col - 1);
}

// The directory and the name of a "\"-joined path.
std::pair<std::string_view, std::string_view> SplitLast(std::string_view path) {
  // "D1\D11\Z" splits into "D1\D11" and "Z"; a path without "\" is a name in the root, whose
  // directory is "". Both views point into `path`, so they last only as long as its text.
  const size_t cut = path.rfind('\\');
  if (cut == std::string_view::npos) return {"", path};
  return {path.substr(0, cut), path.substr(cut + 1)};
}

}  // namespace

class TestMachine::Tree : public TestTree {
 public:
  using TestTree::TestTree;
};

TestDrive MakeDrive(uint16_t sectors_per_cluster, uint16_t total_clusters, uint16_t free_clusters,
                    uint16_t bytes_per_sector) {
  TestDrive d;
  // DriveSpace wants free clusters before total clusters, the reverse of the parameter order. Both
  // answers start out equal; a test that needs them to differ changes one afterwards.
  d.classic = DriveSpace{sectors_per_cluster, bytes_per_sector, free_clusters, total_clusters};
  d.extended = d.classic;
  return d;
}

// The tree's callback holds `this`, so directory_reads_ counts correctly only while the machine
// stays at the address where it was built.
TestMachine::TestMachine(ScreenSize size, CursorPos start_cursor)
    : size_(size),
      start_cursor_(start_cursor),
      display_cursor_(start_cursor),
      cells_(static_cast<size_t>(size.rows) * static_cast<size_t>(size.cols)),
      tree_(std::make_unique<Tree>([this] { ++directory_reads_; })) {}

// Defined here because destroying the unique_ptr needs the complete Tree, which only this source
// file has.
TestMachine::~TestMachine() = default;

// --- Scripting -----------------------------------------------------------------

void TestMachine::AddDrive(int drive, TestDrive d) {
  drives_[drive] = d;
  tree_->Root(drive);
}

void TestMachine::SetDosVersion(uint8_t major, uint8_t minor) {
  // Major version in the low byte, minor in the high byte, as DOS returns them in AL and AH: 3.30
  // becomes 1E03h.
  dos_version_ = static_cast<uint16_t>(major | (minor << 8));
}

void TestMachine::SetVectorNull(uint8_t vector, bool null) {
  // Without the qualifier this would call itself forever.
  DosMachine::SetVectorNull(vector, null);
}

void TestMachine::AddFile(int drive, std::string_view path, uint8_t attr, uint16_t date,
                          uint16_t time, uint64_t size) {
  const auto [dir, name] = SplitLast(path);
  AddEntryIn(drive, dir, name, attr, date, time, size);
}

void TestMachine::AddDirectory(int drive, std::string_view path, uint8_t attr) {
  AddFile(drive, path, static_cast<uint8_t>(attr | kAttrDirectory));
}

// Takes the name unsplit, so an entry whose own name contains "\" can be made here but not through
// AddFile.
void TestMachine::AddEntryIn(int drive, std::string_view dir, std::string_view name, uint8_t attr,
                             uint16_t date, uint16_t time, uint64_t size) {
  tree_->Add(drive, dir, MakeEntry(name, attr, date, time, size));
  DirectoriesChanged();
}

void TestMachine::RemoveEntry(int drive, std::string_view path) {
  if (!tree_->Remove(drive, path)) {
    // A mistyped path stops the test here instead of letting it run on an unchanged tree.
    throw std::invalid_argument("test machine: no entry \"" + std::string(path) + "\"");
  }
  DirectoriesChanged();
}

void TestMachine::SetUnreadable(int drive, std::string_view path) {
  TestEntry* e = tree_->Find(drive, path);
  if (!e) throw std::invalid_argument("test machine: no entry \"" + std::string(path) + "\"");
  e->unreadable = true;
  DirectoriesChanged();
}

void TestMachine::SetDetailsOnRequest(bool on) {
  tree_->SetDetailsOnRequest(on);
  DirectoriesChanged();
}

int TestMachine::detail_reads() const { return tree_->detail_reads(); }

void TestMachine::PushKey(std::string key) { keys_.push_back(std::move(key)); }

void TestMachine::AdvanceTicks(uint32_t ticks) {
  // Added in 64 bits so the sum cannot wrap before the remainder is taken: from 1800AFh, two ticks
  // lead to 1.
  ticks_ = static_cast<uint32_t>((uint64_t{ticks_} + ticks) % kTicksPerDay);
}

// --- Reading the record ----------------------------------------------------------

const Cell& TestMachine::CellAt(int row, int col) const {
  if (row < 1 || row > size_.rows || col < 1 || col > size_.cols) {
    throw std::out_of_range("test machine: no cell at that position");
  }
  return cells_[CellIndex(row, col, size_.cols)];
}

std::string TestMachine::RowText(int row) const {
  std::string text;
  for (int col = 1; col <= size_.cols; ++col) AppendUtf8(text, CellAt(row, col).ch);
  return text;
}

std::string TestMachine::RowTextTrimmed(int row) const {
  std::string text = RowText(row);
  // For a row of blanks the search gives npos, and npos + 1 wraps to 0, so the whole text is
  // erased.
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

// --- Machine ---------------------------------------------------------------------

bool TestMachine::StartTone() {
  // Counted and logged even when tone_sounds_ makes the call report failure.
  ++beeps_;
  events_.push_back("tone");
  return tone_sounds_;
}

void TestMachine::WaitTickChanges(int changes) {
  events_.push_back("wait-ticks");
  // The clock jumps instead of waiting. A negative count must not reach the cast, which would turn
  // it into a huge number of ticks.
  if (changes > 0) AdvanceTicks(static_cast<uint32_t>(changes));
}

void TestMachine::WaitToneEnd() { events_.push_back("wait-tone-end"); }

void TestMachine::Idle() {
  ++idle_calls_;
  if (on_idle_) on_idle_();
}

void TestMachine::PutCells(int row, int col, std::span<const Cell> cells) {
  // `col` is known to be at least 1 before col - 1 is cast. In 80 columns, two cells at column 79
  // fit (78 + 2 = 80) and three throw, with nothing written.
  if (row < 1 || row > size_.rows || col < 1 ||
      static_cast<size_t>(col - 1) + cells.size() > static_cast<size_t>(size_.cols)) {
    throw std::out_of_range("test machine: cells do not lie within the row");
  }
  std::copy(cells.begin(), cells.end(),
            cells_.begin() + static_cast<ptrdiff_t>((row - 1) * size_.cols + (col - 1)));
}

void TestMachine::ScrollUp(uint8_t attr) {
  const auto cols = static_cast<ptrdiff_t>(size_.cols);
  // Source and target overlap; copying forward is right because the target starts one row earlier.
  std::copy(cells_.begin() + cols, cells_.end(), cells_.begin());
  std::fill(cells_.end() - cols, cells_.end(), Cell{U' ', attr});
  events_.push_back("scroll");
}

void TestMachine::ClearDisplay(uint8_t attr) {
  std::fill(cells_.begin(), cells_.end(), Cell{U' ', attr});
  events_.push_back("clear");
}

void TestMachine::SetCursor(CursorPos pos) { display_cursor_ = pos; }

void TestMachine::ResizeDisplay(ScreenSize size) {
  // Cells outside the old screen keep the default Cell value.
  std::vector<Cell> cells(static_cast<size_t>(size.rows) * static_cast<size_t>(size.cols));
  for (int row = 1; row <= std::min(size.rows, size_.rows); ++row) {
    for (int col = 1; col <= std::min(size.cols, size_.cols); ++col) {
      // CellAt reads with the old width and the index is built with the new one, so cells_ and
      // size_ may be replaced only after the loop.
      cells[CellIndex(row, col, size.cols)] = CellAt(row, col);
    }
  }
  cells_ = std::move(cells);
  size_ = size;
  display_cursor_ = {std::min(display_cursor_.row, size.rows),
                     std::min(display_cursor_.col, size.cols)};
  display_changed_ = true;
}

// Reports a change once. Several resizes before a call merge into one report with the latest size
// and cursor.
std::optional<DisplayChange> TestMachine::TakeDisplayChange() {
  if (!display_changed_) return std::nullopt;
  display_changed_ = false;
  return DisplayChange{size_, display_cursor_};
}

void TestMachine::HideCursor() {
  cursor_hidden_ = true;
  events_.push_back("hide-cursor");
}

void TestMachine::RestoreCursor() {
  cursor_hidden_ = false;
  events_.push_back("restore-cursor");
}

std::string TestMachine::TakeKey() {
  // The empty string means that no key is waiting.
  if (keys_.empty()) return "";
  std::string key = std::move(keys_.front());
  keys_.pop_front();
  return key;
}

void TestMachine::DiscardKeys() {
  keys_.clear();
  events_.push_back("discard-keys");
}

void TestMachine::EndProcess() {
  process_ended_ = true;
  events_.push_back("end-process");
}

// --- DOS hooks ---------------------------------------------------------------------

std::optional<DriveSpace> TestMachine::ClassicDriveSpace(int drive) {
  auto it = drives_.find(drive);
  if (it == drives_.end()) return std::nullopt;
  DriveSpace s = it->second.classic;
  // Clamps the copy, not the scripted drive, to what a 16-bit register can hold: 70000 clusters
  // are reported as 65535, while ExtendedDriveSpace still gives 70000.
  for (uint32_t* v :
       {&s.sectors_per_cluster, &s.bytes_per_sector, &s.free_clusters, &s.total_clusters}) {
    *v = std::min<uint32_t>(*v, 0xFFFF);
  }
  return s;
}

std::optional<DriveSpace> TestMachine::ExtendedDriveSpace(int drive) {
  auto it = drives_.find(drive);
  if (it == drives_.end()) return std::nullopt;
  return it->second.extended;
}

std::optional<uint16_t> TestMachine::DeviceAttributes(int drive) {
  auto it = drives_.find(drive);
  if (it == drives_.end()) return std::nullopt;
  return it->second.device_attributes;
}

DirectorySource& TestMachine::Directories() { return *tree_; }

void TestMachine::WriteStandardOutput(std::string_view bytes) {
  stdout_ += bytes;
  events_.push_back("stdout");
  // Called last, so the callback already finds these bytes in stdout_ and can inspect the
  // program's state in the middle of a walk.
  if (on_stdout_) on_stdout_();
}

}  // namespace nameseek
