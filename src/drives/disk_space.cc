/*
 * Asks DOS twice for a drive's size and prefers the second answer. Query and FreeBytes make the
 * classic call through the console's shared REG block, then AskExtended asks again with registers
 * of its own, so the next classic call still inherits what the last one left. The classic product
 * stands whenever the extended call fails, reports zero sizes or overflows.
 */
#include "drives/disk_space.h"

#include <array>
#include <cstring>
#include <string>

#include "console/keyboard.h"
#include "machine/dos_interface.h"
#include "machine/drive_number.h"
#include "machine/little_endian.h"
#include "machine/program_end.h"
#include "machine/regs.h"

namespace nameseek {
namespace {

constexpr uint16_t kGetDiskFreeSpace = dos::CallAx(dos::kGetFreeSpace);
constexpr uint16_t kExtendedFreeSpace = dos::CallAx(dos::kFat32, dos::kFat32ExtendedFreeSpace);
constexpr uint16_t kExtendedRecordBytes = dos::extended_space::kBytes;
// "C:\" and its NUL.
constexpr size_t kDriveStringBytes = 4;

// a x b x c, multiplied left to right; false when it passes the int64 range.
bool ProductOf(int64_t a, int64_t b, int64_t c, int64_t& product) {
  // The first product is checked by itself, so an overflow in a x b gives false even when c is 0.
  int64_t ab = 0;
  return !__builtin_mul_overflow(a, b, &ab) && !__builtin_mul_overflow(ab, c, &product);
}

}  // namespace

int64_t ClusterCount(uint16_t slot) {
  int64_t count = AsSigned(slot);
  if (count < 0) count += 65536;
  return count;
}

DiskSpace::DiskSpace(Console& console)
    : console_(console),
      drive_string_(console.machine.Allocate(kDriveStringBytes)),
      buffer_(console.machine.Allocate(kExtendedRecordBytes)) {}

DiskSpaceAnswer DiskSpace::Query(int drive) {
  Regs& regs = console_.regs;
  regs.ax = kGetDiskFreeSpace;
  regs.dx = static_cast<uint16_t>(drive);
  console_.Intr(dos::kServiceVector);

  DiskSpaceAnswer answer;
  // A missing drive still gets a product of whatever the slots hold: CX 2, AX -1 and DX 17 make
  // -34. Callers have to look at drive_exists before they use the total.
  answer.drive_exists = AsSigned(regs.ax) != -1;
  // Both classic factors are 16-bit slots: the product cannot leave int64.
  answer.total_bytes =
      int64_t{AsSigned(regs.cx)} * int64_t{AsSigned(regs.ax)} * ClusterCount(regs.dx);
  ExtendedAnswer extended;
  if (answer.drive_exists && AskExtended(drive, extended))
    answer.total_bytes = extended.total_bytes;
  return answer;
}

int64_t DiskSpace::FreeBytes(int drive) {
  Regs& regs = console_.regs;
  regs.ax = kGetDiskFreeSpace;
  // Cleared here, unlike in Query, so that a failed call leaves no counts of an earlier drive
  // behind.
  regs.bx = 0;
  regs.cx = 0;
  regs.dx = static_cast<uint16_t>(drive);
  console_.Intr(dos::kServiceVector);
  if (AsSigned(regs.ax) == -1) AccessErrorExit(drive);

  // With 64 sectors, 512 bytes and BX 8000h, the count is corrected to 32768 and the result is
  // 1,073,741,824.
  int64_t free_bytes =
      int64_t{AsSigned(regs.ax)} * int64_t{AsSigned(regs.cx)} * ClusterCount(regs.bx);
  ExtendedAnswer extended;
  if (AskExtended(drive, extended)) free_bytes = extended.free_bytes;
  return free_bytes;
}

bool DiskSpace::AskExtended(int drive, ExtendedAnswer& answer) {
  // Only a drive letter can be named in the drive string.
  if (!IsDriveNumber(drive)) return false;
  Machine& machine = console_.machine;
  const std::string root = DriveRootOf(drive);
  std::array<uint8_t, kDriveStringBytes> drive_string{};  // the root, then its zero
  std::memcpy(drive_string.data(), root.data(), root.size());
  machine.WriteMemory(drive_string_, drive_string);
  // A cleared record: the structure version asked for is 0, and a call that
  // fills nothing is not taken for an answer.
  std::array<uint8_t, kExtendedRecordBytes> record{};
  machine.WriteMemory(buffer_, record);

  Regs regs;
  regs.ax = kExtendedFreeSpace;
  regs.ds = drive_string_.segment;
  regs.dx = drive_string_.offset;
  regs.es = buffer_.segment;
  regs.di = buffer_.offset;
  regs.cx = kExtendedRecordBytes;
  machine.Intr(dos::kServiceVector, regs);
  if (regs.flags & kCarryFlag) return false;

  machine.ReadMemory(buffer_, record);
  const int64_t sectors_per_cluster = Get32(record, dos::extended_space::kSectorsPerCluster);
  const int64_t bytes_per_sector = Get32(record, dos::extended_space::kBytesPerSector);
  // The record was cleared, so a zero here means no usable answer. Zero cluster counts do pass: a
  // full drive has 0 bytes free.
  if (sectors_per_cluster == 0 || bytes_per_sector == 0) return false;
  // The total may already be written when the free count overflows, so `answer` counts only when
  // this returns true.
  return ProductOf(sectors_per_cluster, bytes_per_sector,
                   Get32(record, dos::extended_space::kTotalClusters), answer.total_bytes) &&
         ProductOf(sectors_per_cluster, bytes_per_sector,
                   Get32(record, dos::extended_space::kAvailableClusters), answer.free_bytes);
}

// The message goes to the output stream, while the two screen line ends only move the cursor, from
// row 4 to row 6 for example.
void DiskSpace::AccessErrorExit(int drive) {
  console_.screen.EndLine();
  console_.out.Write("Error accessing drive ");
  console_.out.Write(std::string(1, DriveLetterOf(drive)));
  console_.out.EndLine();
  Beep(console_.machine);
  console_.screen.EndLine();
  EndProgram();
}

}  // namespace nameseek
