// Prints the version resource of an executable as a user's file properties show it, one item a
// line: "FILEVERSION a.b.c.d", "PRODUCTVERSION a.b.c.d", then NAME=VALUE for each string of the
// first language in the resource.
// Usage: zrv_version_info FILE (a Windows path); exit code 1 when the file has no version resource.
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "Print.h"

namespace {

std::wstring Quad(DWORD high, DWORD low) {
    return std::to_wstring(HIWORD(high)) + L"." + std::to_wstring(LOWORD(high)) + L"." +
           std::to_wstring(HIWORD(low)) + L"." + std::to_wstring(LOWORD(low));
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc != 2) {
        helper::PrintLine(L"usage: zrv_version_info FILE");
        return 2;
    }
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(argv[1], &ignored);
    if (size == 0) {
        return 1;
    }
    std::vector<BYTE> data(size);
    if (GetFileVersionInfoW(argv[1], 0, size, data.data()) == 0) {
        return 1;
    }
    void* value = nullptr;
    UINT length = 0;
    if (VerQueryValueW(data.data(), L"\\", &value, &length) == 0 ||
        length < sizeof(VS_FIXEDFILEINFO)) {
        return 1;
    }
    const auto* fixed = static_cast<const VS_FIXEDFILEINFO*>(value);
    helper::PrintLine(L"FILEVERSION " + Quad(fixed->dwFileVersionMS, fixed->dwFileVersionLS));
    helper::PrintLine(L"PRODUCTVERSION " +
                      Quad(fixed->dwProductVersionMS, fixed->dwProductVersionLS));

    struct Translation {
        WORD language;
        WORD codePage;
    };
    if (VerQueryValueW(data.data(), L"\\VarFileInfo\\Translation", &value, &length) == 0 ||
        length < sizeof(Translation)) {
        return 0;
    }
    const auto* translation = static_cast<const Translation*>(value);
    wchar_t block[32] = {};
    std::swprintf(block, std::size(block), L"\\StringFileInfo\\%04x%04x\\", translation->language,
                  translation->codePage);
    for (const wchar_t* name :
         {L"CompanyName", L"FileDescription", L"FileVersion", L"InternalName", L"LegalCopyright",
          L"OriginalFilename", L"ProductName", L"ProductVersion"}) {
        if (VerQueryValueW(data.data(), (std::wstring(block) + name).c_str(), &value, &length) !=
                0 &&
            length > 0) {
            helper::PrintLine(std::wstring(name) + L"=" + static_cast<const wchar_t*>(value));
        }
    }
    return 0;
}
