// The class library's exception base and the routines of SysUtils the suite calls.
#pragma once

#include <exception>
#include <string>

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

}  // namespace vcl
