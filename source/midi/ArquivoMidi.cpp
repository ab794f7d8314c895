/*
 * Turns notes and texts at tick positions into the bytes of a type 1 Standard MIDI File, and
 * writes such bytes to disk. Trilha collects one track's body, turning absolute ticks into delta
 * times, and wraps it in an MTrk chunk when it ends. bytes() writes the MThd header, then a
 * conductor track of meta events, then one track per faixa, each ending no earlier than the latest
 * tick among fim, notes, markers and chords. gravarArquivo writes to a temporary file in the
 * destination's folder, syncs it and renames it over the destination.
 */
#include "ArquivoMidi.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quibador
{
namespace
{
class Trilha
{
public:
    // One event at an absolute tick; events must come in tick order.
    void evento (int64_t tick, std::initializer_list<uint8_t> dados)
    {
        // The delta time must come before the event's bytes, as each event in a track body starts
        // with its delta.
        delta (tick);
        corpo.insert (corpo.end(), dados.begin(), dados.end());
    }

    void meta (int64_t tick, uint8_t tipo, const std::string& texto)
    {
        delta (tick);
        corpo.push_back (0xFF);
        corpo.push_back (tipo);
        quantidade (uint32_t (texto.size()));
        corpo.insert (corpo.end(), texto.begin(), texto.end());
    }

    void meta (int64_t tick, uint8_t tipo, std::initializer_list<uint8_t> dados)
    {
        delta (tick);
        corpo.push_back (0xFF);
        corpo.push_back (tipo);
        quantidade (uint32_t (dados.size()));
        corpo.insert (corpo.end(), dados.begin(), dados.end());
    }

    void acabar (int64_t tick, std::vector<uint8_t>& saida)
    {
        // The end-of-track meta is written last, at `tick` or at the last event if that is later;
        // the chunk header and length are added only now, once the body's size is known.
        meta (std::max (tick, ultimo), 0x2F, {});
        const char cabeca[] = { 'M', 'T', 'r', 'k' };
        saida.insert (saida.end(), cabeca, cabeca + 4);
        const auto n = uint32_t (corpo.size());
        // The length as four bytes, most significant first: a body of 300 bytes gives 00 00 01 2C.
        for (int s = 24; s >= 0; s -= 8)
            saida.push_back (uint8_t (n >> s));
        saida.insert (saida.end(), corpo.begin(), corpo.end());
    }

private:
    void delta (int64_t tick)
    {
        // A tick earlier than the previous event is moved up to it, so a delta is never negative;
        // a delta is capped at 0x0FFFFFFF, the largest that fits in four bytes.
        tick = std::max (tick, ultimo);
        quantidade (uint32_t (std::min<int64_t> (tick - ultimo, 0x0FFFFFFF)));
        ultimo = tick;
    }

    // A variable-length quantity: seven bits per byte, most significant first.
    void quantidade (uint32_t v)
    {
        // Five groups of seven bits hold any 32-bit value.
        uint8_t grupos[5];
        int n = 0;
        do
        {
            // Groups are collected least significant first and written in reverse, every byte but
            // the last with its top bit set: 200 = 1·128 + 72 gives 0x81 0x48.
            grupos[n++] = uint8_t (v & 0x7F);
            v >>= 7;
        } while (v != 0);
        while (n-- > 0)
            corpo.push_back (uint8_t (grupos[n] | (n > 0 ? 0x80 : 0)));
    }

    std::vector<uint8_t> corpo;
    int64_t ultimo = 0;
};

uint8_t limitar7 (int v)
{
    // MIDI data bytes hold 0..127, so out-of-range notes and programs are clamped rather than
    // wrapped.
    return uint8_t (std::clamp (v, 0, 127));
}
} // namespace

int ArquivoMidi::acidentes (int tom, bool menor)
{
    // Major keys by pitch class, with the fewer accidentals (F# rather than Gb, as the key names have sharps).
    static const int MAIOR[12] = { 0, -5, 2, -3, 4, -1, 6, 1, -4, 3, -2, 5 };
    // Brings any tom, negative too, into 0..11: -1 becomes 11.
    tom = ((tom % 12) + 12) % 12;
    // A minor key shares its signature with the major key three semitones up: A minor (9) reads
    // MAIOR[0], no accidentals.
    return MAIOR[menor ? (tom + 3) % 12 : tom];
}

int64_t ArquivoMidi::tickDaAmostra (int64_t amostra, double bpm, double taxa)
{
    // Samples to seconds to quarter notes to ticks: at 120 bpm and 48000 Hz, sample 24000 is half
    // a second, one quarter note, tick 960.
    return std::llround (double (amostra) * bpm * (TICKS_POR_SEMINIMA / 60.0) / taxa);
}

std::vector<uint8_t> ArquivoMidi::bytes() const
{
    // Chunk length 6 and format 1, then the track count (conductor plus faixas) and the ticks per
    // quarter note, both big-endian.
    std::vector<uint8_t> saida { 'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1 };
    const auto numFaixas = uint16_t (1 + faixas.size());
    saida.push_back (uint8_t (numFaixas >> 8));
    saida.push_back (uint8_t (numFaixas));
    saida.push_back (uint8_t (TICKS_POR_SEMINIMA >> 8));
    saida.push_back (uint8_t (TICKS_POR_SEMINIMA & 0xFF));

    // A note still sounding counts only by its start, so SOANDO never stretches the end.
    int64_t ultimo = fim;
    for (const auto& f : faixas)
        for (const auto& n : f.notas)
            ultimo = std::max ({ ultimo, n.inicio, n.fim == SOANDO ? n.inicio : n.fim });

    // Conductor: name, tempo, 4/4, key, then markers and chord names in time order (at the same tick the
    // section's marker before the bar's chord).
    {
        Trilha t;
        t.meta (0, 0x03, nome);
        // Microseconds per quarter note, held to the three bytes of the tempo meta: 120 bpm gives
        // 500000.
        const auto microssegundos = uint32_t (std::clamp (std::llround (60.0e6 / bpm), 1LL, 0xFFFFFFLL));
        t.meta (0, 0x51, { uint8_t (microssegundos >> 16), uint8_t (microssegundos >> 8), uint8_t (microssegundos) });
        // Numerator 4, denominator as a power of two (2 for a quarter), 24 MIDI clocks per click,
        // 8 thirty-seconds per quarter.
        t.meta (0, 0x58, { 4, 2, 24, 8 });
        // Sharps or flats as a signed byte, then 1 for minor, 0 for major.
        t.meta (0, 0x59, { uint8_t (int8_t (acidentes (tom, menor))), uint8_t (menor ? 1 : 0) });
        struct Item
        {
            int64_t tick;
            int ordem;
            const std::string* texto;
        };
        std::vector<Item> itens;
        for (const auto& m : marcadores)
            itens.push_back ({ m.tick, 0, &m.texto });
        for (const auto& a : acordes)
            itens.push_back ({ a.tick, 1, &a.texto });
        std::stable_sort (itens.begin(), itens.end(),
                          [] (const Item& a, const Item& b) { return a.tick != b.tick ? a.tick < b.tick : a.ordem < b.ordem; });
        for (const auto& i : itens)
        {
            // Markers go out as meta type 6, chord names as text meta type 1.
            t.meta (i.tick, i.ordem == 0 ? 0x06 : 0x01, *i.texto);
            ultimo = std::max (ultimo, i.tick);
        }
        t.acabar (ultimo, saida);
    }

    for (const auto& f : faixas)
    {
        // Channels 1..16 become 0..15 in the status byte; values outside are clamped first.
        const auto canal = uint8_t (std::clamp (f.canal, 1, 16) - 1);
        // Each note as an on and an off; at the same tick offs go first, so that a note repeated on the
        // next step is ended before it starts again.
        struct Evento
        {
            int64_t tick;
            bool liga;
            uint8_t nota, velocidade;
        };
        std::vector<Evento> eventos;
        eventos.reserve (f.notas.size() * 2);
        for (const auto& n : f.notas)
        {
            const int64_t inicio = std::max<int64_t> (0, n.inicio);
            // A note lasts at least one tick; a sounding note, or one ending past the last tick,
            // ends at ultimo.
            const int64_t termino = std::clamp (n.fim, inicio + 1, std::max (ultimo, inicio + 1));
            eventos.push_back ({ inicio, true, limitar7 (n.nota), uint8_t (std::clamp (n.velocidade, 1, 127)) });
            eventos.push_back ({ termino, false, limitar7 (n.nota), 0 });
        }
        std::stable_sort (eventos.begin(), eventos.end(), [] (const Evento& a, const Evento& b) {
            return a.tick != b.tick ? a.tick < b.tick : (! a.liga && b.liga);
        });

        Trilha t;
        t.meta (0, 0x03, f.nome);
        if (f.programa >= 0)
            t.evento (0, { uint8_t (0xC0 | canal), limitar7 (f.programa) });
        int64_t fimFaixa = ultimo;
        for (const auto& e : eventos)
        {
            // Note offs carry a release velocity of 64.
            t.evento (e.tick, { uint8_t ((e.liga ? 0x90 : 0x80) | canal), e.nota, e.liga ? e.velocidade : uint8_t (64) });
            fimFaixa = std::max (fimFaixa, e.tick);
        }
        t.acabar (fimFaixa, saida);
    }
    return saida;
}

bool gravarArquivo (const std::vector<uint8_t>& dados, const std::string& caminho, std::string& erro)
{
    struct stat info = {};
    // An existing path that is a directory or other non-regular file is refused; a path that does
    // not exist yet is accepted.
    if (::stat (caminho.c_str(), &info) == 0 && ! S_ISREG (info.st_mode))
    {
        erro = "cannot write " + caminho + " (not a regular file)";
        return false;
    }
    const auto barra = caminho.find_last_of ('/');
    // A file at the root keeps "/" as its folder: "/x.mid" gives "/" rather than an empty string.
    const std::string pasta = barra == std::string::npos ? "." : caminho.substr (0, std::max<size_t> (barra, 1));
    const std::string nome = barra == std::string::npos ? caminho : caminho.substr (barra + 1);
    // A hidden temporary name of our own next to the destination, created exclusively; its permissions are
    // the usual ones for a new file (the process's umask applies).
    static std::atomic<unsigned> contador { 0 };
    std::string temporario;
    int fd = -1;
    // O_EXCL makes open fail on an existing name; up to 100 names are tried, moving on only when
    // the failure is EEXIST.
    for (int tentativa = 0; tentativa < 100 && fd < 0; ++tentativa)
    {
        temporario = pasta + "/." + nome + "." + std::to_string (::getpid()) + "-" + std::to_string (contador++) + ".tmp";
        fd = ::open (temporario.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0)
    {
        erro = "cannot write " + caminho + ": " + std::strerror (errno);
        return false;
    }
    const auto falhar = [&] (int codigo) {
        erro = "writing " + caminho + " failed: " + std::strerror (codigo);
        ::close (fd);
        ::unlink (temporario.c_str());
        return false;
    };
    for (size_t feito = 0; feito < dados.size();)
    {
        const auto n = ::write (fd, dados.data() + feito, dados.size() - feito);
        if (n < 0 && errno == EINTR)
            continue;
        // A write that returns 0 is reported as out of space, so the loop cannot spin forever.
        if (n <= 0)
            return falhar (n < 0 ? errno : ENOSPC);
        feito += size_t (n);
    }
    // The data is flushed to disk before the rename, so the destination name never points at a
    // file whose bytes have not been written out.
    if (::fsync (fd) != 0)
        return falhar (errno);
    // The descriptor is closed by hand here rather than through falhar, which would close it a
    // second time.
    if (::close (fd) != 0)
    {
        erro = "writing " + caminho + " failed: " + std::strerror (errno);
        ::unlink (temporario.c_str());
        return false;
    }
    // Renaming within one folder replaces the destination in a single step.
    if (::rename (temporario.c_str(), caminho.c_str()) != 0)
    {
        erro = "cannot write " + caminho + ": " + std::strerror (errno);
        ::unlink (temporario.c_str());
        return false;
    }
    return true;
}
} // namespace quibador
