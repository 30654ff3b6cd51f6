#include "DetachedLauncher.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

bool DetachedLauncher::openInBrowser (const juce::URL& url)
{
    // The same viewers, in the same order, as the framework tries.
    return openWithFirstViewer ({ "xdg-open", "/etc/alternatives/x-www-browser", "firefox", "mozilla",
                                  "google-chrome", "chromium-browser", "opera", "konqueror" },
                                url);
}

bool DetachedLauncher::openWithFirstViewer (const juce::StringArray& viewers, const juce::URL& url)
{
    // The shell's status 127 says a command was not found and 126 that it could not be
    // executed; any other status comes from a viewer that ran, 128 + n from one that signal
    // n ended. xdg-open alone says when it showed nothing: 3 when it found no tool for the
    // address, 4 when the tool it found failed. Its other statuses (1, a bad command line;
    // 2, a file not there) would be the same for every viewer.
    juce::StringArray arguments { url.toString (true) };
    arguments.addArray (viewers);
    return runShellScript ("url=$1; shift\n"
                           "result=127\n"
                           "for viewer in \"$@\"; do\n"
                           "    \"$viewer\" \"$url\"\n"
                           "    status=$?\n"
                           "    case $status in 126|127) continue ;; esac\n"
                           "    case ${viewer##*/}:$status in xdg-open:3|xdg-open:4) result=$status; continue ;; esac\n"
                           "    exit \"$status\"\n"
                           "done\n"
                           "exit \"$result\"\n",
                           arguments);
}

bool DetachedLauncher::runShellScript (const juce::String& script, const juce::StringArray& arguments)
{
    // Everything the forked processes need is made before forking: between fork and exec a
    // child of a process with other threads may only make plain system calls.
    std::vector<std::string> texts { "/bin/sh", "-c", script.toStdString(), "sh" };
    for (const auto& argument : arguments)
        texts.push_back (argument.toStdString());

    std::vector<char*> argv;
    for (auto& text : texts)
        argv.push_back (text.data());
    argv.push_back (nullptr);

    // Where the kernel cannot close them all at once (before 5.9), the descriptors are
    // closed one by one up to the process's limit.
    const auto openMax = sysconf (_SC_OPEN_MAX);
    const auto descriptorLimit = openMax > 0 ? (int) std::min (openMax, (long) INT_MAX) : 1024;

    const auto child = fork();
    if (child < 0)
        return false;

    if (child == 0)
    {
        setsid();

        const auto grandchild = fork();
        if (grandchild == 0)
        {
            if (close_range (3, ~0U, 0) != 0)
                closeEachDescriptor (3, descriptorLimit);
            execve (argv[0], argv.data(), environ);
            _exit (127);
        }

        _exit (grandchild < 0 ? 1 : 0);
    }

    int status = 0;
    while (waitpid (child, &status, 0) < 0)
        if (errno != EINTR)
            return false;

    return WIFEXITED (status) && WEXITSTATUS (status) == 0;
}

void DetachedLauncher::closeEachDescriptor (int lowest, int limit) noexcept
{
    for (auto descriptor = lowest; descriptor < limit; ++descriptor)
        close (descriptor);
}
