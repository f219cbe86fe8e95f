#pragma once

#include <string>

// UTF-8 text as the wide text of the system's W functions, and back.
std::wstring Wide(const std::string& text);
std::string Utf8(const std::wstring& text);

// The system's message for a Win32 error code, in UTF-8, without the line end.
std::string SystemMessage(unsigned long error);
