#include "game/leaderboard/EmailRule.h"

#include <cstdint>
#include <vector>

#include "engine/text/Utf8.h"

namespace kelvorn {
namespace {

char32_t Fold(char32_t c) { return c >= U'A' && c <= U'Z' ? c + (U'a' - U'A') : c; }

bool Extended(char32_t c) {
  return (c >= 0x00A0 && c <= 0xD7FF) || (c >= 0xF900 && c <= 0xFDCF) || (c >= 0xFDF0 && c <= 0xFFEF);
}
bool Letter(char32_t c) { return c >= U'a' && c <= U'z'; }
bool Digit(char32_t c) { return c >= U'0' && c <= U'9'; }

bool AtomChar(char32_t c) {
  if (Letter(c) || Digit(c) || Extended(c)) return true;
  switch (c) {
    case U'!': case U'#': case U'$': case U'%': case U'&': case U'\'': case U'*': case U'+': case U'-':
    case U'/': case U'=': case U'?': case U'^': case U'_': case U'`': case U'{': case U'|': case U'}': case U'~':
      return true;
    default:
      return false;
  }
}

bool Space(char32_t c) { return c == U' ' || c == U'\t'; }

bool QuotedText(char32_t c) {
  return (c >= 0x01 && c <= 0x08) || c == 0x0B || c == 0x0C || (c >= 0x0E && c <= 0x1F) || c == 0x7F || c == 0x21 ||
         (c >= 0x23 && c <= 0x5B) || (c >= 0x5D && c <= 0x7E) || Extended(c);
}

bool QuotedPairChar(char32_t c) { return (c >= 0x01 && c <= 0x09) || (c >= 0x0B && c <= 0x7F) || Extended(c); }

// Label ends and top-label ends, and the characters between them.
bool LabelEnd(char32_t c) { return Letter(c) || Digit(c) || Extended(c); }
bool TopEnd(char32_t c) { return Letter(c) || Extended(c); }
bool Middle(char32_t c) {
  return Letter(c) || Digit(c) || Extended(c) || c == U'-' || c == U'.' || c == U'_' || c == U'~';
}

// Where the local part ends (the index of its "@"), or -1.
long DotAtom(const std::vector<char32_t>& s) {
  std::size_t i = 0;
  for (;;) {
    const std::size_t start = i;
    while (i < s.size() && AtomChar(s[i])) ++i;
    if (i == start) return -1;  // an empty atom: leading, trailing or doubled full stop
    if (i < s.size() && s[i] == U'.') {
      ++i;
      continue;
    }
    return i < s.size() && s[i] == U'@' ? static_cast<long>(i) : -1;
  }
}

long QuotedString(const std::vector<char32_t>& s) {
  // Open: after the quote or a quoted character. Spaces: after spaces or tabs
  // with no CR LF yet (a folding space already, or the part before CR LF).
  // Cr, Lf: inside CR LF. Folded: after CR LF and at least one space or tab.
  enum class Q { Open, Spaces, Cr, Lf, Folded, Escape };
  if (s.empty() || s[0] != U'"') return -1;
  Q q = Q::Open;
  for (std::size_t i = 1; i < s.size(); ++i) {
    const char32_t c = s[i];
    switch (q) {
      case Q::Open:
      case Q::Spaces:
      case Q::Folded:
        if (c == U'"') return i + 1 < s.size() && s[i + 1] == U'@' ? static_cast<long>(i + 1) : -1;
        if (c == U'\\') q = Q::Escape;
        else if (QuotedText(c)) q = Q::Open;
        else if (Space(c)) q = q == Q::Folded ? Q::Folded : Q::Spaces;
        else if (c == U'\r' && q != Q::Folded) q = Q::Cr;
        else return -1;
        break;
      case Q::Cr:
        if (c != U'\n') return -1;
        q = Q::Lf;
        break;
      case Q::Lf:
        if (!Space(c)) return -1;  // a fold needs a space or tab after CR LF
        q = Q::Folded;
        break;
      case Q::Escape:
        if (!QuotedPairChar(c)) return -1;
        q = Q::Open;
        break;
    }
  }
  return -1;  // never closed
}

bool Domain(const std::vector<char32_t>& s, std::size_t from) {
  // Every reading at once, as a set of states.
  enum : std::uint8_t {
    LabelStart = 1,   // a label must begin (only the first one)
    LabelMid = 2,     // inside a label, its last character still to come
    LabelDone = 4,    // a label may have ended: a full stop must follow
    PartStart = 8,    // after a label's full stop: another label or the top label
    TopMid = 16,      // inside the top label
    TopDone = 32,     // the top label may have ended (accepting)
    FinalStop = 64,   // the optional final full stop (accepting)
  };
  std::uint8_t states = LabelStart;
  for (std::size_t i = from; i < s.size() && states; ++i) {
    const char32_t c = s[i];
    std::uint8_t next = 0;
    if (states & (LabelStart | PartStart)) {
      if (LabelEnd(c)) next |= LabelDone | LabelMid;
    }
    if (states & PartStart) {
      if (TopEnd(c)) next |= TopDone | TopMid;
    }
    if (states & LabelMid) {
      if (Middle(c)) next |= LabelMid;
      if (LabelEnd(c)) next |= LabelDone;
    }
    if (states & LabelDone) {
      if (c == U'.') next |= PartStart;
    }
    if (states & TopMid) {
      if (Middle(c)) next |= TopMid;
      if (TopEnd(c)) next |= TopDone;
    }
    if (states & TopDone) {
      if (c == U'.') next |= FinalStop;
    }
    states = next;
  }
  return states & (TopDone | FinalStop);
}

}  // namespace

bool IsEmailAddressValid(std::string_view email) {
  if (email.empty() || email.find('/') != std::string_view::npos) return false;
  auto decoded = engine::utf8::Decode(email);
  if (!decoded) return false;
  std::vector<char32_t>& s = *decoded;
  for (char32_t& c : s) c = Fold(c);
  const long at = s[0] == U'"' ? QuotedString(s) : DotAtom(s);
  return at >= 0 && Domain(s, static_cast<std::size_t>(at) + 1);
}

}  // namespace kelvorn
