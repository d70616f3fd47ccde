#pragma once
// The rule an e-mail address must pass before a score is sent, over the
// Unicode code points of its UTF-8 text, ignoring case.
//
// Written by hand, not as a regular expression: the domain grammar is
// ambiguous (a label's middle may hold full stops), which a backtracking
// matcher can take exponential time over on a long crafted address. Here
// the local part is read deterministically and the domain by a small state
// machine that follows every reading at once, so any text is judged in one
// pass.

#include <string_view>

namespace kelvorn {

// True when email is well-formed UTF-8, not empty, holds no "/", and matches
// the address grammar over the whole text.
bool IsEmailAddressValid(std::string_view email);

}  // namespace kelvorn
