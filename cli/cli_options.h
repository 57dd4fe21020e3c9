// The command line: one command, the options and the input files.
#pragma once

#include <string>
#include <vector>

namespace zantel::cli {

enum class TCommand {
    Optimize, // "optimizar" (alias "optimize")
    Invert,   // "inverter" (alias "invert")
    Help,     // --help or -h anywhere
    Version,  // --version anywhere
};

struct TCliOptions {
    TCommand Command = TCommand::Help;
    bool Cidr = false;              // write prefix blocks instead of "a - b" ranges
    bool Strict = false;            // any bad line: nothing on standard output
    std::vector<std::string> Files; // "-" is standard input; empty means standard input alone
    std::string OutputFile;         // -o/--saida: replaced whole when done; empty or "-": stdout
};

// Reads the arguments after the program name. Options may come before or after the command;
// "--" ends the options; "-o FILE", "--saida FILE" and "--saida=FILE" name the output. Throws
// ECliFailure (usage) for a missing or unknown command or option.
TCliOptions ParseCommandLine(const std::vector<std::string>& Arguments);

// The short usage text printed by --help, ending in a line break.
const char* HelpText() noexcept;

} // namespace zantel::cli
