#pragma once
// What the Windows parts of the system share: text conversions and error numbers.

#include <string>
#include <string_view>

namespace platform::win32 {

// The console's and the files' code page.
constexpr unsigned text_code_page = 850;

// The UTF-16 form of bytes in a code page (CP_UTF8 for paths).
std::wstring widen(std::string_view bytes, unsigned code_page);
// The bytes of a UTF-16 text in a code page; characters it lacks become '?'.
std::string narrow(std::wstring_view text, unsigned code_page);

// The errno value that stands for a Win32 error code, so that one table of
// messages serves both systems.
int errno_of(unsigned long win32_error);

}  // namespace platform::win32
