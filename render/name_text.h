#pragma once
// Display text of a stored map or GPS name.
//
// Stored names are raw 8-bit bytes: Windows-1252 text with XML character
// entities, UTF-8 sequences for letters outside that code page, and, from
// older data, single Latin-1 bytes for the German letters. Names stay in that
// form in memory and are only decoded for display.

#include <string>
#include <string_view>

// Decodes a stored name in two steps.
//
// 1. Entities, in one pass from left to right: "&amp;" "&apos;" "&quot;"
//    "&lt;" "&gt;" "&#9;" "&#13;" become & ' " < > TAB and CR LF. Scanning
//    goes on after the entity, so "&amp;lt;" becomes "&lt;". Any other '&'
//    stays as it is.
// 2. Bytes to characters:
//    - below 0xC0: the Windows-1252 character of the byte;
//    - 0xC4 0xD6 0xDC 0xDF 0xE4 0xF6 0xFC (Latin-1 Ä Ö Ü ß ä ö ü) followed by
//      a byte below 0x80, or standing last in the name: that letter;
//    - any other byte from 0xC0 up leads a UTF-8 sequence of (leading one
//      bits - 1) continuation bytes, which are consumed whatever their value;
//      the character is the lead's remaining bits followed by six bits of
//      each continuation byte, kept to its low 16 bits. 0xFE and 0xFF lead
//      sequences of six and seven continuation bytes and give '?'.
//    A sequence that the end of the name cuts short becomes one U+FFFD
//    (replacement character) and ends the text; nothing past the end is read.
std::u16string DecodeNameText(std::string_view stored);
