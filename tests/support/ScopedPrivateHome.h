#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

namespace test
{
/** Gives the process a fresh, empty home folder while alive and removes it afterwards, so
    the program's data folders (under Documents) and settings never touch the real user's
    files. Create it before the framework starts. */
class ScopedPrivateHome final
{
public:
    /** prefix: the start of the temporary folder's name under /tmp. */
    explicit ScopedPrivateHome (const std::string& prefix)
    {
        std::string pattern = "/tmp/" + prefix + "-XXXXXX";
        if (mkdtemp (pattern.data()) == nullptr)
            return;

        folder = pattern;
        setenv ("HOME", folder.c_str(), 1);
        for (const char* variable : { "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_DOCUMENTS_DIR" })
            unsetenv (variable);
    }

    ~ScopedPrivateHome()
    {
        std::error_code ignored;
        if (! folder.empty())
            std::filesystem::remove_all (folder, ignored);
    }

    /** False when no folder could be made (HOME is then left as it was). */
    bool isValid() const noexcept { return ! folder.empty(); }

    ScopedPrivateHome (const ScopedPrivateHome&) = delete;
    ScopedPrivateHome& operator= (const ScopedPrivateHome&) = delete;

private:
    std::string folder;
};
} // namespace test
