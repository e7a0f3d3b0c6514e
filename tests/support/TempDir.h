#pragma once
// A fresh folder under /tmp for one test, removed with everything in it when the test ends.
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>

class TempDir {
public:
    explicit TempDir(const std::string& prefix) {
        std::string pattern = "/tmp/" + prefix + "-XXXXXX";
        if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp " + pattern);
        m_path = pattern;
    }
    ~TempDir() {
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return m_path; }

private:
    std::string m_path;
};

// A fresh folder as the working directory (where the program keeps its handle file); the old one
// comes back before the folder is removed.
class TempWorkingDir : public TempDir {
public:
    explicit TempWorkingDir(const std::string& prefix)
        : TempDir(prefix), m_old(std::filesystem::current_path()) {
        std::filesystem::current_path(path());
    }
    ~TempWorkingDir() {
        std::error_code ignored;
        std::filesystem::current_path(m_old, ignored);
    }
    TempWorkingDir(const TempWorkingDir&) = delete;
    TempWorkingDir& operator=(const TempWorkingDir&) = delete;

private:
    std::filesystem::path m_old;
};

// A private runtime folder (XDG_RUNTIME_DIR): the instance lock and socket of one test only.
// The variable is put back as it was when the test ends.
class PrivateRuntimeDir : public TempDir {
public:
    explicit PrivateRuntimeDir(const std::string& prefix) : TempDir(prefix) {
        if (const char* old = std::getenv("XDG_RUNTIME_DIR")) m_old = old;
        ::setenv("XDG_RUNTIME_DIR", path().c_str(), 1);
    }
    ~PrivateRuntimeDir() {
        if (m_old)
            ::setenv("XDG_RUNTIME_DIR", m_old->c_str(), 1);
        else
            ::unsetenv("XDG_RUNTIME_DIR");
    }
    PrivateRuntimeDir(const PrivateRuntimeDir&) = delete;
    PrivateRuntimeDir& operator=(const PrivateRuntimeDir&) = delete;

private:
    std::optional<std::string> m_old;
};
