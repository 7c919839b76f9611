// Bytes read as UTF-8, for the one way that names and messages are shown:
// what is a character, and which characters act on a terminal or on the
// layout of a line instead of showing.
#pragma once

#include <stddef.h>

#include <string>

// The length of the character that starts at text[at] (1 to 4), with its
// code point in *code; 0 for a byte that starts none: a lone continuation
// byte, a lead byte of no form (C0, C1, F5 to FF), a sequence cut short, an
// overlong form, a surrogate, or a code point beyond U+10FFFF.
size_t Utf8CharAt(const std::string& text, size_t at, char32_t* code);

// C0 and C1 controls, DEL, the marks and embeddings that turn the direction
// of what follows (U+061C, U+200E, U+200F, U+202A to U+202E, U+2066 to
// U+2069), and the line and paragraph separators U+2028 and U+2029.
bool ActsOnText(char32_t code);

// text between double quotes for a reader that takes UTF-8 alone (JSON, the
// metrics' labels): each byte that starts no character becomes U+FFFD and
// sets *lossy; each character that escape(code) gives a text for is written
// as that text, every other as it is.
std::string QuotedUtf8(const std::string& text, std::string (*escape)(char32_t code), bool* lossy);

// The bytes in lower-case hexadecimal, two digits each: what a lossy quoted
// form keeps beside it.
std::string HexOf(const std::string& bytes);
