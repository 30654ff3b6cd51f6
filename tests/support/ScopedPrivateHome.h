#pragma once

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace test
{
/** Gives the process a fresh, empty home folder while alive and removes it afterwards, so
    the program's data folders (under Documents) and settings never touch the real user's
    files. Create it before the framework starts; the home folder it replaces comes back
    when it ends. */
class ScopedPrivateHome final
{
public:
    /** prefix: the start of the temporary folder's name under /tmp. homeName: when given,
        the home folder is a folder of that name inside the temporary one, made from its
        bytes as they are (a name that is not UTF-8, as Latin-1 "Jos\xe9"), through the
        system's own calls. */
    explicit ScopedPrivateHome (const std::string& prefix, const std::string& homeName = {})
    {
        std::string pattern = "/tmp/" + prefix + "-XXXXXX";
        if (mkdtemp (pattern.data()) == nullptr)
            return;

        auto home = homeName.empty() ? pattern : pattern + "/" + homeName;
        if (! homeName.empty() && ::mkdir (home.c_str(), 0700) != 0)
        {
            ::rmdir (pattern.c_str());
            return;
        }

        folder = pattern;
        homeFolder = home;
        if (const char* previous = std::getenv ("HOME"))
            previousHome = previous;

        setenv ("HOME", homeFolder.c_str(), 1);
        for (const char* variable : { "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_DOCUMENTS_DIR" })
            unsetenv (variable);
    }

    ~ScopedPrivateHome()
    {
        if (folder.empty())
            return;

        if (previousHome.has_value())
            setenv ("HOME", previousHome->c_str(), 1);

        std::error_code ignored;
        std::filesystem::remove_all (folder, ignored);
    }

    /** False when no folder could be made (HOME is then left as it was). */
    bool isValid() const noexcept { return ! folder.empty(); }

    /** The temporary folder under /tmp: the home folder, or the one that holds it. */
    const std::string& getFolder() const noexcept { return folder; }

    /** The home folder's path, byte for byte. */
    const std::string& getHome() const noexcept { return homeFolder; }

    /** Every path below the temporary folder (links not followed), relative to it, byte
        for byte and sorted: what a test compares to see what was made there. The cache that
        the desktop's libraries keep in any home folder (~/.cache) is left out. */
    std::vector<std::string> everythingMade() const
    {
        std::vector<std::string> paths;
        std::error_code error;
        const auto cache = homeFolder + "/.cache";
        for (std::filesystem::recursive_directory_iterator entry (folder, error), end; ! error && entry != end;
             entry.increment (error))
            if (entry->path().string().rfind (cache, 0) != 0)
                paths.push_back (entry->path().lexically_relative (folder).string());

        std::sort (paths.begin(), paths.end());
        return paths;
    }

    ScopedPrivateHome (const ScopedPrivateHome&) = delete;
    ScopedPrivateHome& operator= (const ScopedPrivateHome&) = delete;

private:
    std::string folder, homeFolder;
    std::optional<std::string> previousHome;
};
} // namespace test
