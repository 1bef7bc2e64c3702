// TRegistry: the class library's access to the registry, over the hive of
// win32/registry.h. Key names use "\"; a name with a leading "\" starts at
// the root key, any other at the open key (or the root key when none is open).
#pragma once

#include "vcl/Object.h"
#include "vcl/SysUtils.h"
#include "win32/Windows.h"

#include <string>
#include <vector>

namespace vcl {

class ERegistryException : public Exception {
public:
    using Exception::Exception;
};

class TRegistry : public TObject {
public:
    TRegistry() = default;
    // Ends the updates still open (see EndUpdate), reporting a failure on
    // standard error.
    ~TRegistry() override;

    // Only HKEY_CURRENT_USER holds keys; any other root opens nothing.
    HKEY RootKey = HKEY_CURRENT_USER;

    // With CanCreate, and in every write below, a registry file found
    // damaged is moved aside and the write goes to a new file; where it was
    // moved is said on standard error.
    bool OpenKey(const std::string& Key, bool CanCreate);
    void CloseKey();
    const std::string& CurrentPath() const { return FCurrentPath; }

    bool KeyExists(const std::string& Key);
    bool DeleteKey(const std::string& Key);
    bool ValueExists(const std::string& Name);

    // A missing value reads as the empty text; a value of a type other than
    // text or expandable text raises ERegistryException.
    std::string ReadString(const std::string& Name);
    // ReadString of each name in turn, ending before the first that reads as
    // the empty text (a list numbered on until its end), with one look at
    // the registry for all of them where ReadString looks for each.
    std::vector<std::string> ReadStrings(const std::vector<std::string>& Names);
    // A missing value or one of another type raises ERegistryException.
    int ReadInteger(const std::string& Name);
    void WriteString(const std::string& Name, const std::string& Value);
    void WriteInteger(const std::string& Name, int Value);

    // Many writes, one write of the file: from BeginUpdate to EndUpdate the
    // writes of this program are collected (and read back) in memory, and
    // EndUpdate writes them together; other programs see them from then on.
    // A failed write of the file raises ERegistryException at EndUpdate and
    // leaves the file as it was. Updates nest.
    void BeginUpdate();
    void EndUpdate();

private:
    std::string KeyPath(const std::string& Key) const;
    bool HasRoot() const { return RootKey == HKEY_CURRENT_USER; }

    bool FKeyOpen = false;
    std::string FCurrentPath;
    int FUpdating = 0;
    std::string FLastWritten;  // the value EndUpdate names when the write fails
};

}  // namespace vcl
