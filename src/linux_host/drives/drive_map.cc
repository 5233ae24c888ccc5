// Parsing NAMESEEK_DRIVES.
#include "linux_host/drives/drive_map.h"

#include "linux_host/drives/linux_drives.h"
#include "machine/drive_number.h"

namespace nameseek {
namespace {

// Only the blank character is trimmed, so a tab stays in the text. The result is a view into the
// caller's text, and an all-blank text gives an empty one.
std::string_view TrimBlanks(std::string_view text) {
  size_t start = text.find_first_not_of(' ');
  if (start == std::string_view::npos) return {};
  size_t end = text.find_last_not_of(' ');
  return text.substr(start, end - start + 1);
}

char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
  }
  return true;
}

[[noreturn]] void Refuse(std::string_view entry, std::string_view why) {
  throw DriveMapError(DriveMapMessage(entry, why));
}

int DriveOfLetter(std::string_view entry, std::string_view letter) {
  if (letter.empty()) Refuse(entry, "the drive letter is missing");
  const int drive = DriveNumberOfText(letter);
  if (drive == 0) Refuse(entry, "\"" + std::string(letter) + "\" is not a drive letter A to Z");
  return drive;
}

// Both calls at the end throw, so the function needs no return after them.
DriveKind KindOfName(std::string_view entry, std::string_view name) {
  if (EqualsIgnoringCase(name, "local")) return DriveKind::kLocal;
  if (EqualsIgnoringCase(name, "remote")) return DriveKind::kRemote;
  if (EqualsIgnoringCase(name, "cdrom")) return DriveKind::kCdrom;
  if (name.empty()) Refuse(entry, "the kind after \":\" is missing (local, remote or cdrom)");
  Refuse(entry, "unknown kind \"" + std::string(name) + "\" (local, remote or cdrom)");
}

DriveMapEntry ParseEntry(std::string_view entry) {
  // The first "=" splits the entry, so a later one belongs to the path: "E=/with space/and=equals"
  // gives the path "/with space/and=equals".
  size_t equals = entry.find('=');
  if (equals == std::string_view::npos) Refuse(entry, "no \"=\" between the drive and the path");
  std::string_view drive_part = entry.substr(0, equals);
  std::string_view path = entry.substr(equals + 1);
  DriveMapEntry parsed;
  size_t colon = drive_part.find(':');
  // Without a ":" `colon` is npos, and the substring is then the whole drive part.
  parsed.drive = DriveOfLetter(entry, TrimBlanks(drive_part.substr(0, colon)));
  if (colon != std::string_view::npos) {
    parsed.kind = KindOfName(entry, TrimBlanks(drive_part.substr(colon + 1)));
  }
  if (path.empty()) Refuse(entry, "the path is missing");
  // The path is not trimmed: "C= /x" is refused here, since its path starts with a blank, and
  // blanks at its end stay part of it.
  if (path[0] != '/') Refuse(entry, "the path \"" + std::string(path) + "\" is not absolute");
  parsed.path = path;
  parsed.text = entry;
  return parsed;
}

}  // namespace

std::string DriveMapMessage(std::string_view entry, std::string_view why) {
  return std::string(kDriveMapVariable) + ": entry \"" + std::string(entry) +
         "\": " + std::string(why);
}

std::vector<DriveMapEntry> ParseDriveMap(std::string_view text) {
  if (TrimBlanks(text).empty()) {
    throw DriveMapError(std::string(kDriveMapVariable) +
                        " is empty: give entries such as C=/home/ana, or unset it to use the "
                        "mounted file systems");
  }
  std::vector<DriveMapEntry> entries;
  bool seen[kDriveSlots] = {};
  size_t pos = 0;
  // `pos` may equal the size, which is how a trailing ";" shows. "C=/a;" has 5 characters: after
  // its entry `pos` is 5, and the empty last entry ends the loop. For "C=/a" `pos` becomes 5, past
  // the size of 4, and the loop stops by itself.
  while (pos <= text.size()) {
    size_t end = text.find(';', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view entry = text.substr(pos, end - pos);
    bool last = end == text.size();
    if (TrimBlanks(entry).empty() && last && pos > 0) break;  // a trailing ";"
    if (TrimBlanks(entry).empty()) {
      // An empty entry has no text to quote, so it is named by its place. Each earlier one was
      // stored or threw, so in "C=/a;;D=/b" one is stored and this is entry 2.
      throw DriveMapError(std::string(kDriveMapVariable) + ": entry " +
                          std::to_string(entries.size() + 1) +
                          " is empty (\";;\" or a leading \";\")");
    }
    DriveMapEntry parsed = ParseEntry(entry);
    // Checked by number and not by letter, so "C=/a;c=/b" is a repeat although the letters differ
    // in case.
    if (seen[parsed.drive]) {
      Refuse(entry, "drive " + DriveNameOf(parsed.drive) + " is already mapped");
    }
    seen[parsed.drive] = true;
    entries.push_back(std::move(parsed));
    pos = end + 1;
  }
  return entries;
}

}  // namespace nameseek
