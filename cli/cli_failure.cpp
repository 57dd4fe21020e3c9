// SPDX-License-Identifier: MIT
#include "cli_failure.h"

#include <cerrno>
#include <cstddef>

namespace zantel::cli {

namespace {

// The length of the well-formed UTF-8 sequence at Text's start (shortest form, no surrogates,
// at most U+10FFFF), or 0 if it does not start with one.
std::size_t Utf8SequenceLength(std::string_view Text) noexcept {
    // Plain char may be signed, and a byte such as 0xE3 would then compare as negative and miss
    // the ranges below.
    const auto Byte = [&](std::size_t I) { return static_cast<unsigned char>(Text[I]); };
    // Count includes the lead byte. The size is tested first, so a sequence cut off by the end of
    // Text gives false without reading past it, and Byte(1) is in range once this has returned
    // true.
    const auto Follows = [&](std::size_t Count) {
        if (Text.size() < Count) return false;
        for (std::size_t I = 1; I < Count; ++I)
            if ((Byte(I) & 0xC0) != 0x80) return false;
        return true;
    };
    // Text must not be empty; EscapeName calls this only from inside its non-empty loop.
    const unsigned char Lead = Byte(0);
    // 0xC0 and 0xC1 are left out because they could only spell values below U+0080 in two bytes,
    // which is not the shortest form.
    if (Lead >= 0xC2 && Lead <= 0xDF) return Follows(2) ? 2 : 0;
    if (Lead >= 0xE0 && Lead <= 0xEF) {
        if (!Follows(3)) return 0;
        // After 0xE0 a second byte below 0xA0 encodes a value under U+0800, which fits in two
        // bytes; after 0xED one from 0xA0 up is a surrogate, as ED A0 80 would be U+D800.
        if ((Lead == 0xE0 && Byte(1) < 0xA0) || (Lead == 0xED && Byte(1) >= 0xA0)) return 0;
        return 3;
    }
    if (Lead >= 0xF0 && Lead <= 0xF4) {
        if (!Follows(4)) return 0;
        // The same limits for four bytes: F0 8F would stay below U+10000, and F4 90 80 80 would be
        // U+110000, one past the last code point.
        if ((Lead == 0xF0 && Byte(1) < 0x90) || (Lead == 0xF4 && Byte(1) >= 0x90)) return 0;
        return 4;
    }
    return 0;
}

} // namespace

// Message is used as given, not passed through EscapeName, so a name quoted in it has to be
// escaped by the caller.
void ThrowUsageError(const std::string& Message) {
    throw ECliFailure(TExitStatus::Failure, Message + "; veja zantel-cli --help");
}

std::string ErrorReason(int ErrorNumber) {
    switch (ErrorNumber) {
    case ENOENT:
        return "não existe";
    case EACCES:
    case EPERM:
        return "sem permissão";
    case EISDIR:
        return "é uma pasta";
    case ENOTDIR:
        return "parte do caminho não é uma pasta";
    case ENOMEM:
        return "memória insuficiente";
    case ENOSPC:
        return "sem espaço no disco";
    case EDQUOT:
        return "quota do disco esgotada";
    case EFBIG:
        return "ficheiro demasiado grande";
    case EROFS:
        return "sistema de ficheiros só de leitura";
    case EIO:
        return "erro de entrada/saída";
    case EPIPE:
        return "o leitor fechou a ligação";
    case EBADF:
        return "não está aberta";
    case ENAMETOOLONG:
        return "nome demasiado longo";
    case ELOOP:
        return "demasiadas ligações simbólicas";
    case EMFILE:
    case ENFILE:
        return "demasiados ficheiros abertos";
    case ETXTBSY:
    case EBUSY:
        return "ocupado";
    case ENXIO:
    case ENODEV:
        return "dispositivo inexistente";
    case EINVAL:
        return "operação inválida";
    case EAGAIN: // EWOULDBLOCK: a descriptor left in non-blocking mode by its owner
        return "sem dados de momento (descritor sem bloqueio)";
    case ESPIPE:
        return "não se pode reposicionar (um canal)";
    case EEXIST:
        return "já existe";
    case EXDEV:
        return "noutro sistema de ficheiros";
    case EOVERFLOW:
        return "demasiado grande para este sistema";
    // On Linux both names have the same value, and a second case label with it would not compile,
    // hence the condition around ENOTSUP.
    case EOPNOTSUPP:
#if EOPNOTSUPP != ENOTSUP
    case ENOTSUP:
#endif
        return "operação não suportada";
    case ENOSYS:
        return "função não disponível neste sistema";
    case ESTALE:
        return "ficheiro de rede que já não existe";
    case EMLINK:
        return "demasiadas ligações";
    case ENOTEMPTY:
        return "a pasta não está vazia";
    case ECONNRESET:
        return "a ligação foi cortada";
    case ENOTCONN:
        return "sem ligação";
    case ETIMEDOUT:
        return "o tempo de espera esgotou-se";
    case EINTR:
        return "interrompido";
    case EFAULT:
        return "endereço inválido";
    case ENOBUFS:
        return "sem memória para a ligação";
    case ENOLCK:
        return "sem bloqueios disponíveis";
    case ENOTTY:
        return "operação imprópria para o dispositivo";
    case ENOMEDIUM:
        return "sem suporte no dispositivo";
    case EREMOTEIO:
    case ENOLINK:
        return "erro de entrada/saída remota";
    case EDEADLK:
        return "bloqueio mútuo evitado";
    case ECANCELED:
        return "operação cancelada";
    default:
        return "erro " + std::to_string(ErrorNumber);
    }
}

void ThrowFileError(std::string_view FileName, int ErrorNumber) {
    throw ECliFailure(TExitStatus::Failure, EscapeName(FileName) + ": " + ErrorReason(ErrorNumber));
}

// Each turn handles one character or one bad byte at the front of Name and removes it; Length is
// at least 1 by then, so the loop ends.
std::string EscapeName(std::string_view Name) {
    static constexpr char Hex[] = "0123456789ABCDEF";
    std::string Shown;
    Shown.reserve(Name.size());
    while (!Name.empty()) {
        const auto C = static_cast<unsigned char>(Name.front());
        std::size_t Length = 1;
        // Doubling the backslash keeps a name holding a real backslash and an n distinct from one
        // holding a newline.
        if (C == '\\') {
            Shown += "\\\\";
        } else if (C == '\n') {
            Shown += "\\n";
        } else if (C == '\r') {
            Shown += "\\r";
        } else if (C == '\t') {
            Shown += "\\t";
        } else if (C >= 0x20 && C < 0x7F) {
            Shown += static_cast<char>(C);
        } else if (C >= 0x80 && (Length = Utf8SequenceLength(Name)) > 0 &&
                   !(C == 0xC2 && static_cast<unsigned char>(Name[1]) < 0xA0)) { // not C1
            // A sequence is copied whole. U+0080 to U+009F, encoded as C2 80 to C2 9F, are control
            // characters too and go to the branch below.
            Shown.append(Name.substr(0, Length));
        } else {
            // Length may be 0 here for a malformed sequence or 2 for a C1 control; only one byte
            // is consumed, and the next is judged afresh. C2 85 therefore comes out as \xC2 and
            // then \x85.
            Length = 1;
            Shown += "\\x";
            Shown += Hex[C >> 4];
            Shown += Hex[C & 15];
        }
        Name.remove_prefix(Length);
    }
    return Shown;
}

} // namespace zantel::cli
