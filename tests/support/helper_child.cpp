// The suite's stand-in for svn: does, step by step, what a test asks of it.
//
// The steps come from QBHELPER_SCRIPT (the plugin starts it with svn's
// arguments, which it ignores), or from the arguments after "--":
//   out N / err N        write N pattern bytes to standard output / error
//   mixed N              N pattern bytes to each, interleaved in 4 KiB pieces
//   say TEXT / warn TEXT write TEXT (\n and \t understood) to stdout / stderr
//   stdin                read standard input to its end, then say "stdin:<bytes>"
//   echo-stdin           read standard input to its end and write it to stdout
//   args FILE            write every argument, each followed by a NUL, to FILE;
//                        a first --non-interactive (which Run gives every
//                        command) is left out
//   all-args FILE        the same, leaving nothing out
//   fds FILE             write the open descriptor numbers, one a line, to FILE
//   tofile FILE          from now on write standard output into FILE
//   keep-file FILE       copy the file named after a --file argument to FILE
//   errfile FILE         from now on write standard error into FILE
//   env NAME             say "NAME=value" or "NAME unset"
//   cwd                  say the folder it runs in, and a line end
//   sleep MS             sleep
//   ignore-int           ignore SIGINT from now on
//   grandchild MS FILE   leave a grandchild that holds the output pipes MS ms,
//                        then creates FILE (none when FILE is "-")
//   chatter MS           leave a grandchild that ignores the break and writes a
//                        line to stderr every 100 ms for MS ms
//   signal N             end by signal N
//   login USER PASSWORD  stand in for svn at svn://server/repo, a server of
//                        realm "<svn://server:3690> Helper" that wants a
//                        log-in: with --force-interactive, svn's prompt for
//                        that realm (and its end at the empty input); else
//                        the record filed for that realm under --config-dir
//                        (auth/svn.simple), or --username with the password
//                        on standard input (--password-from-stdin), must
//                        hold USER and PASSWORD; without either, svn's error
//                        for missing credentials
//   exit CODE            end with CODE (default 0)
//   for WORD             the steps after it, up to the next "for", run only
//                        when one of the arguments is WORD (a subcommand)
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#if !defined(_WIN32)
#include <dirent.h>
#include <unistd.h>
#else
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#endif

namespace {

constexpr char kPattern[] = "0123456789abcdefghijklmnopqrstuvwxyz\n";
constexpr std::size_t kPatternLength = sizeof kPattern - 1;

FILE* output = stdout;

void WritePattern(FILE* stream, std::size_t count, std::size_t& position) {
    char buffer[1 << 16];
    while (count > 0) {
        const std::size_t piece = count < sizeof buffer ? count : sizeof buffer;
        for (std::size_t i = 0; i < piece; ++i) buffer[i] = kPattern[(position + i) % kPatternLength];
        std::fwrite(buffer, 1, piece, stream);
        position += piece;
        count -= piece;
    }
    std::fflush(stream);
}

std::string Unescape(const std::string& text) {
    std::string result;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size()) {
            const char next = text[++i];
            result += next == 'n' ? '\n' : next == 't' ? '\t' : next;
        } else {
            result += text[i];
        }
    }
    return result;
}

void WriteOpenDescriptors(const std::string& file) {
    // Listed before the file is opened, so that its own descriptor is not among them.
    std::vector<int> open;
#if !defined(_WIN32)
    DIR* folder = opendir("/proc/self/fd");
    const int own = folder ? dirfd(folder) : -1;
    while (folder) {
        dirent* entry = readdir(folder);
        if (!entry) break;
        if (entry->d_name[0] == '.') continue;
        const int fd = std::atoi(entry->d_name);
        if (fd != own) open.push_back(fd);
    }
    if (folder) closedir(folder);
#endif
    std::sort(open.begin(), open.end());
    std::ofstream list(file);
    for (int fd : open) list << fd << '\n';
}

constexpr char kHelperRealm[] = "<svn://server:3690> Helper";

// The text of every file in folder.
std::vector<std::string> FileTexts(const std::string& folder) {
    std::vector<std::string> texts;
    std::vector<std::string> names;
#if !defined(_WIN32)
    if (DIR* listing = opendir(folder.c_str())) {
        while (dirent* entry = readdir(listing))
            if (entry->d_name[0] != '.') names.emplace_back(entry->d_name);
        closedir(listing);
    }
#else
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((folder + "\\*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            if (found.cFileName[0] != '.') names.emplace_back(found.cFileName);
        } while (FindNextFileA(search, &found));
        FindClose(search);
    }
#endif
    for (const std::string& name : names) {
        std::ifstream file(folder + "/" + name, std::ios::binary);
        std::stringstream text;
        text << file.rdbuf();
        texts.push_back(text.str());
    }
    return texts;
}

// "K len\nkey\nV len\nvalue\n" of a record, as svn writes it.
std::string RecordEntry(const std::string& key, const std::string& value) {
    return "K " + std::to_string(key.size()) + "\n" + key + "\nV " + std::to_string(value.size()) + "\n" + value + "\n";
}

std::string ReadStandardInput() {
    std::string text;
    char buffer[4096];
    while (std::size_t got = std::fread(buffer, 1, sizeof buffer, stdin)) text.append(buffer, got);
    return text;
}

void Chatter(unsigned long long milliseconds) {
    for (unsigned long long waited = 0; waited < milliseconds; waited += 100) {
        std::fputs("chatter\n", stderr);
        std::fflush(stderr);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

#if defined(_WIN32)
// A copy of this program that inherits the standard handles, running steps.
bool StartCopy(std::string line) {
    char self[MAX_PATH];
    const DWORD length = GetModuleFileNameA(nullptr, self, MAX_PATH);
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION started{};
    if (length == 0 || length >= MAX_PATH ||
        !CreateProcessA(self, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &started))
        return false;
    CloseHandle(started.hThread);
    CloseHandle(started.hProcess);
    return true;
}
#endif

std::vector<std::string> Steps(int argc, char** argv) {
    std::vector<std::string> steps;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--") == 0) {
            for (int j = i + 1; j < argc; ++j) steps.emplace_back(argv[j]);
            return steps;
        }
    }
    if (const char* script = std::getenv("QBHELPER_SCRIPT")) {
        // Words, with single quotes around a word that holds blanks.
        std::string word;
        bool quoted = false, any = false;
        for (const char* c = script; *c; ++c) {
            if (*c == '\'') {
                quoted = !quoted;
                any = true;
                continue;
            }
            if (*c == ' ' && !quoted) {
                if (any) steps.push_back(word);
                word.clear();
                any = false;
                continue;
            }
            word += *c;
            any = true;
        }
        if (any) steps.push_back(word);
    }
    return steps;
}

// The steps without the "for WORD" sections whose WORD is not among the
// arguments.
std::vector<std::string> ForThisCommand(const std::vector<std::string>& steps, int argc, char** argv) {
    std::vector<std::string> kept;
    bool active = true;
    for (std::size_t i = 0; i < steps.size(); ++i) {
        if (steps[i] == "for" && i + 1 < steps.size()) {
            active = false;
            for (int a = 1; a < argc; ++a) active = active || steps[i + 1] == argv[a];
            ++i;
            continue;
        }
        if (active) kept.push_back(steps[i]);
    }
    return kept;
}

}  // namespace

int main(int argc, char** argv) {
#if defined(_WIN32)
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
    _setmode(_fileno(stdin), _O_BINARY);
#endif
    const std::vector<std::string> steps = ForThisCommand(Steps(argc, argv), argc, argv);
    std::size_t outPosition = 0, errPosition = 0;
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const std::string& step = steps[i];
        const std::string value = i + 1 < steps.size() ? steps[i + 1] : std::string();
        auto number = [&] {
            ++i;
            return std::strtoull(value.c_str(), nullptr, 10);
        };
        if (step == "out") {
            WritePattern(output, number(), outPosition);
        } else if (step == "err") {
            WritePattern(stderr, number(), errPosition);
        } else if (step == "mixed") {
            std::size_t left = number();
            while (left > 0) {
                const std::size_t piece = left < 4096 ? left : 4096;
                WritePattern(output, piece, outPosition);
                WritePattern(stderr, piece, errPosition);
                left -= piece;
            }
        } else if (step == "say" || step == "warn") {
            ++i;
            const std::string text = Unescape(value);
            std::fwrite(text.data(), 1, text.size(), step == "say" ? output : stderr);
            std::fflush(step == "say" ? output : stderr);
        } else if (step == "stdin") {
            std::fprintf(output, "stdin:%zu\n", ReadStandardInput().size());
            std::fflush(output);
        } else if (step == "echo-stdin") {
            const std::string text = ReadStandardInput();
            std::fwrite(text.data(), 1, text.size(), output);
            std::fflush(output);
        } else if (step == "args" || step == "all-args") {
            ++i;
            std::ofstream file(value, std::ios::binary);
            int first = 1;
            if (step == "args" && argc > 1 && std::strcmp(argv[1], "--non-interactive") == 0) first = 2;
            for (int a = first; a < argc; ++a) file << argv[a] << '\0';
        } else if (step == "fds") {
            ++i;
            WriteOpenDescriptors(value);
        } else if (step == "env") {
            ++i;
            const char* found = std::getenv(value.c_str());
            if (found) std::fprintf(output, "%s=%s\n", value.c_str(), found);
            else std::fprintf(output, "%s unset\n", value.c_str());
            std::fflush(output);
        } else if (step == "cwd") {
            char folder[32768] = {};
#if defined(_WIN32)
            if (!::GetCurrentDirectoryA(sizeof folder, folder)) return 5;
#else
            if (!::getcwd(folder, sizeof folder)) return 5;
#endif
            std::fprintf(output, "%s\n", folder);
            std::fflush(output);
        } else if (step == "keep-file") {
            ++i;
            for (int a = 1; a + 1 < argc; ++a) {
                if (std::strcmp(argv[a], "--file") != 0) continue;
                std::ifstream from(argv[a + 1], std::ios::binary);
                std::ofstream(value, std::ios::binary) << from.rdbuf();
            }
        } else if (step == "errfile") {
            ++i;
            if (!std::freopen(value.c_str(), "wb", stderr)) return 3;
        } else if (step == "tofile") {
            ++i;
            output = std::fopen(value.c_str(), "wb");
            if (!output) return 3;
        } else if (step == "sleep") {
            std::this_thread::sleep_for(std::chrono::milliseconds(number()));
        } else if (step == "ignore-int") {
            std::signal(SIGINT, SIG_IGN);
#if defined(_WIN32)
            // Windows delivers the break as its own signal.
            std::signal(SIGBREAK, SIG_IGN);
#endif
        } else if (step == "grandchild") {
            const auto milliseconds = number();
            std::string marker = i + 1 < steps.size() ? steps[++i] : std::string();
            if (marker == "-") marker.clear();
#if !defined(_WIN32)
            std::fflush(nullptr);
            if (fork() == 0) {
                std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
                if (!marker.empty()) std::ofstream(marker) << "done\n";
                _exit(0);
            }
#else
            // It sleeps, then writes the marker file.
            std::string line = "qbhelper -- sleep " + std::to_string(milliseconds);
            if (!marker.empty()) line += " tofile \"" + marker + "\" say done\\n";
            if (!StartCopy(line)) return 4;
#endif
        } else if (step == "chatter") {
            const auto milliseconds = number();
#if !defined(_WIN32)
            std::fflush(nullptr);
            if (fork() == 0) {
                std::signal(SIGINT, SIG_IGN);
                Chatter(milliseconds);
                _exit(0);
            }
#else
            if (!StartCopy("qbhelper -- ignore-int chatter-here " + std::to_string(milliseconds))) return 4;
#endif
        } else if (step == "chatter-here") {
            Chatter(number());
        } else if (step == "signal") {
            const int signal = static_cast<int>(number());
            std::fflush(nullptr);
            std::signal(signal, SIG_DFL);
            std::raise(signal);
        } else if (step == "login") {
            const std::string user = value;
            const std::string password = i + 2 < steps.size() ? steps[i + 2] : std::string();
            i += 2;
            std::string given, configFolder;
            bool fromInput = false, prompts = false;
            for (int a = 1; a < argc; ++a) {
                if (std::strcmp(argv[a], "--username") == 0 && a + 1 < argc) given = argv[a + 1];
                if (std::strcmp(argv[a], "--config-dir") == 0 && a + 1 < argc) configFolder = argv[a + 1];
                if (std::strcmp(argv[a], "--password-from-stdin") == 0) fromInput = true;
                if (std::strcmp(argv[a], "--force-interactive") == 0) prompts = true;
            }
            constexpr char kUnreachable[] =
                "svn: E170013: Unable to connect to a repository at URL 'svn://server/repo'\n";
            if (prompts) {
                std::fprintf(stderr, "Authentication realm: %s\nUsername: %ssvn: E070014: End of file\n", kHelperRealm,
                             kUnreachable);
                return 1;
            }
            const char* refusal = "Can't get username or password";
            if (!given.empty() && fromInput) {
                refusal = given == user && ReadStandardInput() == password
                              ? nullptr
                              : "Authentication error from server: Password incorrect";
            } else if (!configFolder.empty()) {
                for (const std::string& record : FileTexts(configFolder + "/auth/svn.simple")) {
                    if (record.find(RecordEntry("svn:realmstring", kHelperRealm)) == std::string::npos) continue;
                    const bool matches = record.find(RecordEntry("username", user)) != std::string::npos &&
                                         record.find(RecordEntry("password", password)) != std::string::npos;
                    refusal = matches ? nullptr : "Authentication error from server: Password incorrect";
                }
            }
            if (refusal) {
                std::fprintf(stderr, "%ssvn: E170001: %s\n", kUnreachable, refusal);
                return 1;
            }
            std::fputs("logged in\n", output);
            std::fflush(output);
        } else if (step == "exit") {
            std::fflush(nullptr);
            return static_cast<int>(number());
        } else {
            std::fprintf(stderr, "qbhelper: unknown step %s\n", step.c_str());
            return 99;
        }
    }
    std::fflush(nullptr);
    if (output != stdout) std::fclose(output);
    return 0;
}
