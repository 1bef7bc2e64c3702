// Application.ExeName: where the running program was started from.
#include "vcl/Forms.h"

#include <filesystem>
#include <system_error>

namespace vcl {

std::string TApplication::ExeName() const {
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::string() : self.string();
}

}  // namespace vcl
