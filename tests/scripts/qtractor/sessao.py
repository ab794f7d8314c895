"""Qtractor session files for the Qtractor check.

usage: sessao.py new LV2_URI SESSION_DIR OUT.qtr
         a session at 48 kHz, 120 BPM 4/4, following JACK's transport, with one MIDI track whose
         instrument is the LV2 plug-in (default state) playing into the Master bus
       sessao.py song IN.qtr OUT.qtr
         IN.qtr as Qtractor saved it, with the plug-in's saved state set to the song arrangement
       sessao.py take IN.qtr OUT.qtr
         IN.qtr with a MIDI clip on the track (OUT.mid, written next to OUT.qtr): a scale, one note a beat
         over the first two bars, which the plug-in records into its melody as the transport rolls
       sessao.py seq FILE.qtr
         prints the melody steps of the plug-in's state saved in FILE.qtr
       sessao.py attr NAME FILE.qtr
         prints the attribute NAME of the plug-in's state saved in FILE.qtr (seq, program, gravar, ...)
       sessao.py set NAME VALUE IN.qtr OUT.qtr
         IN.qtr with the attribute NAME of the plug-in's saved state set to VALUE
       sessao.py state FILE.qtr
         prints the plug-in's state saved in FILE.qtr (its XML)
(Debian's python3.) Qtractor keeps an LV2 plug-in's state as a "config" element: base64 of Qt's
qCompress (a 4-byte big-endian length, then zlib) of a Turtle preset whose state:state holds our
StateString: the framework's base64 (its own alphabet, bits taken from the lowest) of the binary state (a
magic word, the length, then the XML of the parameters).
"""
import base64
import re
import struct
import sys
import xml.etree.ElementTree as ET
import zlib

ALFABETO = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+"


def el(parent, tag, text=None, **attrs):
    e = ET.SubElement(parent, tag, attrs)
    if text is not None:
        e.text = str(text)
    return e


def fields(parent, **values):
    for k, v in values.items():
        el(parent, k.replace("_", "-"), v)


def nova(uri, pasta):
    root = ET.Element("session", name="quibador", version="Qtractor 0.9.31")
    fields(el(root, "properties"), directory=pasta, sample_rate=48000, tempo=120, ticks_per_beat=960,
           beats_per_bar=4, beat_divisor=2)
    devices = el(root, "devices")
    audio = el(devices, "audio-engine")
    # "input": the transport follows JACK's and never leads it
    fields(el(audio, "audio-control"), transport_mode="input", timebase=0)
    fields(el(audio, "audio-bus", name="Master", mode="duplex"), monitor=0, channels=2, auto_connect=0)
    midi = el(devices, "midi-engine")
    fields(el(midi, "midi-bus", name="Master", mode="duplex"), monitor=0)
    tracks = el(root, "tracks")
    track = el(tracks, "track", name="Quibador", type="midi")
    fields(el(track, "properties"), input_bus="Master", output_bus="Master", midi_omni=1, midi_channel=0)
    fields(el(track, "state"), mute=0, solo=0, record=0, monitor=0, gain=1, panning=0)
    plugins = el(track, "plugins")
    # Qtractor 0.9.31 names an LV2 plug-in by its URI (the library's path finds nothing)
    fields(el(plugins, "plugin", type="LV2"), filename=uri, index=0, activated=1)
    # the instrument plays into the track's own output, the Master bus
    fields(plugins, audio_output_bus=0)
    el(track, "clips")
    ET.indent(root, " ")
    return '<?xml version="1.0" encoding="UTF-8"?>\n<!DOCTYPE qtractorSession>\n' + ET.tostring(root, encoding="unicode") + "\n"


def de64(texto):
    tamanho, _, corpo = texto.partition(".")
    tamanho = int(tamanho)
    bits = 0
    for i, c in enumerate(corpo):
        bits |= ALFABETO.index(c) << (6 * i)
    return bits.to_bytes((6 * len(corpo) + 7) // 8, "little")[:tamanho]


def para64(dados):
    bits = int.from_bytes(dados, "little")
    return f"{len(dados)}." + "".join(ALFABETO[(bits >> (6 * i)) & 63] for i in range((8 * len(dados) + 5) // 6))


def estado(texto):
    """The plug-in's state in a saved session: (where its config's text is, the Turtle, where the StateString
    is in the Turtle, the binary state)."""
    m = re.search(r'<config[^>]*key="urn:qtractor:state#key"[^>]*>(.*?)</config>', texto, re.S)
    if m is None:
        sys.exit("no saved plug-in state in the session")
    turtle = zlib.decompress(base64.b64decode("".join(m.group(1).split()))[4:]).decode()
    s = re.search(r'StateString> "([^"]*)"', turtle)
    if s is None:
        sys.exit("no StateString in the plug-in's saved state")
    return m.span(1), turtle, s.span(1), de64(s.group(1))


def reescrever(texto, mudar):
    """The session with the plug-in's saved state XML passed through mudar."""
    onde, turtle, onde_estado, binario = estado(texto)
    corpo = mudar(binario[8:].rstrip(b"\0").decode()).encode() + b"\0"
    binario = binario[:4] + struct.pack("<I", len(corpo) - 1) + corpo
    turtle = turtle[:onde_estado[0]] + para64(binario) + turtle[onde_estado[1]:]
    dados = turtle.encode()
    compactado = base64.b64encode(struct.pack(">I", len(dados)) + zlib.compress(dados)).decode()
    return texto[:onde[0]] + compactado + texto[onde[1]:]


def cancao(texto):
    def mudar(xml):
        novo, n = re.subn(r'(<PARAM id="arranjo" value=")[^"]*(")', r"\g<1>1.0\2", xml)
        if n != 1:
            sys.exit("no arranjo parameter in the plug-in's saved state")
        return novo
    return reescrever(texto, mudar)


def definir(texto, nome, valor):
    def mudar(xml):
        novo, n = re.subn(r'(<state [^>]*?\b' + re.escape(nome) + r'=")[^"]*(")', lambda m: m.group(1) + valor + m.group(2), xml)
        if n != 1:
            sys.exit(f"no {nome} in the plug-in's saved state")
        return novo
    return reescrever(texto, mudar)


def xml_do_estado(texto):
    return estado(texto)[3][8:].rstrip(b"\0").decode()


def atributo(texto, nome):
    m = re.search(r'<state [^>]*?\b' + re.escape(nome) + r'="([^"]*)"', xml_do_estado(texto))
    if m is None:
        sys.exit(f"no {nome} in the plug-in's saved state")
    return m.group(1)


def passos(texto):
    return atributo(texto, "seq")


def arquivo_midi(caminho):
    """A standard MIDI file: C major up from middle C, one note a beat (half a beat long), 960 ticks a beat."""
    def vlq(n):
        b = [n & 0x7F]
        while n > 127:
            n >>= 7
            b.append((n & 0x7F) | 0x80)
        return bytes(reversed(b))
    trilha, antes = b"", 0
    for i, nota in enumerate([60, 62, 64, 65, 67, 69, 71, 72]):
        for quando, evento in ((i * 960, bytes([0x90, nota, 100])), (i * 960 + 480, bytes([0x80, nota, 0]))):
            trilha += vlq(quando - antes) + evento
            antes = quando
    trilha += b"\0\xff\x2f\0"
    open(caminho, "wb").write(b"MThd" + struct.pack(">IHHH", 6, 0, 1, 960) + b"MTrk"
                              + struct.pack(">I", len(trilha)) + trilha)


def tomada(texto, midi):
    arquivo_midi(midi)
    root = ET.fromstring(texto.split("\n", 2)[2] if texto.startswith("<?xml") else texto.split("\n", 1)[1])
    clips = root.find("tracks/track/clips")
    clip = el(clips, "clip", name="notas")
    # two bars at 120 BPM, 48 kHz
    fields(el(clip, "properties"), name="notas", start=0, offset=0, length=192000, gain=1)
    fields(el(clip, "midi-clip"), filename=midi, track_channel=0, revision=1)
    ET.indent(root, " ")
    return '<?xml version="1.0" encoding="UTF-8"?>\n<!DOCTYPE qtractorSession>\n' + ET.tostring(root, encoding="unicode") + "\n"


def main():
    if len(sys.argv) == 5 and sys.argv[1] == "new":
        open(sys.argv[4], "w").write(nova(sys.argv[2], sys.argv[3]))
    elif len(sys.argv) == 4 and sys.argv[1] == "song":
        open(sys.argv[3], "w").write(cancao(open(sys.argv[2]).read()))
    elif len(sys.argv) == 4 and sys.argv[1] == "take":
        open(sys.argv[3], "w").write(tomada(open(sys.argv[2]).read(), sys.argv[3][:-len(".qtr")] + ".mid"))
    elif len(sys.argv) == 3 and sys.argv[1] == "seq":
        print(passos(open(sys.argv[2]).read()))
    elif len(sys.argv) == 4 and sys.argv[1] == "attr":
        print(atributo(open(sys.argv[3]).read(), sys.argv[2]))
    elif len(sys.argv) == 6 and sys.argv[1] == "set":
        open(sys.argv[5], "w").write(definir(open(sys.argv[4]).read(), sys.argv[2], sys.argv[3]))
    elif len(sys.argv) == 3 and sys.argv[1] == "state":
        print(xml_do_estado(open(sys.argv[2]).read()))
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main()
