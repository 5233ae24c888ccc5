#include "dos_services/dos_machine.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <new>
#include <stdexcept>

#include "dos_services/find_services.h"
#include "machine/dos_interface.h"
#include "machine/drive_number.h"
#include "machine/dta.h"
#include "machine/little_endian.h"
#include "machine/program_end.h"

namespace nameseek {
namespace {

// The first paragraphs are the system's: no block starts at address 0.
constexpr uint32_t kFirstBlock = 0x1000;
// Blocks are handed out within the first MiB.
constexpr uint32_t kAllocationLimit = 0x100000;
// The farthest a segment and offset reach, and a 64 KiB span beyond.
constexpr uint32_t kAddressLimit = 0x10FFF0 + 0x10000;
constexpr uint32_t kParagraph = 16;

uint16_t Clamp16(uint32_t v) { return static_cast<uint16_t>(std::min<uint32_t>(v, 0xFFFF)); }
uint32_t Clamp32(uint64_t v) { return static_cast<uint32_t>(std::min<uint64_t>(v, 0xFFFFFFFF)); }

void SetCarry(Regs& regs, bool carry) {
  regs.flags =
      static_cast<uint16_t>(carry ? (regs.flags | kCarryFlag) : (regs.flags & ~kCarryFlag));
}

void Fail(Regs& regs, uint16_t error) {
  SetCarry(regs, true);
  regs.ax = error;
}

// Where the first 0 byte of `bytes` stands, or `size` when none does.
// Texts read are mostly short names: a word at a time finds their end
// sooner than a library call would.
size_t FirstZeroByte(const uint8_t* bytes, size_t size) {
  constexpr uint64_t kEveryByte = 0x0101010101010101;
  size_t at = 0;
  if constexpr (std::endian::native == std::endian::little) {
    for (; at + 8 <= size; at += 8) {
      uint64_t word;
      std::memcpy(&word, bytes + at, sizeof word);
      // A flag can be wrong only above a true one: the lowest marks the
      // first 0.
      const uint64_t zero = (word - kEveryByte) & ~word & (kEveryByte * 0x80);
      if (zero != 0) return at + static_cast<size_t>(std::countr_zero(zero)) / 8;
    }
  }
  const void* stop = std::memchr(bytes + at, 0, size - at);
  return stop ? static_cast<size_t>(static_cast<const uint8_t*>(stop) - bytes) : size;
}

}  // namespace

DosMachine::DosMachine() : next_free_(kFirstBlock) {
  memory_.reserve(kAddressLimit);
  // DOS gives every program a DTA before it sets one of its own.
  dta_ = DosMachine::Allocate(dta::kBytes);
}

DosMachine::~DosMachine() = default;

// --- Memory ----------------------------------------------------------------

size_t DosMachine::ParagraphsFor(size_t bytes) {
  return std::max<size_t>(1, bytes / kParagraph + (bytes % kParagraph != 0));
}

bool DosMachine::CanAllocate(size_t bytes) const {
  return ParagraphsFor(bytes) <= (kAllocationLimit - next_free_) / kParagraph;
}

FarPtr DosMachine::Allocate(size_t bytes) {
  if (!CanAllocate(bytes)) throw std::bad_alloc();
  const size_t paragraphs = ParagraphsFor(bytes);
  const uint32_t start = next_free_;
  // Memory grows when it is written: what lies beyond reads as zeros.
  next_free_ += static_cast<uint32_t>(paragraphs * kParagraph);
  return FarPtr{static_cast<uint16_t>(start / kParagraph), 0};
}

std::span<uint8_t> DosMachine::Bytes(uint32_t linear, size_t n) {
  if (n > kAddressLimit || linear > kAddressLimit - n) {
    throw std::out_of_range("memory access beyond the machine's address space");
  }
  if (memory_.size() < linear + n) memory_.resize(linear + n, 0);
  return std::span<uint8_t>(memory_).subspan(linear, n);
}

void DosMachine::ReadMemory(FarPtr at, std::span<uint8_t> out) {
  const uint32_t linear = at.Linear();
  if (finds_) finds_->BeforeMemoryAccess(linear, linear + static_cast<uint32_t>(out.size()));
  // Mostly a field of a DTA: a byte, or a piece of a name.
  if (linear + out.size() <= memory_.size()) {
    if (out.size() == 1) {
      out[0] = memory_[linear];
    } else if (!out.empty()) {
      std::memcpy(out.data(), memory_.data() + linear, out.size());
    }
    return;
  }
  const size_t present =
      linear < memory_.size() ? std::min(out.size(), memory_.size() - linear) : 0;
  if (present != 0) std::memcpy(out.data(), memory_.data() + linear, present);
  if (present != out.size()) std::memset(out.data() + present, 0, out.size() - present);
}

void DosMachine::WriteMemory(FarPtr at, std::span<const uint8_t> bytes) {
  const uint32_t linear = at.Linear();
  // Details still to come would land over what the program writes.
  if (finds_) finds_->BeforeMemoryAccess(linear, linear + static_cast<uint32_t>(bytes.size()));
  std::span<uint8_t> target = Bytes(linear, bytes.size());
  if (!bytes.empty()) std::memcpy(target.data(), bytes.data(), bytes.size());
  if (finds_) finds_->AfterMemoryWrite(linear, linear + static_cast<uint32_t>(bytes.size()));
}

std::string_view DosMachine::ReadText(FarPtr at, size_t limit) {
  const uint32_t linear = at.Linear();
  limit = std::min<size_t>(limit, kAddressLimit - std::min(linear, kAddressLimit));
  if (finds_) {
    // Mostly the name of the entry just found: its DTA lies in memory.
    if (const auto known = finds_->KnownNameText(linear, limit)) {
      return std::string_view(reinterpret_cast<const char*>(memory_.data() + linear), *known);
    }
    finds_->BeforeMemoryAccess(linear, linear + static_cast<uint32_t>(limit));
  }
  // What lies beyond the memory written so far reads as zeros: the text ends there.
  if (linear >= memory_.size()) return {};
  const size_t available = std::min(limit, memory_.size() - linear);
  return std::string_view(reinterpret_cast<const char*>(memory_.data() + linear),
                          FirstZeroByte(memory_.data() + linear, available));
}

std::string_view DosMachine::ReadUntil(FarPtr at, char end) {
  const uint32_t start = at.Linear();
  if (start >= memory_.size()) return {};
  const auto* first = reinterpret_cast<const char*>(memory_.data() + start);
  const size_t available = memory_.size() - start;
  const void* stop = std::memchr(first, end, available);
  return std::string_view(
      first, stop ? static_cast<size_t>(static_cast<const char*>(stop) - first) : available);
}

// --- Interrupts --------------------------------------------------------------

void DosMachine::Intr(uint8_t vector, Regs& regs) {
  if (null_vectors_[vector]) return;
  switch (vector) {
    case dos::kServiceVector:
      CheckBreakAtServiceCall();
      DosService(regs);
      break;
    case dos::kMultiplexVector:
      Multiplex(regs);
      break;
    default:
      break;  // no handler of this layer: the slots stay as they are
  }
}

// Inlined into Intr: the calls of a scan are told apart by plain tests,
// which the processor predicts better than the jump of a switch.
inline void DosMachine::DosService(Regs& regs) {
  SetCarry(regs, false);
  const uint8_t function = HighByte(regs.ax);
  if (function == dos::kFindNext) return FindNext(regs);
  if (function == dos::kSetDta) {
    dta_ = FarPtr{regs.ds, regs.dx};
    return;
  }
  if (function == dos::kGetDta) {
    regs.es = dta_.segment;
    regs.bx = dta_.offset;
    return;
  }
  OtherDosService(regs);
}

void DosMachine::OtherDosService(Regs& regs) {
  const uint8_t function = HighByte(regs.ax);
  switch (function) {
    case dos::kDisplayOutput: {
      const char byte = static_cast<char>(LowByte(regs.dx));
      WriteStandardOutput(std::string_view(&byte, 1));
      SetLowByte(regs.ax, LowByte(regs.dx));
      return;
    }
    case dos::kPrintString:
      return PrintString(regs);
    case dos::kGetVersion:
      regs.ax = DosVersion();
      return;
    case dos::kGetFreeSpace:
      return FreeSpace(regs);
    case dos::kIoctl:
      if (LowByte(regs.ax) == dos::kIoctlIsRemote) return Ioctl(regs);
      break;
    case dos::kResizeMemoryBlock:
      return ResizeMemory(regs);
    case dos::kFindFirst:
      return FindFirst(regs);
    case dos::kFat32:
      if (LowByte(regs.ax) == dos::kFat32ExtendedFreeSpace) return ExtendedFreeSpace(regs);
      break;
    default:
      break;
  }
  Fail(regs, dos_error::kInvalidFunction);
}

void DosMachine::PrintString(Regs& regs) {
  WriteStandardOutput(ReadUntil(FarPtr{regs.ds, regs.dx}, '$'));
  SetLowByte(regs.ax, '$');
}

int DosMachine::DriveOrCurrent(uint8_t drive) { return drive == 0 ? CurrentDrive() : drive; }

void DosMachine::FreeSpace(Regs& regs) {
  const auto space = ClassicDriveSpace(DriveOrCurrent(LowByte(regs.dx)));
  if (!space) {
    regs.ax = 0xFFFF;  // BX, CX and DX stay as passed
    return;
  }
  regs.ax = Clamp16(space->sectors_per_cluster);
  regs.bx = Clamp16(space->free_clusters);
  regs.cx = Clamp16(space->bytes_per_sector);
  regs.dx = Clamp16(space->total_clusters);
}

void DosMachine::Ioctl(Regs& regs) {
  const auto attributes = DeviceAttributes(DriveOrCurrent(LowByte(regs.bx)));
  if (!attributes) return Fail(regs, dos_error::kInvalidDrive);  // DX stays
  regs.dx = *attributes;
}

void DosMachine::ResizeMemory(Regs& regs) {
  const uint16_t largest = MaxMemoryParagraphs();
  if (regs.bx > largest) {
    Fail(regs, dos_error::kInsufficientMemory);
    regs.bx = largest;
  }
}

void DosMachine::FindFirst(Regs& regs) {
  // The find services take the pattern in before they write the DTA.
  const std::string_view pattern = ReadUntil(FarPtr{regs.ds, regs.dx}, '\0');
  const uint16_t error =
      Finds().FindFirst(dta_.Linear(), pattern, LowByte(regs.cx), CurrentDrive());
  if (error) Fail(regs, error);
}

inline void DosMachine::FindNext(Regs& regs) {
  const uint16_t error = Finds().FindNext(dta_.Linear());
  if (error) Fail(regs, error);
}

void DosMachine::ExtendedFreeSpace(Regs& regs) {
  const std::string root(ReadUntil(FarPtr{regs.ds, regs.dx}, '\0'));
  int drive = CurrentDrive();
  if (root.size() >= 2 && root[1] == ':') drive = DriveNumberOfLetter(root[0]);
  const auto space = drive == 0 ? std::nullopt : ExtendedDriveSpace(drive);
  namespace record = dos::extended_space;
  if (regs.cx < record::kBytes || !space) return Fail(regs, dos_error::kInvalidDrive);

  std::array<uint8_t, record::kBytes> answer{};
  Put16(answer, record::kRecordSize, record::kBytes);
  Put16(answer, record::kVersion, 0);
  Put32(answer, record::kSectorsPerCluster, space->sectors_per_cluster);
  Put32(answer, record::kBytesPerSector, space->bytes_per_sector);
  Put32(answer, record::kAvailableClusters, space->free_clusters);
  Put32(answer, record::kTotalClusters, space->total_clusters);
  Put32(answer, record::kAvailableSectors,
        Clamp32(uint64_t{space->free_clusters} * space->sectors_per_cluster));
  Put32(answer, record::kTotalSectors,
        Clamp32(uint64_t{space->total_clusters} * space->sectors_per_cluster));
  Put32(answer, record::kAvailableUnits, space->free_clusters);
  Put32(answer, record::kTotalUnits, space->total_clusters);
  DosMachine::WriteMemory(FarPtr{regs.es, regs.di}, answer);
}

void DosMachine::Multiplex(Regs& regs) {
  if (regs.ax != dos::kMscdexInstallationCheck) return;
  const auto answer = Mscdex();
  if (!answer) return;
  SetLowByte(regs.ax, answer->al);
  regs.bx = answer->bx;
  regs.cx = answer->cx;
}

// --- Finds and output --------------------------------------------------------

FindServices& DosMachine::MakeFinds() {
  // The DTA bytes the find services are given stay valid: memory never
  // moves.
  finds_ = std::make_unique<FindServices>(
      Directories(), [this](uint32_t linear) { return Bytes(linear, dta::kBytes); });
  return *finds_;
}

void DosMachine::ActOnLatchedBreak() {
  if (!BreakOnServiceCalls() || !BreakLatched()) return;
  ClearBreak();
  DiscardKeys();
  EndProgram();
}

bool DosMachine::RepeatFindNext(uint32_t count) {
  CheckBreakAtServiceCall();
  return Finds().RepeatFindNext(dta_.Linear(), count);
}

void DosMachine::DirectoriesChanged() {
  if (finds_) finds_->ForgetDirectories();
}

void DosMachine::DisplayOutput(std::string_view bytes) {
  CheckBreakAtServiceCall();
  WriteStandardOutput(bytes);
}

}  // namespace nameseek
