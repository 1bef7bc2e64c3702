// The class library's exception base and the routines of SysUtils the suite calls.
#pragma once

#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <exception>
#include <string>
#include <sys/stat.h>

namespace vcl {

// What escapes an event handler reaches the application's error box with
// Message as its text.
class Exception : public std::exception {
public:
    explicit Exception(std::string message) : FMessage(std::move(message)) {}
    const std::string& Message() const { return FMessage; }
    const char* what() const noexcept override { return FMessage.c_str(); }

private:
    std::string FMessage;
};

class EOutOfResources : public Exception {
public:
    using Exception::Exception;
};

// A text that is no number ("'%s' is not a valid integer value").
class EConvertError : public Exception {
public:
    using Exception::Exception;
};

// Texts equal but for the case of ASCII letters, as SameText compares them.
inline bool SameText(const std::string& A, const std::string& B) {
    if (A.size() != B.size()) return false;
    for (size_t i = 0; i < A.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(A[i])) != std::tolower(static_cast<unsigned char>(B[i]))) return false;
    }
    return true;
}

// The system's text for a Windows error code: the text of the matching
// system error here, without a closing full stop.
inline std::string SysErrorMessage(uint32_t ErrorCode) {
    int error = 0;
    switch (ErrorCode) {
    case 2: error = ENOENT; break;     // ERROR_FILE_NOT_FOUND
    case 3: error = ENOTDIR; break;    // ERROR_PATH_NOT_FOUND
    case 5: error = EACCES; break;     // ERROR_ACCESS_DENIED
    case 8: error = ENOMEM; break;     // ERROR_NOT_ENOUGH_MEMORY
    case 29: error = EIO; break;       // ERROR_WRITE_FAULT
    case 87: error = EINVAL; break;    // ERROR_INVALID_PARAMETER
    case 112: error = ENOSPC; break;   // ERROR_DISK_FULL
    case 183: error = EEXIST; break;   // ERROR_ALREADY_EXISTS
    case 223: error = EFBIG; break;    // ERROR_FILE_TOO_LARGE
    default: return "System error, code " + std::to_string(ErrorCode);
    }
    return std::strerror(error);
}

inline std::string UpperCase(std::string S) {
    for (char& c : S) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return S;
}

// The folder part of a path, with its trailing delimiter ("" when none).
inline std::string ExtractFilePath(const std::string& FileName) {
    const size_t slash = FileName.find_last_of('/');
    return slash == std::string::npos ? std::string() : FileName.substr(0, slash + 1);
}

// Whether a file of that name exists; a folder is not a file.
inline bool FileExists(const std::string& FileName) {
    struct stat st {};
    return ::stat(FileName.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

inline bool DirectoryExists(const std::string& Directory) {
    struct stat st {};
    return ::stat(Directory.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace vcl
