#pragma once

#include <mutex>
#include <set>
#include <string>
#include <vector>

// Keeps a batch from writing one file twice or writing over one of its own
// pictures, which two inputs of the same name in different folders, or an
// output folder that holds "m_" pictures given as inputs, would otherwise do.
// Paths are compared after making them absolute and resolving links. Claims
// may come from several threads at once.
class OutputGuard {
  public:
    explicit OutputGuard(const std::vector<std::string>& Inputs);

    // Records target as written in this run from the picture source. Throws
    // std::runtime_error when target is one of the other inputs or was
    // claimed before; source itself, read already, may be written over.
    void Claim(const std::string& Target, const std::string& Source);

    // The path as claims compare it: two targets of one such path are one
    // file.
    static std::string Resolved(const std::string& Path);

  private:
    std::set<std::string> Inputs;
    std::mutex Lock;
    std::set<std::string> Written;
};
