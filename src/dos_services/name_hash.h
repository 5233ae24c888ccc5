// The hash of a name for the tables that index a directory's names: a word
// at a time, made for the short names of directories.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace nameseek {

// Mixes `name`'s bytes, eight at a time (the last word overlapping the one
// before it), with its length; every bit of the result depends on every
// byte, so a table may take its low bits.
inline uint64_t NameHash(std::string_view name) {
  constexpr uint64_t kMultiplier = 0x9E3779B97F4A7C15;
  uint64_t h = name.size() * kMultiplier;
  auto mix = [&h](uint64_t word) {
    h = (h ^ word) * kMultiplier;
    h ^= h >> 29;
  };
  if (name.size() >= 8) {
    size_t at = 0;
    for (; at + 8 < name.size(); at += 8) {
      uint64_t word;
      std::memcpy(&word, name.data() + at, sizeof word);
      mix(word);
    }
    uint64_t last;
    std::memcpy(&last, name.data() + name.size() - 8, sizeof last);
    mix(last);
  } else {
    uint64_t word = 0;
    for (size_t i = 0; i < name.size(); ++i) {
      word |= uint64_t{static_cast<uint8_t>(name[i])} << (8 * i);
    }
    mix(word);
  }
  h ^= h >> 32;
  h *= kMultiplier;
  return h ^ (h >> 31);
}

}  // namespace nameseek
