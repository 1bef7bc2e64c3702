// TRegistry: the class library's access to the registry, over the hive of
// win32/registry.h. Key names use "\"; a name with a leading "\" starts at
// the root key, any other at the open key (or the root key when none is open).
#pragma once

#include "vcl/Object.h"
#include "vcl/SysUtils.h"
#include "win32/Windows.h"

#include <string>

namespace vcl {

class ERegistryException : public Exception {
public:
    using Exception::Exception;
};

class TRegistry : public TObject {
public:
    TRegistry() = default;

    // Only HKEY_CURRENT_USER holds keys; any other root opens nothing.
    HKEY RootKey = HKEY_CURRENT_USER;

    bool OpenKey(const std::string& Key, bool CanCreate);
    void CloseKey();
    const std::string& CurrentPath() const { return FCurrentPath; }

    bool KeyExists(const std::string& Key);
    bool DeleteKey(const std::string& Key);
    bool ValueExists(const std::string& Name);

    // A missing value reads as the empty text; a value of another type
    // raises ERegistryException.
    std::string ReadString(const std::string& Name);
    // A missing value or one of another type raises ERegistryException.
    int ReadInteger(const std::string& Name);
    void WriteString(const std::string& Name, const std::string& Value);
    void WriteInteger(const std::string& Name, int Value);

private:
    std::string KeyPath(const std::string& Key) const;
    bool HasRoot() const { return RootKey == HKEY_CURRENT_USER; }

    bool FKeyOpen = false;
    std::string FCurrentPath;
};

}  // namespace vcl
