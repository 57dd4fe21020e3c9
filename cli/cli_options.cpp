// SPDX-License-Identifier: MIT
#include "cli_options.h"

#include "cli_compare.h"
#include "cli_failure.h"
#include "cli_filter.h"
#include "cli_formats.h"
#include "cli_input_names.h"

#include <algorithm>
#include <charconv>
#include <iterator>
#include <string_view>

namespace zantel::cli {

namespace {

// Turns command-line arguments into a checked TCliOptions and holds the help text.
// ParseCommandLine scans the arguments once for help and version, then walks them from left to
// right, filling fields through the word tables and the small parsers, and ends in CheckCommand,
// which judges the combinations that a single option cannot judge on its own. CheckCommandLine
// runs those same checks again once folders and lists in Files have been expanded. A bad argument
// goes to ThrowUsageError, and the code after such a call relies on its not returning.
struct TCommandWord {
    const char* Word;
    TCommand Command;
};

// The Portuguese and the English word of a command lead to the same TCommand, so nothing later
// knows which was typed. The search is linear and exact: the order of rows is free, and
// "Optimizar" with a capital is unknown. A new command also needs its word in the message for a
// missing command and in HelpText.
constexpr TCommandWord CommandWords[] = {
    {"optimizar", TCommand::Optimize},    {"optimize", TCommand::Optimize},
    {"inverter", TCommand::Invert},       {"invert", TCommand::Invert},
    {"subtrair", TCommand::Subtract},     {"except", TCommand::Subtract},
    {"intersectar", TCommand::Intersect}, {"intersect", TCommand::Intersect},
    {"diferenca", TCommand::Diff},        {"diff", TCommand::Diff},
    {"contar", TCommand::Count},          {"count", TCommand::Count},
    {"explicar", TCommand::Explain},      {"explain", TCommand::Explain},
    {"filtrar", TCommand::Filter},        {"filter", TCommand::Filter},
    {"comparar", TCommand::Compare},      {"compare", TCommand::Compare},
};

struct TFormatWord {
    const char* Word;
    TOutputFormat Format;
};

// These words have no synonyms here, unlike the commands. ParseFormat spells the same words out in
// its message, so the two must change together. The options --cidr and --enderecos set their
// formats directly, without this table.
constexpr TFormatWord FormatWords[] = {
    {"intervalos", TOutputFormat::Ranges}, {"cidr", TOutputFormat::Cidr},
    {"ipset", TOutputFormat::Ipset},       {"nft", TOutputFormat::Nft},
    {"csv", TOutputFormat::Csv},           {"json", TOutputFormat::Json},
    {"texto", TOutputFormat::Text},        {"enderecos", TOutputFormat::Addresses},
};

// An exact, case-sensitive search. An empty word, as "--formato=" gives, equals no entry and so
// ends in the error like an unknown one.
TOutputFormat ParseFormat(const std::string& Word) {
    for (const TFormatWord& Entry : FormatWords)
        if (Word == Entry.Word) return Entry.Format;
    // No return follows, so the function depends on ThrowUsageError leaving by an exception. The
    // word comes from the user as typed, hence EscapeName before it goes into the message.
    ThrowUsageError("formato desconhecido '" + EscapeName(Word) +
                    "' (intervalos, cidr, enderecos, ipset, nft, csv, json ou texto)");
}

// A decimal number from Least to Most, or a usage error naming Option and saying what it counts.
std::uint64_t ParseNumber(const std::string& Text, const std::string& Option, std::uint64_t Least,
                          std::uint64_t Most, const std::string& What) {
    std::uint64_t Number = 0;
    // from_chars reads digits alone for an unsigned type: no leading space, no "+" or "-", and no
    // regard to the locale. A value too large for 64 bits comes back as an error instead of
    // wrapping round.
    const auto [End, Error] = std::from_chars(Text.data(), Text.data() + Text.size(), Number);
    // End must be the end of the text, or "24x" would pass as 24, since from_chars stops at the
    // first character it cannot use. Leading zeros do no harm: "024" is 24. Least and Most are
    // both allowed values, as the message says.
    if (Text.empty() || Error != std::errc() || End != Text.data() + Text.size() ||
        Number < Least || Number > Most)
        ThrowUsageError(Option + " '" + EscapeName(Text) + "' inválido: " + What + ", de " +
                        std::to_string(Least) + " a " + std::to_string(Most));
    return Number;
}

// The --prefixos value: prefix lengths 0..Bits separated by commas.
TPrefixLengths ParsePrefixLengths(const std::string& Text, const std::string& Option,
                                  unsigned Bits) {
    // For "8,24" the first turn finds the comma at 1 and sets 8, Start becomes 2, and the second
    // turn finds no comma, reads up to the end at 4, sets 24 and returns. The lengths may come in
    // whatever order.
    TPrefixLengths Lengths;
    std::size_t Start = 0;
    for (;;) {
        // find returns npos after the last comma; the minimum turns that into the end of the text,
        // so the last item goes through the same code as the others.
        const std::size_t Comma = std::min(Text.find(',', Start), Text.size());
        // An empty item is an error, because ParseNumber refuses empty text: this covers "",
        // "8,,24" and "8,". In the last case Start equals the size of the text, which substr still
        // accepts, giving an empty string. The cast cannot lose anything, as the number is at most
        // Bits.
        Lengths.set(static_cast<std::size_t>(ParseNumber(Text.substr(Start, Comma - Start), Option,
                                                         0, Bits, "comprimentos de prefixo")));
        // Tested after the item is read, not before, so that the empty item behind a trailing
        // comma is still seen and refused.
        if (Comma == Text.size()) return Lengths;
        Start = Comma + 1;
    }
}

// nft 1.0.6's keywords that it refuses where a set's name goes, in byte order (found by loading
// a set of each name of its parser's word list; the tests repeat that with the installed nft).
constexpr std::string_view NftKeywords[] = {
    "accept",     "add",     "ah",       "all",         "arp",      "auto-merge", "bridge",
    "cgroup",     "chain",   "comment",  "comp",        "constant", "continue",   "counter",
    "cpu",        "create",  "ct",       "day",         "dccp",     "define",     "delete",
    "describe",   "device",  "devices",  "dnat",        "drop",     "dst",        "dup",
    "dynamic",    "ecn",     "element",  "elements",    "esp",      "ether",      "exists",
    "expires",    "export",  "exthdr",   "fib",         "flags",    "flow",       "flowtable",
    "flush",      "frag",    "fwd",      "gc-interval", "get",      "goto",       "handle",
    "hbh",        "hook",    "hour",     "ibriport",    "ibrname",  "icmp",       "icmpv6",
    "igmp",       "iif",     "iifgroup", "iifname",     "iiftype",  "import",     "include",
    "index",      "inet",    "insert",   "interval",    "ip",       "ip6",        "ipsec",
    "jhash",      "jump",    "limit",    "list",        "log",      "map",        "mark",
    "masquerade", "meta",    "meter",    "mh",          "missing",  "monitor",    "netdev",
    "nftrace",    "notrack", "numgen",   "obriport",    "obrname",  "offload",    "oif",
    "oifgroup",   "oifname", "oiftype",  "osf",         "pkttype",  "policy",     "position",
    "priority",   "queue",   "quota",    "random",      "redefine", "redirect",   "reject",
    "rename",     "replace", "reset",    "return",      "rt",       "rt0",        "rt2",
    "rtclassid",  "rule",    "ruleset",  "sctp",        "secmark",  "set",        "size",
    "skgid",      "skuid",   "snat",     "socket",      "srh",      "symhash",    "synproxy",
    "table",      "tcp",     "th",       "time",        "timeout",  "tproxy",     "type",
    "typeof",     "udp",     "udplite",  "undefine",    "update",   "vlan",       "vmap",
    "xt",
};

// The checks that need the whole line: the number of inputs each command takes, and the
// formats and options that mean something for it.
void CheckCommand(const TCliOptions& Options) {
    // Both run whatever the command is, and before the rules below, so when a line breaks several
    // rules their message is the one shown.
    CheckFilterCommand(Options);
    CheckCompareCommand(Options);
    // On the first pass Files holds the names as typed, where one "@LIST" or folder is a single
    // entry that may become many. For "subtrair @listas" Inputs is 1 and Counted is false, so the
    // minimum of two is not enforced yet; after expansion the number is the real one.
    // MayHoldSeveral looks at the file system. The counts guarded by Counted belong to three
    // commands, none of them filtrar, which is why that command can skip the look.
    const std::size_t Inputs = Options.Files.size();
    // The inputs are counted once folders and lists are expanded (CheckCommandLine again).
    const bool Counted = Options.Command == TCommand::Filter ||
                         std::none_of(Options.Files.begin(), Options.Files.end(), MayHoldSeveral);
    // The commands with no minimum here also accept an empty Files, which the help text describes
    // as reading standard input.
    switch (Options.Command) {
    case TCommand::Subtract:
        // The first name is BASE and the rest are taken away from it, so one name alone leaves
        // nothing to subtract.
        if (Counted && Inputs < 2)
            ThrowUsageError("subtrair precisa de BASE e de pelo menos um FICHEIRO");
        break;
    case TCommand::Intersect:
        // The minimum is on names, not on distinct files: the same file given twice passes.
        if (Counted && Inputs < 2)
            ThrowUsageError("intersectar precisa de pelo menos dois ficheiros");
        break;
    case TCommand::Diff:
        // Exactly two, unlike the minimum of the commands above, since the result is told by side:
        // the first name is the old list and the second the new one. A third name is refused, not
        // ignored.
        if (Counted && Inputs != 2)
            ThrowUsageError("diferenca precisa de dois ficheiros, ANTIGO e NOVO");
        // The text format is not named here because the rule for commands other than explicar,
        // further down, refuses it.
        if (Options.Format == TOutputFormat::Ipset || Options.Format == TOutputFormat::Nft ||
            Options.Format == TOutputFormat::Addresses)
            ThrowUsageError("diferenca não escreve os formatos ipset, nft e enderecos");
        if (Options.ErrorIfEmpty)
            ThrowUsageError("--erro-se-vazio não se aplica a diferenca, cujo estado de saída "
                            "já diz se os conjuntos são iguais");
        break;
    case TCommand::Count:
        // Ranges stands for the table here. The help text gives it as the default format, so
        // refusing it would refuse a plain "contar"; an explicit "--formato intervalos" is let
        // through the same way.
        if (Options.Format != TOutputFormat::Ranges && Options.Format != TOutputFormat::Csv &&
            Options.Format != TOutputFormat::Json)
            ThrowUsageError("contar escreve uma tabela, csv ou json");
        break;
    case TCommand::Explain:
        // As with contar, Ranges is what a line without --formato holds, so it has to pass beside
        // the formats the message names.
        if (Options.Format != TOutputFormat::Ranges && Options.Format != TOutputFormat::Text &&
            Options.Format != TOutputFormat::Csv && Options.Format != TOutputFormat::Json)
            ThrowUsageError("explicar escreve texto, csv ou json");
        if (Options.Strict || Options.ExcludeReserved || Options.ErrorIfEmpty)
            ThrowUsageError("--strict, --sem-reservados e --erro-se-vazio não se aplicam a "
                            "explicar");
        // Not guarded by Counted, and it need not be: an unexpanded folder or list counts as one
        // name and passes now, and if it turns out to hold several files the second pass refuses
        // it. No name at all is accepted too.
        if (Options.Clean && Inputs > 1) ThrowUsageError("explicar --limpar lê um só ficheiro");
        // Ranges again means that no other format was asked for. It is narrower than the rule for
        // explicar above, which still lets text, csv and json through.
        if (Options.Clean && Options.Format != TOutputFormat::Ranges)
            ThrowUsageError("explicar --limpar escreve a lista, sem --formato");
        // --remover only changes what --limpar does with the lines it picks out, so alone it would
        // have no effect; an error tells the user so.
        if (Options.Remove && !Options.Clean)
            ThrowUsageError("--remover só se aplica com --limpar");
        break;
    // filtrar and comparar have had their own checks at the top, and optimizar and inverter have
    // no rule of this kind. Help and version never come here from ParseCommandLine, which returns
    // before checking them.
    default:
        break;
    }
    // Leaving lengths out can make the output longer, as larger blocks must be split: with
    // --prefixo-min 24, one /16 becomes 2^(24-16) = 256 blocks. That is what gives --limite a
    // meaning beside the addresses format. --reduzir and --reduzir-entradas do not count here,
    // since they carry bounds of their own.
    const bool Grows = Options.Shape4.LeavesLengthsOut() || Options.Shape6.LeavesLengthsOut();
    // Zero means that --limite was not given. The two cannot be confused, because ParseNumber
    // takes nothing below 1 for that option.
    if (Options.AddressLimit != 0 && Options.Format != TOutputFormat::Addresses && !Grows)
        ThrowUsageError("--limite só se aplica com --enderecos, --prefixo-min e --prefixos");
    // Two things must hold for a block shape: the command gives one set of addresses, and the
    // output is written in blocks. Plain ranges fail the second test unless a template needs
    // blocks: --prefixo-min 24 passes with --modelo "{cidr}", but not with a template of
    // {primeiro} and {ultimo} alone, where the shape would change nothing in the output. With
    // --cidr the template does not matter.
    if (ShapesBlocks(Options) &&
        ((Options.Command != TCommand::Optimize && Options.Command != TCommand::Invert &&
          Options.Command != TCommand::Subtract && Options.Command != TCommand::Intersect) ||
         (Options.Format != TOutputFormat::Cidr && Options.Format != TOutputFormat::Ipset &&
          Options.Format != TOutputFormat::Nft &&
          !(Options.Template && Options.Template->NeedsBlocks &&
            Options.Format == TOutputFormat::Ranges))))
        ThrowUsageError("--prefixo-min, --prefixos e --reduzir dão a forma dos blocos de "
                        "optimizar, inverter, subtrair e intersectar: com --cidr, ipset, nft "
                        "ou um --modelo com {cidr} ou {prefixo}");
    // A template replaces the line written for each range, block or address. The csv, json, ipset
    // and nft formats have a layout of their own, so combining them with it is an error, not a
    // choice of one over the other. Whether the template fits blocks was looked at just above;
    // here only the command and the format count.
    if (Options.Template &&
        ((Options.Command != TCommand::Optimize && Options.Command != TCommand::Invert &&
          Options.Command != TCommand::Subtract && Options.Command != TCommand::Intersect) ||
         (Options.Format != TOutputFormat::Ranges && Options.Format != TOutputFormat::Cidr &&
          Options.Format != TOutputFormat::Addresses)))
        ThrowUsageError("--modelo escreve os intervalos, blocos (--cidr) ou endereços "
                        "(--enderecos) de optimizar, inverter, subtrair e intersectar");
    // Rules that hold for the other commands together. They stand after the switch so that a new
    // command is covered without being added to a list.
    if (Options.Command != TCommand::Explain) {
        if (Options.Format == TOutputFormat::Text)
            ThrowUsageError("o formato texto é o do relatório de explicar");
        if (Options.Clean || Options.Remove)
            ThrowUsageError("--limpar e --remover só se aplicam a explicar");
    }
    // The firewall formats write a set per family, whatever the input holds, so that the names
    // depend on the options alone.
    if (Options.Format == TOutputFormat::Ipset || Options.Format == TOutputFormat::Nft) {
        // With both families the second set gets the suffix too, so the joined name must obey the
        // rule as well: 28 characters plus the 3 of "-v6" make 31 and pass, 29 make 32 and fail.
        // With -4 or -6 a single set is written under NOME itself, so the full 31 characters are
        // available. A name from --nome has already passed the check alone, and the suffix adds
        // only permitted characters, so length is what can fail here.
        if (Options.Families == TFamilies::Both && !IsValidSetName(Options.SetName + Ipv6SetSuffix))
            ThrowUsageError("o conjunto IPv6 chama-se NOME" + std::string(Ipv6SetSuffix) +
                            ", que passa dos 31 caracteres: use um NOME até 28 caracteres, "
                            "ou -4 ou -6");
        // The name passed IsValidSetName: it can be shown as it is.
        if (Options.Format == TOutputFormat::Nft && IsNftKeyword(Options.SetName))
            ThrowUsageError("o nft lê '" + Options.SetName +
                            "' como palavra reservada, não como nome de conjunto: escolha "
                            "outro NOME");
    }
    // Standard input can be read once; the commands that read each input on its own say so.
    if (Options.Command != TCommand::Optimize && Options.Command != TCommand::Invert &&
        std::count(Options.Files.begin(), Options.Files.end(), "-") > 1)
        ThrowUsageError("a entrada padrão (-) só pode ser lida uma vez");
}

} // namespace

// One family is enough, and Families is not consulted: a shape given for IPv6 counts even when -4
// leaves that family out. CheckCommand relies on this to refuse a shape that the chosen command or
// format could not show.
bool ShapesBlocks(const TCliOptions& Options) noexcept {
    return Options.Shape4.LeavesLengthsOut() || Options.Shape6.LeavesLengthsOut() ||
           Options.ReducePercent || Options.ReduceEntries;
}

// The name goes into ipset and nft files as it is, so the rule allows just characters that need no
// quoting. "rede_1-x" passes; "1rede", "_rede" and "a b" do not. The help text says that the
// temporary ipset set is called _NOME: as a name cannot begin with an underscore, a user's set
// cannot clash with it.
bool IsValidSetName(const std::string& Name) noexcept {
    // Compared by hand and not with isalpha, whose answer depends on the locale and which is
    // undefined for negative char values, as the bytes of UTF-8 letters can be. An accented letter
    // is refused.
    const auto IsLetter = [](char C) { return (C >= 'a' && C <= 'z') || (C >= 'A' && C <= 'Z'); };
    // The test for an empty name must come first, before its first character is looked at.
    if (Name.empty() || Name.size() > 31 || !IsLetter(Name[0])) return false;
    return std::all_of(Name.begin(), Name.end(), [&](char C) {
        return IsLetter(C) || (C >= '0' && C <= '9') || C == '_' || C == '-';
    });
}

// Source names where the text came from, so that the message points at the right place: the option
// passes "--threads", and the help text also offers an environment variable.
unsigned ParseThreadCount(const std::string& Text, const std::string& Source) {
    unsigned Count = 0;
    // Both conditions protect the stoul below. Digits alone keep out the leading spaces and signs
    // it would accept, and four characters at most mean a value up to 9999, so it can neither
    // overflow nor throw. The length counts zeros too: "0008" is 8, but "00008" is refused. If
    // MaxThreads ever grows beyond 9999, the limit of four must grow with it.
    const bool Digits =
        !Text.empty() && Text.size() <= 4 &&
        std::all_of(Text.begin(), Text.end(), [](char C) { return C >= '0' && C <= '9'; });
    if (Digits) Count = static_cast<unsigned>(std::stoul(Text));
    // Text that is not a number left Count at 0, below the minimum, so this one test and message
    // serve bad text, zero and too large a number.
    if (Count < 1 || Count > MaxThreads)
        ThrowUsageError(Source + " precisa de um número de 1 a " + std::to_string(MaxThreads));
    return Count;
}

// The binary search is right only while NftKeywords stays in byte order; a word added out of place
// could be missed, or hide others. A hyphen sorts before letters and a digit before them too, as
// in "rt", "rt0", "rt2", "rtclassid". Case matters, so "Set" is not found. CheckCommand asks about
// NOME alone, which is enough: no word in the table ends in "-v6", so the name of the IPv6 set
// cannot be one.
bool IsNftKeyword(const std::string& Name) noexcept {
    return std::binary_search(std::begin(NftKeywords), std::end(NftKeywords), Name);
}

// Meant to be called with Files replaced by the expanded names, when the counts put off earlier
// can be enforced. The rule that "-" appears once also gains from it: a list may hold a line "-"
// that the first pass could not see. Checking a second time does no harm, as the options are only
// read.
void CheckCommandLine(const TCliOptions& Options) {
    CheckCommand(Options);
}

// Returns options that have passed CheckCommand, except for help and version, which return early.
// Options may stand before, between or after the command and the file names. A problem ends the
// parse at once, so the first one from the left is the one reported.
TCliOptions ParseCommandLine(const std::vector<std::string>& Arguments) {
    TCliOptions Options;
    // A value to start from, not a default command: HaveCommand below records whether a command
    // word was really seen, and a line without one is refused.
    Options.Command = TCommand::Optimize;
    // --help and --version win over everything else on the line, as users expect of them.
    for (const std::string& Argument : Arguments) {
        // After "--" the arguments are names, so a file called "--help" can be given there. Before
        // it, this scan does not know which arguments are values of options: "--nome --help" also
        // shows the help.
        if (Argument == "--") break;
        // Help returns at once while --version only leaves a mark and lets the scan go on, so
        // "--version --help" gives the help, in whichever order they come.
        if (Argument == "--help" || Argument == "-h") {
            Options.Command = TCommand::Help;
            return Options;
        }
        if (Argument == "--version") Options.Command = TCommand::Version;
    }
    // The rest of the line has not been parsed or checked, so an unknown option beside --version
    // is not an error. The caller should look at Command alone, as the other fields have not been
    // filled in.
    if (Options.Command == TCommand::Version) return Options;

    // These flags record what was seen, which the options cannot always tell: after "--formato
    // intervalos" Format holds the same value as when no format was given. They live only as long
    // as the parse.
    bool HaveCommand = false, OptionsEnded = false, HaveOutput = false, HaveFormat = false;
    // A format given twice must be the same format: which one a script meant is not known.
    const auto SetFormat = [&](TOutputFormat Format) {
        // "--cidr --formato cidr" is accepted and "--cidr --formato csv" is not. The options that
        // choose a format go through here, so the rule holds between different spellings as well.
        if (HaveFormat && Format != Options.Format)
            ThrowUsageError("--formato repetido com outro formato");
        Options.Format = Format;
        HaveFormat = true;
    };
    // The body moves Index forward too when an option takes the next argument as its value, so
    // that the value is not read again as an option or a file name.
    for (std::size_t Index = 0; Index < Arguments.size(); ++Index) {
        // Bound once to the option itself: it still names the option after Index has moved on to
        // the value, and the messages below depend on that.
        const std::string& Argument = Arguments[Index];
        // The value of an option that takes one: "--option VALUE" or "--option=VALUE".
        const auto ValueOf = [&](const char* Long, const char* Alias, std::string& Value) {
            // Both spellings are tried in turn; an option without a synonym, such as --threads,
            // passes the same name twice. The message for a missing value shows the spelling that
            // was typed.
            for (const std::string& Name : {std::string(Long), std::string(Alias)}) {
                if (Argument == Name) {
                    // Tested before Index moves, so the read below stays inside Arguments. The
                    // next argument is taken whatever it looks like: in "--nome -4" the value is
                    // "-4", which the check on the name then refuses.
                    if (Index + 1 == Arguments.size()) ThrowUsageError("falta o valor de " + Name);
                    Value = Arguments[++Index];
                    return true;
                }
                // The "=" is part of the comparison, so one option is not mistaken for another
                // that begins alike: "--prefixo-min-v6=48" does not match "--prefixo-min".
                // "--nome=" matches with an empty value, and it is left to the option's own parser
                // to refuse it.
                if (Argument.compare(0, Name.size() + 1, Name + "=") == 0) {
                    Value = Argument.substr(Name.size() + 1);
                    return true;
                }
            }
            // On a mismatch neither Value nor Index has changed, so the chain of conditions below
            // can go on trying the next option with the same argument.
            return false;
        };
        std::string Value;
        // A lone "-" has size 1 and is taken as a name, standard input, not as an option. The size
        // test also keeps an empty argument from being looked into. In the chain below the general
        // options come first; what they do not recognise goes to ParseFilterOption, and only if
        // that declines to ParseCompareOption. A new general option would therefore hide one of
        // theirs with the same spelling. The command may not be known yet, so whether an option
        // suits it is left to CheckCommand.
        if (!OptionsEnded && Argument.size() > 1 && Argument[0] == '-') {
            if (Argument == "--") {
                // Only the first "--" gets here; a second one is then a name like the rest. The
                // command word may still follow: in "-- optimizar -x" the command is optimizar and
                // the file is "-x".
                OptionsEnded = true;
            } else if (Argument == "-o" || Argument == "--saida" ||
                       Argument.starts_with("--saida=")) {
                // Refused even when both times name the same file, unlike a repeated format.
                if (HaveOutput) ThrowUsageError("opção '" + Argument + "' repetida");
                // 8 is the length of "--saida=". The other two spellings, "-o" and "--saida", take
                // the next argument.
                if (Argument.starts_with("--saida="))
                    Options.OutputFile = Argument.substr(8);
                else if (++Index < Arguments.size())
                    Options.OutputFile = Arguments[Index];
                else
                    ThrowUsageError("falta o ficheiro depois de '" + Argument + "'");
                // One test for both forms: an empty value after "=" and an empty next argument, as
                // an unset variable in quotes gives.
                if (Options.OutputFile.empty()) ThrowUsageError("nome de ficheiro vazio");
                HaveOutput = true;
            } else if (Argument == "--cidr")
                SetFormat(TOutputFormat::Cidr);
            else if (Argument == "--recursivo" || Argument == "--recursive")
                Options.Recursive = true;
            else if (Argument == "--enderecos" || Argument == "--single-ips")
                SetFormat(TOutputFormat::Addresses);
            else if (Argument == "--strict")
                Options.Strict = true;
            else if (Argument == "--limpar" || Argument == "--clean")
                Options.Clean = true;
            else if (Argument == "--remover" || Argument == "--remove")
                Options.Remove = true;
            else if (Argument == "--sem-reservados" || Argument == "--exclude-reserved")
                Options.ExcludeReserved = true;
            else if (Argument == "--erro-se-vazio" || Argument == "--error-if-empty")
                Options.ErrorIfEmpty = true;
            else if (Argument == "-4" || Argument == "-6") {
                // Both also means that neither option has been seen, so "-4 -4" passes and "-4 -6"
                // fails. The test depends on Families starting out as Both.
                const TFamilies Asked = Argument == "-4" ? TFamilies::Only4 : TFamilies::Only6;
                if (Options.Families != TFamilies::Both && Options.Families != Asked)
                    ThrowUsageError("-4 e -6 não podem ser usados juntos");
                Options.Families = Asked;
            } else if (ValueOf("--formato", "--format", Value))
                SetFormat(ParseFormat(Value));
            else if (ValueOf("--threads", "--threads", Value))
                Options.Threads = ParseThreadCount(Value, "--threads");
            else if (ValueOf("--limite", "--limit", Value))
                Options.AddressLimit =
                    ParseNumber(Value, "--limite", 1, ~std::uint64_t{0}, "um número de linhas");
            else if (ValueOf("--prefixo-min", "--min-prefix", Value))
                Options.Shape4.MinLength = static_cast<unsigned>(
                    ParseNumber(Value, "--prefixo-min", 0, 32, "um comprimento de prefixo"));
            else if (ValueOf("--prefixo-min-v6", "--min-prefix-v6", Value))
                Options.Shape6.MinLength = static_cast<unsigned>(
                    ParseNumber(Value, "--prefixo-min-v6", 0, 128, "um comprimento de prefixo"));
            else if (ValueOf("--prefixos", "--prefixes", Value))
                Options.Shape4.Lengths = ParsePrefixLengths(Value, "--prefixos", 32);
            else if (ValueOf("--prefixos-v6", "--prefixes-v6", Value))
                Options.Shape6.Lengths = ParsePrefixLengths(Value, "--prefixos-v6", 128);
            else if (ValueOf("--reduzir", "--reduce", Value))
                Options.ReducePercent =
                    ParseNumber(Value, "--reduzir", 0, 1000000, "uma percentagem");
            else if (ValueOf("--reduzir-entradas", "--reduce-entries", Value))
                Options.ReduceEntries = ParseNumber(Value, "--reduzir-entradas", 1,
                                                    ~std::uint64_t{0}, "um número de entradas");
            else if (ValueOf("--modelo", "--template", Value)) {
                // Decided before the second text is parsed, so a repeated --modelo is reported as
                // such even if the new template is itself wrong.
                if (Options.Template) ThrowUsageError("--modelo repetido");
                Options.Template = ParseTemplate(Value); // refused here, before any input is read
            } else if (ValueOf("--nome", "--name", Value)) {
                // The name is not repeated in the message: it may hold anything.
                if (!IsValidSetName(Value))
                    ThrowUsageError("nome de conjunto inválido: uma letra e depois letras, "
                                    "algarismos, _ ou -, até 31 caracteres");
                // Stored only once it is known to be valid, which CheckCommand relies on. Given
                // again, the later name replaces the earlier one; --threads, --limite and the
                // options for prefix lengths behave the same way.
                Options.SetName = Value;
            } else if (!ParseFilterOption(Arguments, Index, Options.Filter) &&
                       !ParseCompareOption(Arguments, Index, Options.Files.size(), Options.Compare))
                ThrowUsageError("opção desconhecida '" + EscapeName(Argument) + "'");
        } else if (!HaveCommand) {
            // The first argument that is not an option is the command, wherever it stands, so
            // "--cidr optimizar lista" works. From then on such arguments are files: in "contar
            // count" the second word is a file called "count".
            const auto Found =
                std::find_if(std::begin(CommandWords), std::end(CommandWords),
                             [&](const TCommandWord& Entry) { return Argument == Entry.Word; });
            if (Found == std::end(CommandWords))
                ThrowUsageError("comando desconhecido '" + EscapeName(Argument) + "'");
            Options.Command = Found->Command;
            HaveCommand = true;
        } else {
            // An empty name is usually a shell variable that was not set; it is refused here,
            // where the cause is still clear, and not left for the reading of the files.
            if (Argument.empty()) ThrowUsageError("nome de ficheiro vazio");
            // Kept as typed, "-", "@LIST" and folders included, with order and repeats preserved.
            // Order matters to subtrair and diferenca.
            Options.Files.push_back(Argument);
        }
    }
    // An empty command line ends here as well, and so does one that holds nothing but options.
    if (!HaveCommand)
        ThrowUsageError(
            "falta o comando (optimizar, inverter, subtrair, intersectar, diferenca, contar, "
            "explicar, filtrar ou comparar)");
    // Done only now because the rules depend on the command, which may come after the options: in
    // "--limpar explicar" the option is read before it is known to be allowed.
    CheckCommand(Options);
    return Options;
}

// Returns a string literal, so nothing is allocated or can fail, and the pointer stays valid for
// the whole run; the caller must not free it. The text repeats facts kept elsewhere, which have to
// be changed together: the words in CommandWords and FormatWords, the options and synonyms in
// ParseCommandLine, the 31 and 28 characters of a set name, and the 1 to 1024 threads. The default
// of --limite is given as 16777216, which is 2^(32-8), the number of addresses in an IPv4 /8.
const char* HelpText() noexcept {
    // The pieces are joined by the compiler with nothing between them, so each must carry its own
    // line break; without it two lines of help would run together. Quotes inside the text need a
    // backslash.
    return "Utilização: zantel-cli optimizar|inverter [OPÇÕES] [FICHEIRO ...]\n"
           "            zantel-cli subtrair BASE FICHEIRO ... [OPÇÕES]\n"
           "            zantel-cli intersectar FICHEIRO FICHEIRO ... [OPÇÕES]\n"
           "            zantel-cli diferenca ANTIGO NOVO [OPÇÕES]\n"
           "            zantel-cli contar [FICHEIRO ...] [OPÇÕES]\n"
           "            zantel-cli explicar [--formato texto|csv|json] [FICHEIRO ...]\n"
           "            zantel-cli explicar --limpar [--remover] [FICHEIRO] [-o SAÍDA]\n"
           "            zantel-cli filtrar [OPÇÕES] LISTA|-e ITEM [FICHEIRO ...]\n"
           "            zantel-cli comparar [OPÇÕES] FICHEIRO [--como NOME] [--contra]\n"
           "                       FICHEIRO ...\n"
           "\n"
           "Lê listas IPv4 e IPv6, um item por linha (\"127.0.0.1\", \"192.168.0.0/16\",\n"
           "\"10.0.0.0 - 10.255.255.255\", \"2001:db8::/32\", \"::1 - ::ff\"; \"#\" inicia um\n"
           "comentário), e escreve:\n"
           "  optimizar    o mesmo conjunto na lista mais curta de intervalos, por ordem\n"
           "  inverter     todos os endereços que a lista não cobre\n"
           "  subtrair     os endereços de BASE que nenhum FICHEIRO cobre\n"
           "  intersectar  os endereços que todos os ficheiros cobrem\n"
           "  diferenca    o que só ANTIGO tem, em linhas que começam por \"- \", e o que só\n"
           "               NOVO tem, em linhas que começam por \"+ \", por ordem de endereço\n"
           "  contar       por ficheiro e família, e no total: linhas, linhas com erro,\n"
           "               ignoradas, itens lidos, intervalos e blocos CIDR depois de\n"
           "               optimizar, e endereços\n"
           "  explicar     um registo por linha com item ou com erro, por ordem: util (a\n"
           "               linha é precisa), redundante (outras linhas cobrem-na; diz qual\n"
           "               a contém, ou \"várias\") ou erro; o intervalo do resultado que a\n"
           "               contém; notas bits_de_host, reservada, texto_ignorado e\n"
           "               prefixo_invulgar; e um resumo. Fica-se\n"
           "               com o menor conjunto de linhas que dá o mesmo resultado, a mais\n"
           "               antiga em caso de empate.\n"
           "  filtrar      as linhas de cada FICHEIRO de texto livre (registos, CSV) que\n"
           "               têm um endereço da LISTA, tal como estão e pela ordem; ver\n"
           "               \"Opções de filtrar\" abaixo\n"
           "  comparar     por par de ficheiros e família: os intervalos depois de optimizar\n"
           "               e os endereços de cada um, os da união e os que ambos cobrem;\n"
           "               cada par por omissão, ver \"Opções de comparar\" abaixo\n"
           "(optimize, invert, except, intersect, diff, count, explain, filter e compare\n"
           "são sinónimos.)\n"
           "Sem FICHEIRO, ou com \"-\", lê a entrada padrão. optimizar e inverter juntam os\n"
           "ficheiros numa só lista; os outros comandos optimizam cada ficheiro à parte, e\n"
           "o total de contar é o de todos juntos.\n"
           "As duas famílias podem vir misturadas: cada uma é tratada no seu próprio espaço\n"
           "(um endereço IPv6 nunca toca num IPv4, nem ::ffff:a.b.c.d), e o resultado IPv4\n"
           "vem primeiro, depois o IPv6. inverter só dá o complemento de uma família que\n"
           "tenha pelo menos um item na entrada. contar escreve uma linha por família.\n"
           "\n"
           "  -4            só IPv4: as linhas IPv6 são ignoradas sem aviso (contar diz\n"
           "                quantas)\n"
           "  -6            só IPv6: as linhas IPv4 são ignoradas sem aviso\n"
           "  --formato F   escreve o resultado no formato F (sinónimo: --format):\n"
           "                  intervalos  \"a.b.c.d - e.f.g.h\" (por omissão)\n"
           "                  cidr        os menos blocos \"a.b.c.d/n\" possíveis\n"
           "                  ipset       um ficheiro para ipset restore: cada conjunto\n"
           "                              hash:net criado se faltar e o seu conteúdo\n"
           "                              trocado de uma vez (swap) pelo de um conjunto\n"
           "                              temporário _NOME, uma linha add por bloco\n"
           "                  nft         um ficheiro para o nft: o conjunto NOME da tabela\n"
           "                              inet zantel, esvaziado e preenchido de uma vez\n"
           "                ipset e nft escrevem sempre os conjuntos das duas famílias,\n"
           "                NOME (inet, ipv4_addr) e NOME-v6 (inet6, ipv6_addr), vazio o de\n"
           "                uma família sem itens, para que carregar o ficheiro de novo deixe\n"
           "                só o resultado novo; com -4, só NOME; com -6, só o IPv6, NOME.\n"
           "                  csv         o cabeçalho first,last,prefix e um registo por\n"
           "                              intervalo (prefix só se o intervalo for um bloco)\n"
           "                  json        uma lista de objetos {first, last, prefix}\n"
           "                  enderecos   um endereço por linha, de cada intervalo, por\n"
           "                              ordem; recusado acima de --limite endereços\n"
           "                contar e comparar escrevem uma tabela, csv ou json; diferenca\n"
           "                acrescenta o campo side (old ou new) e não escreve ipset, nft\n"
           "                nem enderecos.\n"
           "                explicar escreve texto (por omissão), csv ou json.\n"
           "  --cidr        o mesmo que --formato cidr\n"
           "  --enderecos   o mesmo que --formato enderecos (sinónimo: --single-ips)\n"
           "  --modelo TEXTO\n"
           "                cada linha da saída é TEXTO com {primeiro}, {ultimo}, {cidr} e\n"
           "                {prefixo} preenchidos ({first}, {last} e {prefix} também; {{ e\n"
           "                }} escrevem uma chaveta), um intervalo por linha, ou um bloco\n"
           "                com --cidr ou quando TEXTO tem {cidr} ou {prefixo}, ou um\n"
           "                endereço com --enderecos (sinónimo: --template); ver EXEMPLOS em\n"
           "                zantel-cli(1)\n"
           "  --limite N    o máximo de endereços que --enderecos escreve, e de blocos de\n"
           "                cada família com --prefixo-min ou --prefixos (por omissão\n"
           "                16777216, um /8 IPv4): um resultado maior é recusado, com o\n"
           "                estado 2 e sem nada escrito, para que \"::/0\" não encha um\n"
           "                disco por engano (sinónimo: --limit)\n"
           "  --prefixo-min N\n"
           "                com cidr, ipset, nft ou um --modelo de blocos: nenhum bloco IPv4\n"
           "                mais curto do que /N, os maiores partidos em blocos /N (sinónimo:\n"
           "                --min-prefix; para IPv6, --prefixo-min-v6 ou --min-prefix-v6)\n"
           "  --prefixos L,L,...\n"
           "                só blocos IPv4 destes comprimentos e /32; os outros são partidos\n"
           "                no comprimento permitido seguinte (sinónimo: --prefixes; para\n"
           "                IPv6, com /128, --prefixos-v6 ou --prefixes-v6)\n"
           "  --reduzir P   menos comprimentos de prefixo distintos, para um conjunto\n"
           "                hash:net do ipset mais rápido (procura uma vez por comprimento):\n"
           "                os blocos dos comprimentos que saem são partidos no seguinte que\n"
           "                fica, e as entradas de cada família crescem no máximo P por cento\n"
           "                (sinónimo: --reduce)\n"
           "  --reduzir-entradas N\n"
           "                o mesmo, com até N entradas em cada família; com --reduzir, vale\n"
           "                o que permitir mais (sinónimo: --reduce-entries)\n"
           "  --recursivo   uma PASTA dada como FICHEIRO lê também as suas subpastas\n"
           "                (sinónimo: --recursive)\n"
           "  --limpar      com explicar, escreve de novo a lista, com cada linha redundante\n"
           "                ou com erro comentada e a razão (\"# redundante (coberta por\n"
           "                linha 12): ...\"), e o resto tal como estava (sinónimo: --clean)\n"
           "  --remover     com --limpar, tira essas linhas em vez de as comentar\n"
           "                (sinónimo: --remove)\n"
           "  --nome NOME   o nome do conjunto ipset ou nft (por omissão zantel; sinónimo:\n"
           "                --name): uma letra e depois letras, algarismos, _ ou -, até 31\n"
           "                (até 28 quando também há um conjunto NOME-v6); no nft, nenhuma\n"
           "                das suas palavras reservadas (set, table, type, ...)\n"
           "  --sem-reservados\n"
           "                tira do resultado os endereços de uso especial da IANA: esta\n"
           "                rede, privados, partilhados, loopback, ligação local, protocolos\n"
           "                IETF, documentação, testes de desempenho, multicast, reservados\n"
           "                e difusão; em IPv6 também os endereços IPv4 mapeados, a tradução\n"
           "                IPv4/IPv6 e os locais únicos (sinónimo: --exclude-reserved)\n"
           "  --erro-se-vazio\n"
           "                um resultado sem nenhum endereço é uma falha, com estado próprio\n"
           "                (sinónimo: --error-if-empty)\n"
           "  --strict      se alguma linha tiver erro, não escreve nenhum resultado\n"
           "  --threads N   trabalha com N threads (de 1 a 1024; também a variável de\n"
           "                ambiente ZANTEL_THREADS); por omissão, tantas quantos os CPUs\n"
           "                que o processo pode usar. O resultado é o mesmo com qualquer N\n"
           "  -o, --saida SAÍDA\n"
           "                escreve o resultado em SAÍDA: primeiro num ficheiro temporário ao\n"
           "                lado, gravado no disco, que só substitui SAÍDA quando completo; com\n"
           "                erro, resultado vazio com --erro-se-vazio, ou --strict e linhas com\n"
           "                erro, SAÍDA fica como estava, e nenhum ficheiro temporário fica\n"
           "                para trás. /dev/stdout, /dev/stderr e /dev/fd/N são escritos no\n"
           "                próprio descritor; um ficheiro com várias ligações (hard links),\n"
           "                ou numa pasta onde não se pode escrever, é reescrito no lugar\n"
           "                depois de o resultado estar completo\n"
           "  --help        mostra esta ajuda\n"
           "  --version     mostra a versão\n"
           "\n"
           "Opções de filtrar. A LISTA é lida como nos outros comandos (as linhas com erro\n"
           "são indicadas e o resto usado) e optimizada uma vez. Os endereços são\n"
           "procurados em qualquer ponto da linha pelas regras de campo do grepcidr: um\n"
           "campo IPv4 acaba em qualquer carácter que não seja letra, algarismo ou ponto,\n"
           "um campo IPv6 também nos dois pontos, e só um campo que se lê todo como\n"
           "endereço conta (\"4.3.2.1.in-addr\" não é endereço; ::ffff:a.b.c.d é IPv6).\n"
           "As linhas saem intactas (CR LF, NUL, UTF-8 inválido, qualquer comprimento);\n"
           "a última, sem quebra de linha, ganha uma. Com -4 ou -6 só se procura essa\n"
           "família.\n"
           "  -v, --inverter  as linhas com endereços, nenhum na LISTA (sinónimo: --invert)\n"
           "  -i, --sem-endereco\n"
           "                como -v, e também as linhas sem nenhum endereço (sinónimo:\n"
           "                --without-address)\n"
           "  -x, --so-inicio\n"
           "                só o endereço que começa a linha, ou o campo (sinónimo:\n"
           "                --line-start)\n"
           "  -c, --contagem\n"
           "                escreve só o número de linhas escolhidas (com -O, de\n"
           "                endereços; sinónimo: --count)\n"
           "  -O, --so-enderecos\n"
           "                escreve cada endereço escolhido sozinho numa linha, tal como\n"
           "                está no texto (com -v, os que estão fora da LISTA; sinónimo:\n"
           "                --only-addresses)\n"
           "  -e, --item ITEM\n"
           "                a LISTA na linha de comando: repetível, vários itens separados\n"
           "                por vírgulas ou espaços (um intervalo escreve-se a-b); todos os\n"
           "                argumentos são então FICHEIROS\n"
           "  --campo N     só o N-ésimo campo de cada linha (sinónimo: --field)\n"
           "  -d, --delimitador SEP\n"
           "                o carácter que separa os campos, por omissão o tab\n"
           "                (sinónimo: --delimiter)\n"
           "\n"
           "Opções de comparar. Cada FICHEIRO é lido e optimizado uma vez; uma PASTA ou\n"
           "uma @LISTA dão os seus ficheiros, cada um com o seu nome. O csv tem as colunas\n"
           "da comparação do iprange, name1,name2,entries1,entries2,ips1,ips2,\n"
           "combined_ips,common_ips, e depois family.\n"
           "  --primeiro    o primeiro FICHEIRO com cada um dos outros (sinónimo: --first)\n"
           "  --contra      cada FICHEIRO antes desta opção com cada um dos que vêm depois\n"
           "                (sinónimo: --against)\n"
           "  --como NOME   mostra o FICHEIRO logo antes da opção (também -) como NOME, e\n"
           "                não uma PASTA nem uma @LISTA (sinónimo: --as)\n"
           "\n"
           "Cada linha que não se lê é indicada na saída de erro: \"FICHEIRO: Erro na linha N\".\n"
           "Estado de saída: 0 tudo lido, 1 linhas com erro, 2 erro de utilização, de\n"
           "leitura ou de escrita, 3 resultado vazio com --erro-se-vazio. Para diferenca,\n"
           "como no diff: 0 conjuntos iguais, 1 diferentes, 2 erro (também linhas com erro).\n"
           "Para filtrar, como no grep: 0 alguma linha escolhida, 1 nenhuma, 2 erro (um\n"
           "FICHEIRO que não se lê, sem parar nos outros; com --strict, linhas da LISTA\n"
           "com erro).\n"
           "Na saída padrão, uma escrita que falha a meio deixa o que já foi escrito, com\n"
           "estado 2; use -o para nunca deixar meio resultado. Se a saída de erro não\n"
           "aceitar as mensagens, o resultado é escrito inteiro na mesma e o estado é 2.\n"
           "Terminado por um sinal, o estado que a shell mostra é 128 mais o número do\n"
           "sinal: 129 SIGHUP, 130 SIGINT, 141 SIGPIPE (o leitor fechou a saída padrão),\n"
           "143 SIGTERM, 153 SIGXFSZ (ficheiro maior do que o limite); SAÍDA fica então\n"
           "como estava.\n";
}

} // namespace zantel::cli
