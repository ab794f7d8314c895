"""Prints the melody steps of the plug-in's state as Ardour saved it in a snapshot of a session.

usage: estado.py SESSION_DIR SNAPSHOT   (Debian's python3)
The one plug-in of the session, either format: an LV2's state is a folder of the session's plugins/ named
by the processor's id and its lv2 element's state-dir, whose state.ttl holds our StateString (the
framework's base64 of the binary state); a VST3's is base64 in the snapshot itself (the framework's VST3
state, which holds the binary state in its own base64). The binary state is a magic word, the length, then
the XML whose state element has the steps in "seq".
"""
import base64
import binascii
import os
import re
import sys
import xml.etree.ElementTree as ET

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "qtractor"))
from sessao import de64  # noqa: E402  (the framework's base64)


def passos_em(dados, fundo=0):
    """The steps found in DADOS (bytes), decoding the base64 texts inside it, either alphabet, a few deep."""
    texto = dados.decode("latin-1")
    m = re.search(r'<state [^>]*?\bseq="([^"]*)"', texto)
    if m is not None:
        return m.group(1)
    if fundo >= 3:
        return None
    for bloco in re.findall(r"\b(\d+\.[A-Za-z0-9.+]{16,})", texto):
        try:
            achado = passos_em(de64(bloco), fundo + 1)
        except ValueError:
            continue
        if achado is not None:
            return achado
    for bloco in re.findall(r"[A-Za-z0-9+/=\s]{40,}", texto):
        try:
            achado = passos_em(base64.b64decode("".join(bloco.split()), validate=False), fundo + 1)
        except (binascii.Error, ValueError):
            continue
        if achado is not None:
            return achado
    return None


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    pasta, nome = sys.argv[1], sys.argv[2]
    raiz = ET.parse(os.path.join(pasta, nome + ".ardour")).getroot()
    for proc in raiz.iter("Processor"):
        tipo = proc.get("type")
        if tipo == "lv2":
            lv2 = proc.find("lv2")
            ttl = os.path.join(pasta, "plugins", proc.get("id"), lv2.get("state-dir"), "state.ttl")
            achado = passos_em(open(ttl, "rb").read())
        elif tipo == "vst3":
            achado = passos_em(ET.tostring(proc))
        else:
            continue
        if achado is None:
            sys.exit(f"no melody steps in the {tipo} plug-in's state in {nome}")
        print(achado)
        return
    sys.exit(f"no plug-in in the snapshot {nome}")


if __name__ == "__main__":
    main()
