// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

namespace platform::unicode {

// Text from outside, checked and decoded in one way wherever it comes from:
// the tips file, file names.

inline constexpr char16_t kReplacement = 0xFFFD;

// Whether data[0, size) is strict UTF-8 (no overlong form, no surrogate,
// nothing above U+10FFFF).
bool IsValidUtf8(const char *data, qsizetype size);

// The length of the strict UTF-8 sequence at data[i], with its code point in
// cp; 0 when none starts there.
int Utf8SequenceAt(const char *data, qsizetype size, qsizetype i, char32_t &cp);

// The UTF-16 units that valid UTF-8 decodes to.
qsizetype Utf16Units(const char *data, qsizetype size);

// Decodes UTF-8 known to be valid into out, which has room for exactly
// Utf16Units(data, size) code units; returns the end of what it wrote.
// Qt's decoder checks every sequence again on the way, which costs it about
// twice as long.
char16_t *DecodeValidUtf8(const char *data, qsizetype size, char16_t *out);
QString DecodeValidUtf8(const char *data, qsizetype size);

// Turns every surrogate that is not half of a pair into U+FFFD, so that the
// text is valid UTF-16.
void ReplaceLoneSurrogates(char16_t *units, qsizetype size);

} // namespace platform::unicode
