// quibel-console [--plugins DIR] [FOLDER], --help, --version
#include <clocale>
#include <cstdio>
#include <cstring>
#include <string>

#include "host/app.hpp"
#include "host/curses_output.hpp"
#include "platform/executable.hpp"
#include "platform/files.hpp"
#include "platform/terminal.hpp"

namespace {

void PrintUsage() {
    std::fputs(
        "usage: quibel-console [--plugins DIR] [FOLDER]\n"
        "       quibel-console --help | --version\n"
        "  A two-panel file manager that runs plugins of the ANSI plugin interface 1.70.\n"
        "  --plugins DIR  load the plugin folders under DIR (default: <bin>/../lib/quibel/plugins)\n"
        "  FOLDER         the folder both panels open on (default: the current folder)\n"
        "  -h, --help     print this and exit\n"
        "  --version      print the version and exit\n"
        "F1 in the program shows its keys; man quibel-console describes them too.\n",
        stdout);
}

}  // namespace

int main(int argc, char** argv) {
    using namespace quibel::console;
    // Curses goes by the process locale for characters beyond ASCII, so this has to come before
    // the screen is opened.
    std::setlocale(LC_ALL, "");
    AppOptions options;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--help" || argument == "-h") {
            PrintUsage();
            return 0;
        }
        if (argument == "--version") {
            std::puts("quibel-console " QUIBEL_VERSION);
            return 0;
        }
        if (argument == "--plugins") {
            if (i + 1 >= argc) {
                std::fputs("quibel-console: --plugins needs a folder\n", stderr);
                return 2;
            }
            // Stepping i here takes the folder out of the loop's sight, so even a name that begins
            // with '-' is not parsed as an option.
            options.pluginsFolder = argv[++i];
        } else if (!argument.empty() && argument[0] == '-' && options.startFolder.empty()) {
            std::fprintf(stderr, "quibel-console: unknown option %s\n", argument.c_str());
            return 2;
        } else {
            options.startFolder = argument;
        }
    }
    if (!options.startFolder.empty()) {
        if (!platform::IsDirectory(options.startFolder)) {
            std::fprintf(stderr, "quibel-console: %s is not a folder\n", options.startFolder.c_str());
            return 2;
        }
        // The path is made absolute while the current folder is still the one it is relative to.
        // After the change the current folder is asked for again, which gives a resolved path; if
        // any of these steps fails, the last value stands.
        if (options.startFolder[0] != '/') {
            if (auto here = platform::CurrentFolder()) options.startFolder = here.value() + "/" + options.startFolder;
        }
        if (platform::ChangeFolder(options.startFolder)) {
            if (auto resolved = platform::CurrentFolder()) options.startFolder = resolved.value();
        }
    }
    if (options.pluginsFolder.empty()) {
        auto self = platform::ExecutablePath();
        // When the program's own path is not known, the default stays relative to the current
        // folder.
        options.pluginsFolder = self ? DefaultPluginsFolder(self.value()) : std::string("../lib/quibel/plugins");
    }
    // Both standard input and standard output must be terminals: keys come from one and the screen
    // goes to the other, so a pipe on either side ends the run with status 2.
    if (!platform::QueryTerminalSize(0) || !platform::QueryTerminalSize(1)) {
        std::fputs("quibel-console: needs a terminal\n", stderr);
        return 2;
    }
    // Said before the screen is taken, so that it is still there after the run.
    const auto historyPath = HistoryStore::DefaultPath();
    if (!historyPath)
        std::fprintf(stderr, "quibel-console: the dialog history is not kept: %s\n",
                     DescribeProblem(historyPath.problem).c_str());
    // Without a usable path the store gets an empty one and the run goes on, since history
    // problems are only reported.
    HistoryStore history(historyPath ? historyPath.value : std::string());
    if (auto loaded = history.Load(); !loaded)
        std::fprintf(stderr, "quibel-console: the dialog history is not read: %s\n", loaded.error().context.c_str());
    (void)platform::WatchTerminalResize();
    // Before the screen is set up, so that these signals are ours alone.
    (void)platform::WatchTerminationSignals();
    int status = 0;
    {
        // The inner block sets the lifetimes: app goes first, then console, then output, all
        // before the signal is looked at below. Ending the process inside the block would skip
        // their destructors and leave the terminal in curses mode. The status is declared outside
        // so that it outlives them.
        CursesOutput output(stdout, stdin);
        if (!output.IsOpen()) {
            std::fputs("quibel-console: cannot use this terminal (is TERM set?)\n", stderr);
            return 2;
        }
        Console console(output, 0);
        App app(console, history, options);
        app.LoadAllPlugins();
        status = app.Run();
    }
    // Ended by a signal: its windows closed, the plugins cleaned up, the terminal given back.
    if (const int signal = platform::TerminationSignal()) platform::EndBySignal(signal);
    return status;
}
