// The few words that say why a reading stands where it stands.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "guess/guess.h"
#include "guess/plausibility.h"

namespace guess {

// What the expectation found ("value 2 x 0.1 is 230.1, 0.043 % from 230") and what the values
// showed: their worst faults ("5 of 8 values are denormal", "register 3 is 12345, above 9999"),
// or, without any, what they are ("all 6 values finite floats, 0.5 to 240").
std::string ReasonFor(const Candidate& candidate, const Findings& findings,
                      const std::optional<Expectation>& expect);

// "every reading is 0: the block cannot tell", or "every numeric reading is the same: ..." when
// the block is not all zeros.
std::string AmbiguousReason(bool allZero);

// "same values as u32 ABCD".
std::string SameReason(const Candidate& lead);

// Cuts `text`, a value text as core::AppendRegisterValueText writes it, to at most `bytes` bytes
// and adds "..." when it is longer: back to the start of a character or of an escape, so that no
// UTF-8 sequence or "\xNN" is split. ShortenText("ab\xC3\xA9", 3) gives "ab...",
// ShortenText("ab\\x01", 4) (the escape \x01) gives "ab...".
void ShortenText(std::string& text, std::size_t bytes);

// "u32 ABCD", "str BA": the reading's type and order.
std::string ReadingName(const Candidate& candidate);

}  // namespace guess
