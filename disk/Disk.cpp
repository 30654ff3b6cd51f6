#include "Disk.h"
#include "RegularFileInputStream.h"
#include "StrictUtf8.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

const char* const Disk::temporaryPrefix = ".VESKA-";

namespace
{
/** As many links as the system follows in one path before it gives up (ELOOP). */
constexpr int maximumLinkHops = 40;
constexpr size_t copyChunkBytes = 65536;
constexpr int temporaryNameAttempts = 64;

juce::Result failure (const juce::String& what, int error)
{
    return juce::Result::fail (what + ": " + juce::String (std::strerror (error)));
}

/** The folder part and the name part of an absolute path. */
std::pair<std::string, std::string> splitPath (const std::string& path)
{
    const auto slash = path.find_last_of ('/');
    if (slash == std::string::npos)
        return { ".", path };

    return { slash == 0 ? std::string ("/") : path.substr (0, slash), path.substr (slash + 1) };
}

std::string childOf (const std::string& folder, const std::string& name)
{
    return folder == "/" ? "/" + name : folder + "/" + name;
}

/** The names of path, in order; a path ending in "/" gets a last "." (it names a folder). */
std::vector<std::string> namesOf (const std::string& path)
{
    std::vector<std::string> names;
    for (size_t start = 0; start < path.size();)
    {
        const auto slash = std::min (path.find ('/', start), path.size());
        if (slash > start)
            names.push_back (path.substr (start, slash - start));
        start = slash + 1;
    }

    if (! path.empty() && path.back() == '/')
        names.emplace_back (".");

    return names;
}

/** The place a write of path replaces or makes, found name by name as the system finds it:
    each link's text is read against the real folder the link sits in, a ".." leaves that
    real folder, and every link followed on the way, in a folder's name or at the end,
    counts against one budget of maximumLinkHops, as the system counts them for one path.
    None, with error set, when the place is not a regular file or a free name in an
    existing folder. */
std::optional<std::string> resolveForWriting (const std::string& path, int& error)
{
    std::string folder = "/";
    if (path.empty() || path.front() != '/')
    {
        char workingFolder[PATH_MAX];
        if (::getcwd (workingFolder, sizeof (workingFolder)) == nullptr)
        {
            error = errno;
            return std::nullopt;
        }
        folder = workingFolder;
    }

    // The names still to walk, the next one last.
    auto pending = namesOf (path);
    std::reverse (pending.begin(), pending.end());
    int linksFollowed = 0;

    if (pending.empty())
    {
        error = EISDIR;
        return std::nullopt;
    }

    while (! pending.empty())
    {
        const auto name = std::move (pending.back());
        pending.pop_back();
        const bool isLast = pending.empty();

        // A name that can only be a folder ("x/", "x/.", "x/..") ends nothing to write.
        if (name == "." || name == "..")
        {
            if (isLast)
            {
                error = EISDIR;
                return std::nullopt;
            }
            if (name == "..")
                folder = splitPath (folder).first;
            continue;
        }

        const auto place = childOf (folder, name);
        struct stat status {};
        if (::lstat (place.c_str(), &status) != 0)
        {
            error = errno;
            if (error == ENOENT && isLast)
                return place; // a free name: the write makes the file there

            return std::nullopt;
        }

        if (S_ISLNK (status.st_mode))
        {
            if (++linksFollowed > maximumLinkHops)
            {
                error = ELOOP;
                return std::nullopt;
            }

            char text[PATH_MAX];
            const auto length = ::readlink (place.c_str(), text, sizeof (text) - 1);
            if (length <= 0)
            {
                error = length == 0 ? ENOENT : errno;
                return std::nullopt;
            }

            const std::string linkText (text, (size_t) length);
            if (linkText.front() == '/')
                folder = "/";

            auto names = namesOf (linkText);
            if (names.empty())
                names.emplace_back ("."); // a link to "/"
            pending.insert (pending.end(), names.rbegin(), names.rend());
            continue;
        }

        if (S_ISDIR (status.st_mode))
        {
            if (isLast)
            {
                error = EISDIR;
                return std::nullopt;
            }
            folder = place;
            continue;
        }

        if (! isLast)
        {
            error = ENOTDIR;
            return std::nullopt;
        }

        if (S_ISREG (status.st_mode))
            return place;

        error = EINVAL; // a named pipe, a device or a socket
        return std::nullopt;
    }

    error = EISDIR;
    return std::nullopt;
}

std::string temporaryName()
{
    juce::uint32 random = 0;
    if (::getrandom (&random, sizeof (random), GRND_NONBLOCK) != (ssize_t) sizeof (random))
        random = (juce::uint32) juce::Time::getHighResolutionTicks() ^ ((juce::uint32) ::getpid() << 16);

    char name[Disk::temporaryNameBytes + 1];
    std::snprintf (name, sizeof (name), "%s%08x.tmp", Disk::temporaryPrefix, (unsigned) random);
    return name;
}

bool writeAll (int descriptor, const char* bytes, size_t size)
{
    while (size > 0)
    {
        const auto written = ::write (descriptor, bytes, size);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
        {
            if (written == 0)
                errno = ENOSPC;
            return false;
        }

        bytes += written;
        size -= (size_t) written;
    }

    return true;
}

/** Gives the new file the old one's permissions. The set-user-ID, set-group-ID and sticky
    bits only while the new file has the old one's owner and group (the same user replacing
    their own file, or root): on a file of another owner they would lend the writer's rights
    to whoever runs it. */
bool keepPermissions (int descriptor, const struct stat& old)
{
    struct stat now {};
    if (::fstat (descriptor, &now) != 0)
        return false;

    auto mode = old.st_mode & 0777;
    if (now.st_uid == old.st_uid && now.st_gid == old.st_gid)
        mode |= old.st_mode & (S_ISUID | S_ISGID | S_ISVTX);

    return ::fchmod (descriptor, mode) == 0;
}

/** Puts the folder's entries (a rename just made) on the disk: 0, or the errno of a sync
    that failed. A folder that cannot be opened to be synced (one that may be written but
    not read) or on a file system that syncs no folders counts as synced: nothing more can
    be done for it. */
int syncFolder (const std::string& folder)
{
    const auto descriptor = ::open (folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0)
        return errno == EACCES || errno == EPERM ? 0 : errno;

    auto error = ::fsync (descriptor) == 0 ? 0 : errno;
    ::close (descriptor);

    if (error == EINVAL || error == EROFS || error == ENOTSUP)
        error = 0;

    return error;
}

/** Makes a temporary file beside the resolved place, has writeContents fill it, puts it
    on the disk and renames it over the place. Removes it on any failure. */
juce::Result replace (const juce::File& file, const std::function<bool (int descriptor)>& writeContents)
{
    const auto wanted = file.getFullPathName();
    if (wanted.isEmpty())
        return juce::Result::fail ("no file");

    int error = 0;
    const auto place = resolveForWriting (wanted.toStdString(), error);
    if (! place.has_value())
        return failure (wanted + " may not be written", error);

    const auto folder = splitPath (*place).first;
    struct stat old {};
    const bool replacesFile = ::stat (place->c_str(), &old) == 0;

    std::string temporary;
    int descriptor = -1;
    for (int attempt = 0; attempt < temporaryNameAttempts && descriptor < 0; ++attempt)
    {
        temporary = childOf (folder, temporaryName());
        descriptor = ::open (temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (descriptor < 0 && errno != EEXIST)
            return failure (juce::String (folder) + " may not be written", errno);
    }

    if (descriptor < 0)
        return failure (juce::String (folder) + " has no free temporary name", EEXIST);

    // The permissions are set once the bytes are in: a write by anyone but root clears the
    // set-user-ID and set-group-ID bits.
    bool ok = writeContents (descriptor) && (! replacesFile || keepPermissions (descriptor, old))
              && ::fsync (descriptor) == 0;
    error = errno;
    if (::close (descriptor) != 0 && ok)
    {
        ok = false;
        error = errno;
    }

    if (ok && ::rename (temporary.c_str(), place->c_str()) != 0)
    {
        ok = false;
        error = errno;
    }

    if (! ok)
    {
        ::unlink (temporary.c_str());
        return failure (wanted + " was not written", error);
    }

    // Until its folder is on the disk, a power cut can bring the old file back.
    if (const auto folderError = syncFolder (folder); folderError != 0)
        return failure (wanted + " was written, but its folder could not be put on the disk", folderError);

    return juce::Result::ok();
}

/** Renames from to to unless to exists: answers 0, or errno (EEXIST when it exists). */
int renameWithoutReplacing (const std::string& from, const std::string& to)
{
    if (::renameat2 (AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return 0;

    if (errno != EINVAL && errno != ENOSYS)
        return errno;

    // A file system without that flag: looked at first, which leaves a short race.
    struct stat status {};
    if (::lstat (to.c_str(), &status) == 0)
        return EEXIST;

    return ::rename (from.c_str(), to.c_str()) == 0 ? 0 : errno;
}
} // namespace

Disk::Read Disk::readWhole (const juce::File& file, size_t maximumBytes)
{
    Read result;
    RegularFileInputStream input (file);

    if (input.isNotRegularFile())
    {
        result.outcome = Read::Outcome::notRegularFile;
        return result;
    }

    if (! input.openedOk())
    {
        result.error = input.getOpenError();
        result.outcome = result.error == ENOENT ? Read::Outcome::missing : Read::Outcome::failed;
        return result;
    }

    result.device = input.getDevice();
    result.inode = input.getInode();

    if ((juce::uint64) input.getTotalLength() > (juce::uint64) maximumBytes)
    {
        result.outcome = Read::Outcome::tooLarge;
        return result;
    }

    // The file may have grown since it was opened: reading goes on to its real end, and
    // stops one byte past the limit.
    auto& contents = result.bytes;
    size_t used = 0;
    auto capacity = (size_t) input.getTotalLength() + 1;

    for (;;)
    {
        contents.setSize (capacity, false);
        const auto wanted = (int) std::min (capacity - used, (size_t) std::numeric_limits<int>::max());
        const auto got = input.read (static_cast<char*> (contents.getData()) + used, wanted);
        used += (size_t) got;

        if (input.hadReadError())
        {
            result.bytes.reset();
            result.error = EIO;
            result.outcome = Read::Outcome::failed;
            return result;
        }

        if (used > maximumBytes)
        {
            result.bytes.reset();
            result.outcome = Read::Outcome::tooLarge;
            return result;
        }

        if (got < wanted)
        {
            contents.setSize (used, false);
            result.outcome = Read::Outcome::read;
            return result;
        }

        capacity = std::min (capacity * 2, maximumBytes + 1);
    }
}

juce::Result Disk::writeAtomically (const juce::File& file, const void* data, size_t size)
{
    return replace (file, [&] (int descriptor) { return writeAll (descriptor, static_cast<const char*> (data), size); });
}

juce::Result Disk::copy (const juce::File& source, const juce::File& target, size_t maximumBytes)
{
    RegularFileInputStream input (source);
    if (! input.openedOk())
        return failure (source.getFullPathName() + " could not be read",
                        input.isNotRegularFile() ? EINVAL : input.getOpenError());

    const auto length = input.getTotalLength();
    if ((juce::uint64) length > (juce::uint64) maximumBytes)
        return failure (source.getFullPathName() + " is too large", EFBIG);

    return replace (target, [&] (int descriptor)
    {
        juce::HeapBlock<char> chunk (copyChunkBytes);
        for (auto left = length; left > 0;)
        {
            const auto wanted = (int) std::min ((juce::int64) copyChunkBytes, left);
            if (input.read (chunk.get(), wanted) != wanted)
            {
                errno = EIO; // short or failed: the copy would not be the file
                return false;
            }

            if (! writeAll (descriptor, chunk.get(), (size_t) wanted))
                return false;

            left -= wanted;
        }
        return true;
    });
}

juce::File Disk::setAside (const juce::File& file, const Read& read, const juce::String& suffix)
{
    if (! read.wasJudged() || suffix.isEmpty() || file.getFullPathName().isEmpty())
        return {};

    int error = 0;
    const auto place = resolveForWriting (file.getFullPathName().toStdString(), error);
    if (! place.has_value())
        return {};

    // Only the very file that was judged: not one put there since, and never anything but
    // a regular file.
    struct stat status {};
    if (::lstat (place->c_str(), &status) != 0 || ! S_ISREG (status.st_mode)
        || (juce::uint64) status.st_dev != read.device || (juce::uint64) status.st_ino != read.inode)
        return {};

    const auto base = *place + suffix.toStdString();
    for (int number = 0; number < Disk::maximumBackups; ++number)
    {
        const auto backup = number == 0 ? base : base + "." + std::to_string (number);
        const auto result = renameWithoutReplacing (*place, backup);
        if (result == 0)
            return juce::File (juce::String::fromUTF8 (backup.c_str()));
        if (result != EEXIST)
            return {};
    }

    return {};
}

juce::File Disk::writeTarget (const juce::File& file)
{
    int error = 0;
    const auto place = resolveForWriting (file.getFullPathName().toStdString(), error);
    return place.has_value() ? juce::File (juce::String::fromUTF8 (place->c_str())) : juce::File();
}

bool Disk::isInside (const juce::File& file, const juce::File& folder)
{
    std::string prefix (folder.getFullPathName().toRawUTF8());
    if (prefix.empty())
        return false;
    if (prefix.back() != '/')
        prefix += '/';

    const std::string path (file.getFullPathName().toRawUTF8());
    if (path.size() <= prefix.size() || path.compare (0, prefix.size(), prefix) != 0)
        return false;

    const auto below = "/" + path.substr (prefix.size()) + "/";
    return below.find ("/../") == std::string::npos && below.find ("/./") == std::string::npos;
}

bool Disk::isHeldExactly (const juce::File& file)
{
    const auto* path = file.getFullPathName().toRawUTF8();
    return StrictUtf8::isValid (path, std::strlen (path));
}

bool Disk::isRegularFile (const juce::File& file)
{
    struct stat status {};
    const auto path = file.getFullPathName();
    return path.isNotEmpty() && ::stat (path.toRawUTF8(), &status) == 0 && S_ISREG (status.st_mode);
}
