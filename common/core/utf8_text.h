#pragma once
// 8-bit text of the Windows code page shown where UTF-8 is expected: in
// exported files, in pictures, and wherever a JSON reader sees an 8-bit text
// the suite escaped. The suite reads such text as Latin-1.

#include <string>
#include <string_view>

namespace common {

// 8-bit Latin-1 text as UTF-8.
std::string Latin1ToUtf8(std::string_view latin1);

// UTF-8 text as 8-bit Latin-1 text: each character up to U+00FF as the byte
// of its number, every other one, and each byte of an invalid sequence, as
// '?'. So Utf8ToLatin1(Latin1ToUtf8(t)) is t.
std::string Utf8ToLatin1(std::string_view utf8);

// A file name as UTF-8: unchanged when it is valid UTF-8 (as names made on
// this system are), else read as Latin-1.
std::string FileNameAsUtf8(std::string_view name);

}  // namespace common
