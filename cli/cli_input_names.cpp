// SPDX-License-Identifier: MIT
#include "cli_input_names.h"

#include "cli_failure.h"
#include "cli_files.h"
#include "line_reader.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace zantel::cli {

namespace {

// Turns the names on a command line into one flat list of inputs to read, keeping their order.
// ExpandInputNames passes them one by one to AddName, which appends to Files, or hands a list to
// AddList and a folder to AddFolder; both call back into AddName for what they find, with flags
// telling where the name came from. A problem with a name found that way goes to the shared Errors
// buffer and sets the caller's Trouble, and the walk goes on, while a list whose reading fails
// ends it with an exception.
class TExpander {
public:
    TExpander(bool ARecursive, TOutputBuffer& AErrors, bool& ATrouble)
        : Recursive(ARecursive), Errors(AErrors), Trouble(ATrouble) {}

    // Adds what Name stands for. Named: given on the command line, where a name that cannot be
    // opened is left for the reading to report, as any input is. Listed: named by a list or on
    // the command line, where a folder is read whatever Recursive says.
    void AddName(const std::string& Name, bool Named, bool Listed) {
        if (Name == "-") return Files.push_back(Name);
        // Only a name typed on the command line can be a list: a line "@x" inside a list, or a
        // file "@x" in a folder, is taken literally, so lists never nest.
        if (Named && Name.size() > 1 && Name[0] == '@') return AddList(Name.substr(1));
        struct stat Status;
        if (::stat(Name.c_str(), &Status) != 0) {
            // Kept at once, as the lstat below may overwrite errno.
            const int Error = errno;
            if (Named) return Files.push_back(Name);
            struct stat Link;
            // stat follows links and lstat does not, so ENOENT from the first and success from the
            // second mean that the link exists and its target does not.
            if (Error == ENOENT && ::lstat(Name.c_str(), &Link) == 0 && S_ISLNK(Link.st_mode))
                return Report(Name, "ligação simbólica sem destino");
            if (Error == ELOOP) return Report(Name, "ligações simbólicas em ciclo");
            return Report(Name, ErrorReason(Error));
        }
        if (S_ISDIR(Status.st_mode)) {
            // A folder met inside a folder has Listed false: without Recursive it is passed over
            // with no report.
            if (Listed || Recursive) AddFolder(Name, Status);
            return;
        }
        // Refused before the open below, which on a FIFO would wait for a writer.
        if (!S_ISREG(Status.st_mode) && !Named) return Report(Name, "não é um ficheiro normal");
        if (!Named) {
            const int Fd = ::open(Name.c_str(), O_RDONLY | O_CLOEXEC);
            if (Fd < 0) return Report(Name, ErrorReason(errno));
            ::close(Fd);
        }
        Files.push_back(Name);
    }

    std::vector<std::string> Files;

private:
    void Report(const std::string& Name, const std::string& What) {
        Errors.Append("zantel-cli: " + EscapeName(Name) + ": " + What + "; fica de fora\n");
        Trouble = true;
    }

    // Every regular file of the folder at Path, in byte order of name.
    void AddFolder(const std::string& Path, const struct stat& Status) {
        // Device and inode identify a folder whatever path leads to it. Open holds just the
        // folders on the current path, so two links side by side to one folder are both read, and
        // only a return into a folder still being walked is refused.
        const std::pair<dev_t, ino_t> Id{Status.st_dev, Status.st_ino};
        if (std::find(Open.begin(), Open.end(), Id) != Open.end())
            return Report(Path, "pasta já a ser lida (ligações simbólicas em ciclo)");
        DIR* const Folder = ::opendir(Path.c_str());
        if (!Folder) return Report(Path, ErrorReason(errno));
        std::vector<std::string> Names;
        // readdir returns null at the end and on failure alike; errno, cleared first, tells them
        // apart.
        errno = 0;
        while (const dirent* const Entry = ::readdir(Folder)) {
            const std::string_view Name = Entry->d_name;
            if (Name != "." && Name != "..") Names.emplace_back(Name);
        }
        const int Error = errno;
        ::closedir(Folder);
        if (Error != 0) return Report(Path, ErrorReason(Error));
        std::sort(Names.begin(), Names.end()); // bytes, not the locale's order
        Open.push_back(Id);
        const std::string Prefix = Path.ends_with('/') ? Path : Path + "/";
        for (const std::string& Name : Names)
            AddName(Prefix + Name, false, false);
        Open.pop_back();
    }

    // The names List holds, one a line, read by the line reader.
    void AddList(const std::string& List) {
        const TInputFile Input(List, false);
        runtime::TLineReader Reader(std::size_t{1} << 16);
        const int Error = Reader.ReadFrom(
            runtime::TFdSource{Input.Descriptor()},
            [&](std::string_view Line, std::uint64_t) {
                const auto Blank = [](char C) { return C == ' ' || C == '\t'; };
                while (!Line.empty() && Blank(Line.front()))
                    Line.remove_prefix(1);
                while (!Line.empty() && Blank(Line.back()))
                    Line.remove_suffix(1);
                // A "#" counts only at the start, so a name such as "a#b" is kept whole.
                if (!Line.empty() && Line.front() != '#') AddName(std::string(Line), false, true);
            },
            [] {});
        if (Error != 0) ThrowFileError(Input.ShownName(), Error);
    }

    bool Recursive;
    TOutputBuffer& Errors;
    bool& Trouble;
    std::vector<std::pair<dev_t, ino_t>> Open; // the folders being walked
};

} // namespace

bool MayHoldSeveral(const std::string& Name) {
    struct stat Status;
    return (Name.size() > 1 && Name[0] == '@') ||
           (Name != "-" && ::stat(Name.c_str(), &Status) == 0 && S_ISDIR(Status.st_mode));
}

std::vector<std::string> ExpandInputNames(const std::vector<std::string>& Names, bool Recursive,
                                          TOutputBuffer& Errors, bool& Trouble) {
    TExpander Expander(Recursive, Errors, Trouble);
    for (const std::string& Name : Names)
        Expander.AddName(Name, true, true);
    // Files is a member, not a local variable, so without the move it would be copied.
    return std::move(Expander.Files);
}

} // namespace zantel::cli
