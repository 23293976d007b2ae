// Bytes as people paste them from a poll program, a sniffer or a datasheet, and back.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace cli {

// Reads hexadecimal bytes, most significant first, into `bytes` (cleared first):
// 1. The text is cut into groups at spaces, tabs, commas, semicolons and colons.
// 2. A group may start with "0x" or "0X"; what follows must be an even, nonzero number of hex
//    digits, either case, read two at a time: "4049" is 40 49 (a 16-bit register).
// So "40 49 99 9A", "4049999A", "0x4049999A", "40,49,99,9a" and "4049 999A" all read 40 49 99 9A.
// Throws InputError naming the group that is not hex or has an odd number of digits, or saying
// that there are no bytes at all.
void ReadBytes(std::string_view text, std::vector<std::uint8_t>& bytes);

// ReadBytes without the exception, for a batch in which many lines may fail: false, with the
// message in `error`, where ReadBytes throws. ReadBytes("4G", b, e) gives false and
// e == "\"4G\" is not hex".
bool ReadBytes(std::string_view text, std::vector<std::uint8_t>& bytes, std::string& error);

// Upper-case hex pairs separated by single spaces: {0x40, 0x0A} gives "40 0A".
std::string BytesText(std::span<const std::uint8_t> bytes);

// `text` made BytesText(bytes) in the room it has, for a field filled again and again: on "x",
// {0x40, 0x0A} gives "40 0A"; no bytes give "".
void SetBytesText(std::span<const std::uint8_t> bytes, std::string& text);

}  // namespace cli
