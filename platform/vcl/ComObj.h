// The errors of COM calls as the class library raises them: a failed
// interface call becomes EOleSysError with its HRESULT, one with an error
// text of the server EOleException.
#pragma once

#include "vcl/SysUtils.h"
#include "win32/Windows.h"

namespace vcl {

class EOleError : public Exception {
public:
    using Exception::Exception;
};

class EOleSysError : public EOleError {
public:
    EOleSysError(std::string message, HRESULT errorCode) : EOleError(std::move(message)), ErrorCode(errorCode) {}
    HRESULT ErrorCode;
};

class EOleException : public EOleSysError {
public:
    using EOleSysError::EOleSysError;
};

}  // namespace vcl
