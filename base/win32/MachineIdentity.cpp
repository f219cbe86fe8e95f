/*
 * Names the machine by the first source that answers: the registry's installation id, then the
 * computer name, then an empty string. The prefix tells which was used, so an id and a host name
 * never compare equal.
 */
#include "base/MachineIdentity.h"

#include <windows.h>

#include "base/win32/WideText.h"

std::string MachineIdentity() {
    // The id Windows gives an installation, as /etc/machine-id is on Linux.
    wchar_t guid[64] = {};
    DWORD size = sizeof guid;
    if (RegGetValueW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Cryptography", L"MachineGuid",
                     RRF_RT_REG_SZ, nullptr, guid, &size) == ERROR_SUCCESS &&
        guid[0] != L'\0') {
        return "machine-guid " + Utf8(guid);
    }
    wchar_t host[MAX_COMPUTERNAME_LENGTH + 1] = {};
    DWORD length = MAX_COMPUTERNAME_LENGTH + 1;
    if (GetComputerNameW(host, &length) && length > 0) {
        return "host " + Utf8(std::wstring(host, length));
    }
    return {};
}
