#include "cli_options.h"

#include "cli_failure.h"

#include <cerrno>
#include <cstring>

namespace zantel::cli {

void ThrowUsageError(const std::string& Message) {
    throw ECliFailure(TExitStatus::Failure, Message + "; veja zantel-cli --help");
}

std::string ErrorReason(int ErrorNumber) {
    switch (ErrorNumber) {
    case ENOENT:
        return "não existe";
    case EACCES:
    case EPERM:
        return "sem permissão de leitura";
    case EISDIR:
        return "é uma pasta";
    case ENOMEM:
        return "memória insuficiente";
    case ENOSPC:
        return "sem espaço no disco";
    default:
        return std::strerror(ErrorNumber);
    }
}

void ThrowFileError(const std::string& FileName, int ErrorNumber) {
    throw ECliFailure(TExitStatus::Failure, FileName + ": " + ErrorReason(ErrorNumber));
}

TCliOptions ParseCommandLine(const std::vector<std::string>& Arguments) {
    TCliOptions Options;
    Options.Command = TCommand::Optimize;
    // --help and --version win over everything else on the line, as users expect of them.
    for (const std::string& Argument : Arguments) {
        if (Argument == "--") break;
        if (Argument == "--help" || Argument == "-h") {
            Options.Command = TCommand::Help;
            return Options;
        }
        if (Argument == "--version") Options.Command = TCommand::Version;
    }
    if (Options.Command == TCommand::Version) return Options;

    bool HaveCommand = false, OptionsEnded = false;
    for (const std::string& Argument : Arguments) {
        if (!OptionsEnded && Argument.size() > 1 && Argument[0] == '-') {
            if (Argument == "--")
                OptionsEnded = true;
            else if (Argument == "--cidr")
                Options.Cidr = true;
            else if (Argument == "--strict")
                Options.Strict = true;
            else
                ThrowUsageError("opção desconhecida '" + Argument + "'");
        } else if (!HaveCommand) {
            if (Argument == "optimizar" || Argument == "optimize")
                Options.Command = TCommand::Optimize;
            else if (Argument == "inverter" || Argument == "invert")
                Options.Command = TCommand::Invert;
            else
                ThrowUsageError("comando desconhecido '" + Argument + "'");
            HaveCommand = true;
        } else {
            Options.Files.push_back(Argument);
        }
    }
    if (!HaveCommand) ThrowUsageError("falta o comando (optimizar ou inverter)");
    return Options;
}

const char* HelpText() noexcept {
    return "Utilização: zantel-cli optimizar|inverter [--cidr] [--strict] [FICHEIRO ...]\n"
           "\n"
           "Lê uma lista IPv4, um item por linha (\"127.0.0.1\", \"192.168.0.0/16\" ou\n"
           "\"10.0.0.0 - 10.255.255.255\"; \"#\" inicia um comentário), e escreve:\n"
           "  optimizar   o mesmo conjunto na lista mais curta de intervalos, por ordem\n"
           "  inverter    todos os endereços que a lista não cobre\n"
           "(optimize e invert são sinónimos.) Sem FICHEIRO, ou com \"-\", lê a entrada\n"
           "padrão; vários ficheiros formam uma só lista.\n"
           "\n"
           "  --cidr      escreve cada intervalo nos menos blocos \"a.b.c.d/n\" possíveis\n"
           "  --strict    se alguma linha tiver erro, não escreve nenhum resultado\n"
           "  --help      mostra esta ajuda\n"
           "  --version   mostra a versão\n"
           "\n"
           "Cada linha que não se lê é indicada na saída de erro: \"Erro na linha N\".\n"
           "Estado de saída: 0 tudo lido, 1 linhas com erro, 2 erro de utilização, de\n"
           "leitura ou de escrita.\n";
}

} // namespace zantel::cli
