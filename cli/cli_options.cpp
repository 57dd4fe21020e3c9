#include "cli_options.h"

#include "cli_failure.h"

namespace zantel::cli {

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

    bool HaveCommand = false, OptionsEnded = false, HaveOutput = false;
    for (std::size_t Index = 0; Index < Arguments.size(); ++Index) {
        const std::string& Argument = Arguments[Index];
        if (!OptionsEnded && Argument.size() > 1 && Argument[0] == '-') {
            if (Argument == "--") {
                OptionsEnded = true;
            } else if (Argument == "-o" || Argument == "--saida" ||
                       Argument.starts_with("--saida=")) {
                if (HaveOutput) ThrowUsageError("opção '" + Argument + "' repetida");
                if (Argument.starts_with("--saida="))
                    Options.OutputFile = Argument.substr(8);
                else if (++Index < Arguments.size())
                    Options.OutputFile = Arguments[Index];
                else
                    ThrowUsageError("falta o ficheiro depois de '" + Argument + "'");
                if (Options.OutputFile.empty()) ThrowUsageError("nome de ficheiro vazio");
                HaveOutput = true;
            } else if (Argument == "--cidr")
                Options.Cidr = true;
            else if (Argument == "--strict")
                Options.Strict = true;
            else
                ThrowUsageError("opção desconhecida '" + EscapeName(Argument) + "'");
        } else if (!HaveCommand) {
            if (Argument == "optimizar" || Argument == "optimize")
                Options.Command = TCommand::Optimize;
            else if (Argument == "inverter" || Argument == "invert")
                Options.Command = TCommand::Invert;
            else
                ThrowUsageError("comando desconhecido '" + EscapeName(Argument) + "'");
            HaveCommand = true;
        } else {
            if (Argument.empty()) ThrowUsageError("nome de ficheiro vazio");
            Options.Files.push_back(Argument);
        }
    }
    if (!HaveCommand) ThrowUsageError("falta o comando (optimizar ou inverter)");
    return Options;
}

const char* HelpText() noexcept {
    return "Utilização: zantel-cli optimizar|inverter [--cidr] [--strict] [-o SAÍDA] [FICHEIRO "
           "...]\n"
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
           "  -o, --saida SAÍDA\n"
           "              escreve o resultado em SAÍDA: primeiro num ficheiro temporário ao\n"
           "              lado, gravado no disco, que só substitui SAÍDA quando completo; com\n"
           "              erro (ou --strict e linhas com erro) SAÍDA fica como estava\n"
           "  --help      mostra esta ajuda\n"
           "  --version   mostra a versão\n"
           "\n"
           "Cada linha que não se lê é indicada na saída de erro: \"Erro na linha N\".\n"
           "Estado de saída: 0 tudo lido, 1 linhas com erro, 2 erro de utilização, de\n"
           "leitura ou de escrita. Na saída padrão, uma escrita que falha a meio deixa o\n"
           "que já foi escrito, com estado 2; use -o para nunca deixar meio resultado.\n"
           "Se a saída de erro não aceitar as mensagens, o resultado é escrito inteiro\n"
           "na mesma e o estado é 2.\n";
}

} // namespace zantel::cli
