// SPDX-License-Identifier: MIT
// The lines of a memo's whole text by the rule of TMemo::Lines, for the backends that read a
// box's text whole to answer for its lines.
#pragma once

#include "toolkit.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace zantel::detail {

// The number of lines of Text: each ends at a line break, and a last line without one counts.
std::size_t MemoLineCount(std::string_view Text);

// Line Index of Text, without its line break; throws std::out_of_range past the last.
std::string MemoLine(std::string_view Text, std::size_t Index);

// The whole text Write writes, a piece at a time, for a box that takes its text whole.
std::string WrittenText(const TMemo::TLineWriter& Write);

} // namespace zantel::detail
