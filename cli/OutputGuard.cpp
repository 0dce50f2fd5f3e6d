#include "cli/OutputGuard.h"

#include <filesystem>
#include <stdexcept>

namespace {

std::string Resolved(const std::string& path) {
    std::error_code ec;
    std::filesystem::path resolved = std::filesystem::weakly_canonical(path, ec);
    return ec ? path : resolved.string();
}

} // namespace

OutputGuard::OutputGuard(const std::vector<std::string>& names) {
    for (const std::string& name : names)
        inputs.insert(Resolved(name));
}

void OutputGuard::Claim(const std::string& target, const std::string& source) {
    std::string resolved = Resolved(target);
    if (resolved != Resolved(source) && inputs.contains(resolved))
        throw std::runtime_error("not written: it is another picture of this run");
    if (!written.insert(resolved).second)
        throw std::runtime_error("not written: an earlier picture of this run was saved under this name");
}
