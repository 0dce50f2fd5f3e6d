/*
 * Compares resolved paths to refuse an output that would replace another input or an earlier
 * output.
 */
#include "cli/OutputGuard.h"

#include <filesystem>
#include <stdexcept>

// Part of the path may not exist yet, as an output often does not. If resolving fails, the path is
// compared as given.
std::string OutputGuard::Resolved(const std::string& Path) {
    std::error_code ec;
    std::filesystem::path resolved = std::filesystem::weakly_canonical(Path, ec);
    return ec ? Path : resolved.string();
}

OutputGuard::OutputGuard(const std::vector<std::string>& Names) {
    for (const std::string& name : Names)
        Inputs.insert(Resolved(name));
}

void OutputGuard::Claim(const std::string& Target, const std::string& Source) {
    std::string resolved = Resolved(Target);
    if (resolved != Resolved(Source) && Inputs.contains(resolved))
        throw std::runtime_error("not written: it is another picture of this run");
    // Only Written changes after construction, so Inputs is read without the lock.
    const std::lock_guard<std::mutex> lock(Lock);
    if (!Written.insert(std::move(resolved)).second)
        throw std::runtime_error("not written: an earlier picture of this run was saved under this name");
}
