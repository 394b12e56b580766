// A test-only Windows program that reads the resources of a built
// zscheck.exe the way Windows itself does, and fails when one is missing or
// wrong:
//
//   version_resource_check <path of zscheck.exe> <version, e.g. 1.03>
//
// - the version resource, through GetFileVersionInfoW and VerQueryValueW
//   (what the Properties dialog shows): fixed file and product version, the
//   one German translation and its strings;
// - the embedded manifest, through an activation context made from it, so
//   that the system's own manifest parser has to accept it: run level
//   asInvoker without UI access, and exactly the supportedOS entries of
//   Windows 7 to 11;
// - the manifest's text: no long-path opt-in and no code page of its own.
//
// It writes one line per failed check and ends with exit code 1 if there
// was one. It works on the program file only and links nothing of zscheck.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

int failures = 0;

void Fail(const std::string& what) {
  std::printf("FAIL: %s\n", what.c_str());
  ++failures;
}

std::string Narrow(const std::wstring& text) {
  std::string result;
  for (wchar_t c : text) {
    if (c >= 0x20 && c < 0x7F) {
      result += static_cast<char>(c);
    } else {
      char escape[16];
      std::snprintf(escape, sizeof escape, "\\u%04X", static_cast<unsigned>(c));
      result += escape;
    }
  }
  return result;
}

// "1.03" gives {1, 3, 0, 0}: each part is read as a decimal number.
std::vector<unsigned> VersionNumbers(const std::string& version) {
  std::vector<unsigned> numbers;
  std::size_t start = 0;
  while (start <= version.size() && numbers.size() < 4) {
    const std::size_t dot = version.find('.', start);
    const std::string part = version.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
    numbers.push_back(static_cast<unsigned>(std::strtoul(part.c_str(), nullptr, 10)));
    if (dot == std::string::npos) break;
    start = dot + 1;
  }
  numbers.resize(4, 0);
  return numbers;
}

void CheckVersionResource(const std::wstring& exe, const std::string& version) {
  DWORD ignored = 0;
  const DWORD size = GetFileVersionInfoSizeW(exe.c_str(), &ignored);
  if (size == 0) {
    Fail("GetFileVersionInfoSizeW: no version resource (error " + std::to_string(GetLastError()) + ")");
    return;
  }
  std::vector<unsigned char> block(size);
  if (!GetFileVersionInfoW(exe.c_str(), 0, size, block.data())) {
    Fail("GetFileVersionInfoW failed (error " + std::to_string(GetLastError()) + ")");
    return;
  }

  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  if (!VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&fixed), &length) ||
      length < sizeof(VS_FIXEDFILEINFO) || fixed->dwSignature != 0xFEEF04BD) {
    Fail("no VS_FIXEDFILEINFO");
  } else {
    const std::vector<unsigned> n = VersionNumbers(version);
    const DWORD ms = (n[0] << 16) | n[1];
    const DWORD ls = (n[2] << 16) | n[3];
    if (fixed->dwFileVersionMS != ms || fixed->dwFileVersionLS != ls) Fail("fixed file version is not " + version);
    if (fixed->dwProductVersionMS != ms || fixed->dwProductVersionLS != ls) Fail("fixed product version is not " + version);
    if (fixed->dwFileType != VFT_APP) Fail("file type is not VFT_APP");
    if (fixed->dwFileOS != VOS_NT_WINDOWS32) Fail("file OS is not VOS_NT_WINDOWS32");
    if ((fixed->dwFileFlags & fixed->dwFileFlagsMask) != 0) Fail("file flags set (debug, prerelease, patched ...)");
  }

  struct Translation {
    WORD language;
    WORD codePage;
  };
  Translation* translations = nullptr;
  if (!VerQueryValueW(block.data(), L"\\VarFileInfo\\Translation", reinterpret_cast<void**>(&translations),
                      &length) ||
      length != sizeof(Translation) || translations[0].language != 0x0407 || translations[0].codePage != 1200) {
    Fail("translation is not the one entry German (0x0407), UTF-16 (1200)");
  }

  const std::wstring wideVersion(version.begin(), version.end());
  const struct {
    const wchar_t* name;
    std::wstring expected;
  } strings[] = {
      {L"FileDescription", L"Pr\u00FCft, in welchem Zeichensatz Dateien gespeichert sind"},
      {L"FileVersion", wideVersion},
      {L"ProductVersion", wideVersion},
      {L"ProductName", L"zscheck"},
      {L"InternalName", L"zscheck"},
      {L"OriginalFilename", L"zscheck.exe"},
      {L"CompanyName", L"die zscheck-Entwickler"},
  };
  for (const auto& row : strings) {
    const std::wstring key = std::wstring(L"\\StringFileInfo\\040704B0\\") + row.name;
    wchar_t* value = nullptr;
    if (!VerQueryValueW(block.data(), key.c_str(), reinterpret_cast<void**>(&value), &length) || value == nullptr) {
      Fail(Narrow(row.name) + " missing");
    } else if (std::wstring(value) != row.expected) {
      Fail(Narrow(row.name) + " is \"" + Narrow(value) + "\", not \"" + Narrow(row.expected) + "\"");
    }
  }
  wchar_t* copyright = nullptr;
  if (!VerQueryValueW(block.data(), L"\\StringFileInfo\\040704B0\\LegalCopyright",
                      reinterpret_cast<void**>(&copyright), &length) ||
      std::wstring(copyright).rfind(L"Copyright (c) ", 0) != 0 ||
      std::wstring(copyright).find(L" die zscheck-Entwickler") == std::wstring::npos) {
    Fail("LegalCopyright is not \"Copyright (c) <years> die zscheck-Entwickler\"");
  }
}

void CheckManifestAsParsed(const std::wstring& exe) {
  ACTCTXW request = {};
  request.cbSize = sizeof request;
  request.dwFlags = ACTCTX_FLAG_RESOURCE_NAME_VALID;
  request.lpSource = exe.c_str();
  request.lpResourceName = CREATEPROCESS_MANIFEST_RESOURCE_ID;
  const HANDLE context = CreateActCtxW(&request);
  if (context == INVALID_HANDLE_VALUE) {
    Fail("the system does not accept the manifest (CreateActCtxW error " + std::to_string(GetLastError()) + ")");
    return;
  }

  ACTIVATION_CONTEXT_RUN_LEVEL_INFORMATION runLevel = {};
  if (!QueryActCtxW(0, context, nullptr, RunlevelInformationInActivationContext, &runLevel, sizeof runLevel,
                    nullptr)) {
    Fail("no run level in the manifest (error " + std::to_string(GetLastError()) + ")");
  } else if (runLevel.RunLevel != ACTCTX_RUN_LEVEL_AS_INVOKER || runLevel.UiAccess != 0) {
    Fail("run level is not asInvoker without UI access");
  }

  // Windows 7, 8, 8.1, and 10 and 11 (one entry for both), in this order.
  static const GUID kSupportedOs[] = {
      {0x35138b9a, 0x5d96, 0x4fbd, {0x8e, 0x2d, 0xa2, 0x44, 0x02, 0x25, 0xf9, 0x3a}},
      {0x4a2f28e3, 0x53b9, 0x4441, {0xba, 0x9c, 0xd6, 0x9d, 0x4a, 0x4a, 0x6e, 0x38}},
      {0x1f676c76, 0x80e1, 0x4239, {0x95, 0xbb, 0x83, 0xd0, 0xf6, 0xd0, 0xda, 0x78}},
      {0x8e0f7a12, 0xbfb3, 0x4fe8, {0xb9, 0xa5, 0x48, 0xfd, 0x50, 0xa1, 0x5a, 0x9a}},
  };
  // The element layout differs between Windows versions (later ones added a
  // MaxVersionTested field), so the GUIDs are looked for in the answer's
  // bytes, in order, rather than read through one fixed struct.
  std::vector<unsigned char> buffer(4096);
  SIZE_T written = 0;
  if (!QueryActCtxW(0, context, nullptr, CompatibilityInformationInActivationContext, buffer.data(),
                    buffer.size(), &written) ||
      written < sizeof(DWORD)) {
    Fail("no compatibility section in the manifest (error " + std::to_string(GetLastError()) + ")");
  } else {
    DWORD count = 0;
    std::memcpy(&count, buffer.data(), sizeof count);
    if (count != sizeof kSupportedOs / sizeof kSupportedOs[0]) {
      Fail("the manifest names " + std::to_string(count) + " compatibility entries, not 4");
    }
    const unsigned char* end = buffer.data() + written;
    const unsigned char* from = buffer.data() + sizeof(DWORD);
    for (const GUID& id : kSupportedOs) {
      const auto* bytes = reinterpret_cast<const unsigned char*>(&id);
      const unsigned char* at = std::search(from, end, bytes, bytes + sizeof id);
      if (at == end) {
        Fail("a supportedOS entry of Windows 7 to 11 is missing or out of order");
        break;
      }
      from = at + sizeof id;
    }
  }
  ReleaseActCtx(context);
}

void CheckManifestText(const std::wstring& exe) {
  const HMODULE module = LoadLibraryExW(exe.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
  if (module == nullptr) {
    Fail("the program cannot be loaded as a data file (error " + std::to_string(GetLastError()) + ")");
    return;
  }
  const HRSRC found = FindResourceW(module, CREATEPROCESS_MANIFEST_RESOURCE_ID, RT_MANIFEST);
  const HGLOBAL loaded = found != nullptr ? LoadResource(module, found) : nullptr;
  const char* bytes = loaded != nullptr ? static_cast<const char*>(LockResource(loaded)) : nullptr;
  if (bytes == nullptr) {
    Fail("no manifest resource 1");
  } else {
    std::string text(bytes, SizeofResource(module, found));
    for (char& c : text) {
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    // Long paths would bypass the 260-character rule the program keeps; a
    // code page of its own would replace the ANSI code page of the log.
    for (const char* forbidden : {"longpathaware", "activecodepage"}) {
      if (text.find(forbidden) != std::string::npos) Fail(std::string("the manifest sets ") + forbidden);
    }
  }
  FreeLibrary(module);
}

}  // namespace

int main() {
  int argc = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  if (argv == nullptr || argc != 3) {
    std::printf("usage: version_resource_check <zscheck.exe> <version>\n");
    return 2;
  }
  const std::wstring exe = argv[1];
  const std::wstring wideVersion = argv[2];
  const std::string version(wideVersion.begin(), wideVersion.end());
  LocalFree(argv);

  CheckVersionResource(exe, version);
  CheckManifestAsParsed(exe);
  CheckManifestText(exe);
  if (failures == 0) std::printf("version resource and manifest of %s: all checks passed\n", Narrow(exe).c_str());
  return failures == 0 ? 0 : 1;
}
