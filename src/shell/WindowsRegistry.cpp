// SPDX-License-Identifier: GPL-3.0-or-later
// The settings key and the file type registration on Windows, in the registry: the per-user key
// Software\KVR, and under HKEY_CLASSES_ROOT the extensions .kvs and .kvr with their types'
// descriptions and open commands. Compiled on Windows only, in place of the freedesktop form.

#include "FileTypes.h"
#include "RegistryError.h"
#include "SettingsKey.h"

#include <windows.h>

namespace kelvaro::shell {

namespace {

constexpr const char* kSettingsKey = "Software\\KVR";

// Opens a key with full access, else with read access; the open's result.
LONG OpenKey(HKEY root, const char* path, HKEY& key) {
    const LONG result = ::RegOpenKeyExA(root, path, 0, KEY_ALL_ACCESS, &key);
    return result == ERROR_ACCESS_DENIED ? ::RegOpenKeyExA(root, path, 0, KEY_READ, &key) : result;
}

bool KeyExists(HKEY root, const char* path) {
    HKEY key = nullptr;
    if (OpenKey(root, path, key) != ERROR_SUCCESS) {
        return false;
    }
    ::RegCloseKey(key);
    return true;
}

// Opens the key, creating it if it is missing, and sets its default value.
void SetDefaultValue(HKEY root, const char* path, const std::string& value) {
    HKEY key = nullptr;
    if (::RegCreateKeyExA(root, path, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr,
                          &key, nullptr) != ERROR_SUCCESS) {
        throw RegistryError("");
    }
    const LONG result =
        ::RegSetValueExA(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                         static_cast<DWORD>(value.size() + 1));
    ::RegCloseKey(key);
    if (result != ERROR_SUCCESS) {
        throw RegistryError("");
    }
}

} // namespace

std::string SettingsFolder() {
    return kSettingsKey;
}

SettingsKeyOpening OpenSettingsKey() {
    HKEY key = nullptr;
    const LONG result = OpenKey(HKEY_CURRENT_USER, kSettingsKey, key);
    if (result == ERROR_SUCCESS) {
        ::RegCloseKey(key);
        return SettingsKeyOpening::Opened;
    }
    if (result == ERROR_FILE_NOT_FOUND) {
        return SettingsKeyOpening::Missing;
    }
    if (result == ERROR_ACCESS_DENIED) {
        return SettingsKeyOpening::Unreadable;
    }
    ::RegDeleteTreeA(HKEY_CURRENT_USER, kSettingsKey);
    ::RegDeleteKeyA(HKEY_CURRENT_USER, kSettingsKey);
    return SettingsKeyOpening::Reset;
}

void CreateSettingsKey() {
    HKEY key = nullptr;
    if (::RegCreateKeyExA(HKEY_CURRENT_USER, kSettingsKey, 0, nullptr, REG_OPTION_NON_VOLATILE,
                          KEY_ALL_ACCESS, nullptr, &key, nullptr) == ERROR_SUCCESS) {
        ::RegCloseKey(key);
    }
}

bool IsScriptTypeRegistered() {
    return KeyExists(HKEY_CLASSES_ROOT, ".kvs");
}

void RegisterFileTypes(const std::string& programPath) {
    if (IsScriptTypeRegistered()) {
        return;
    }
    // The program's path is quoted too, so that a path with blanks stays one word.
    const std::string command = "\"" + programPath + "\" \"%1\"";
    SetDefaultValue(HKEY_CLASSES_ROOT, ".kvs", "Kelvaro.Script");
    SetDefaultValue(HKEY_CLASSES_ROOT, ".kvr", "Kelvaro.Preset");
    SetDefaultValue(HKEY_CLASSES_ROOT, "Kelvaro.Script", "Script");
    SetDefaultValue(HKEY_CLASSES_ROOT, "Kelvaro.Script\\shell\\open\\command", command);
    SetDefaultValue(HKEY_CLASSES_ROOT, "Kelvaro.Preset", "Preset");
    SetDefaultValue(HKEY_CLASSES_ROOT, "Kelvaro.Preset\\shell\\open\\command", command);
}

std::string ProgramFilePath() {
    std::string path(MAX_PATH, '\0');
    for (;;) {
        const DWORD length =
            ::GetModuleFileNameA(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0) {
            return "";
        }
        if (length < path.size()) {
            path.resize(length);
            return path;
        }
        path.resize(path.size() * 2);
    }
}

} // namespace kelvaro::shell
