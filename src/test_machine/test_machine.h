// The scripted test machine: drives with given geometry and answers,
// directory trees with given entries in a given order, a text display a
// test can read, a key queue and a break key, a tick clock the test
// advances, and a record of beeps and of every byte of standard output.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "dos_services/dos_machine.h"
#include "machine/dos_interface.h"

namespace nameseek {

// One scripted drive.
struct TestDrive {
  // The classic free-space answer (each value taken to 16 bits).
  DriveSpace classic;
  // The extended answer; nothing makes the extended call fail for it.
  std::optional<DriveSpace> extended;
  // IOCTL 4409h's DX; nothing makes the call fail (DX unchanged).
  std::optional<uint16_t> device_attributes = uint16_t{0x0040};
};

// Builds the usual drive: `total` and `free` clusters of 512-byte sectors,
// `sectors_per_cluster` each.
TestDrive MakeDrive(uint16_t sectors_per_cluster, uint16_t total_clusters, uint16_t free_clusters,
                    uint16_t bytes_per_sector = 512);

class TestMachine : public DosMachine {
 public:
  explicit TestMachine(ScreenSize size = {25, 80}, CursorPos start_cursor = {1, 1});
  ~TestMachine() override;

  // --- Scripting -----------------------------------------------------------

  void AddDrive(int drive, TestDrive d);
  void SetMscdex(std::optional<MscdexAnswer> answer) { mscdex_ = answer; }
  void SetDosVersion(uint8_t major, uint8_t minor = 0);
  void SetMaxMemoryParagraphs(uint16_t paragraphs) { max_paragraphs_ = paragraphs; }
  void SetCommandTail(std::string tail) { command_tail_ = std::move(tail); }
  void SetVectorNull(uint8_t vector, bool null = true);
  void SetBreakOnServiceCalls(bool on) { break_on_services_ = on; }

  // Adds an entry to a directory of `drive`. `path` is the entry's path
  // below the root, names joined by "\" ("D1\X"); its directory must have
  // been added (the root always exists), else std::invalid_argument is
  // thrown. Entries come back in the order they
  // were added. `date` and `time` are DOS-packed words.
  void AddFile(int drive, std::string_view path, uint8_t attr = kAttrArchive, uint16_t date = 0,
               uint16_t time = 0, uint64_t size = 0);
  void AddDirectory(int drive, std::string_view path, uint8_t attr = kAttrDirectory);
  // Adds an entry named `name` (which may hold "\") at the end of directory
  // `dir` ("" for the root; a name with "\" in `dir` is found by joining).
  void AddEntryIn(int drive, std::string_view dir, std::string_view name,
                  uint8_t attr = kAttrArchive, uint16_t date = 0, uint16_t time = 0,
                  uint64_t size = 0);
  // Removes an entry (and what lies below it), as another program would.
  // Finds started afterwards no longer see it. Throws std::invalid_argument
  // when there is no such entry.
  void RemoveEntry(int drive, std::string_view path);
  // Makes a directory unreadable (its listing fails; "" is the root).
  void SetUnreadable(int drive, std::string_view path);
  // How many times directories were read from the "disk".
  int directory_reads() const { return directory_reads_; }
  // When on, listings come without time, date, size and read-only bit, as
  // on a host: each is fetched when asked for, and counted.
  void SetDetailsOnRequest(bool on);
  int detail_reads() const;

  // The display takes a new geometry, as a resized window does: the cells
  // keep their rows and columns (those beyond it are lost, new ones blank)
  // and the cursor is kept within it. The screen learns of it at its next
  // operation.
  void ResizeDisplay(ScreenSize size);

  // Keys and break.
  void PushKey(std::string key);
  // Called at every Idle (to script a key that comes while the program
  // waits for one).
  void OnIdle(std::function<void()> hook) { on_idle_ = std::move(hook); }
  void PressBreak() { break_latch_ = true; }

  // The clock. After the day's last tick, 1800AFh, the count starts again
  // at 0, as the BIOS count does at midnight. WaitTickChanges(n) advances
  // it by n.
  void SetTicks(uint32_t ticks) { ticks_ = ticks; }
  void AdvanceTicks(uint32_t ticks);

  // The encoding of the machine's texts: UTF-8 unless told otherwise; code
  // page 437 to be DOS.
  void SetEncoding(TextEncoding encoding) { encoding_ = encoding; }

  // Whether a tone started can sound (a terminal is the screen); it can
  // unless told otherwise.
  void SetToneSounds(bool sounds) { tone_sounds_ = sounds; }
  // Called after every write to standard output (to script events that
  // happen while the run goes on).
  void OnStandardOutput(std::function<void()> hook) { on_stdout_ = std::move(hook); }

  // --- Reading the record --------------------------------------------------

  const std::string& standard_output() const { return stdout_; }
  int beeps() const { return beeps_; }
  // How many times the program has idled.
  int idle_calls() const { return idle_calls_; }
  // Everything that happened, in order, one word each: "tone",
  // "wait-ticks", "wait-tone-end", "hide-cursor", "restore-cursor",
  // "end-process", "discard-keys", "clear", "scroll", "stdout".
  const std::vector<std::string>& events() const { return events_; }
  const Cell& CellAt(int row, int col) const;
  // The characters of a row as UTF-8 (wide tails left out, raw bytes as
  // they were), trailing blanks kept.
  std::string RowText(int row) const;
  // The row with trailing blanks removed.
  std::string RowTextTrimmed(int row) const;
  CursorPos display_cursor() const { return display_cursor_; }
  bool cursor_hidden() const { return cursor_hidden_; }
  bool process_ended() const { return process_ended_; }
  // The search text of the walk's hint, once the program has given it.
  const std::optional<std::string>& hinted_search_text() const { return hinted_search_text_; }

  // --- Machine -------------------------------------------------------------

  std::string CommandTail() override { return command_tail_; }
  void HintWalk(const WalkHint& hint) override {
    hinted_search_text_ = std::string(hint.search_text);
  }
  bool BreakOnServiceCalls() const override { return break_on_services_; }
  TextEncoding Encoding() const override { return encoding_; }
  uint32_t TickCount() override { return ticks_; }
  bool StartTone() override;
  void WaitTickChanges(int changes) override;
  void WaitToneEnd() override;
  void Idle() override;
  ScreenSize DisplaySize() const override { return size_; }
  std::optional<DisplayChange> TakeDisplayChange() override;
  CursorPos StartCursor() const override { return start_cursor_; }
  void PutCells(int row, int col, std::span<const Cell> cells) override;
  void ScrollUp(uint8_t attr) override;
  void ClearDisplay(uint8_t attr) override;
  void SetCursor(CursorPos pos) override;
  void HideCursor() override;
  void RestoreCursor() override;
  bool KeyWaiting() override { return !keys_.empty(); }
  std::string TakeKey() override;
  void DiscardKeys() override;
  bool BreakLatched() override { return break_latch_; }
  void ClearBreak() override { break_latch_ = false; }
  void EndProcess() override;

 protected:
  std::optional<DriveSpace> ClassicDriveSpace(int drive) override;
  std::optional<DriveSpace> ExtendedDriveSpace(int drive) override;
  std::optional<uint16_t> DeviceAttributes(int drive) override;
  std::optional<MscdexAnswer> Mscdex() override { return mscdex_; }
  uint16_t DosVersion() override { return dos_version_; }
  uint16_t MaxMemoryParagraphs() override { return max_paragraphs_; }
  DirectorySource& Directories() override;
  void WriteStandardOutput(std::string_view bytes) override;

 private:
  class Tree;

  ScreenSize size_;
  CursorPos start_cursor_;
  CursorPos display_cursor_;
  std::vector<Cell> cells_;
  bool display_changed_ = false;
  bool cursor_hidden_ = false;
  bool process_ended_ = false;
  std::map<int, TestDrive> drives_;
  std::optional<MscdexAnswer> mscdex_;
  uint16_t dos_version_ = 0x0005;  // low byte major, high byte minor, as AX returns
  uint16_t max_paragraphs_ = 0xA000;
  std::string command_tail_;
  std::optional<std::string> hinted_search_text_;
  bool break_on_services_ = false;
  std::unique_ptr<Tree> tree_;
  int directory_reads_ = 0;
  std::deque<std::string> keys_;
  bool break_latch_ = false;
  uint32_t ticks_ = 0;
  std::function<void()> on_stdout_;
  std::function<void()> on_idle_;
  int idle_calls_ = 0;
  TextEncoding encoding_ = TextEncoding::kUtf8;
  std::string stdout_;
  int beeps_ = 0;
  bool tone_sounds_ = true;
  std::vector<std::string> events_;
};

}  // namespace nameseek
