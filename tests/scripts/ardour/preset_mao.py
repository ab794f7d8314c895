"""Writes an LV2 preset bundle for the plug-in: "MAO", a saved state with the left hand on and only the bass,
arpeggio and pad sounding, dry (so that what plays is the band's chord and nothing else).

usage: preset_mao.py URI FOLDER   (writes FOLDER/manifest.ttl and FOLDER/mao.ttl)
"""
import os
import struct
import sys

# The framework's LV2 state: its XML block (magic number, text length, text, a zero) in its own base64
# ("length.characters", six bits a character, lowest bits first).
TABLE = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+"


def framework_state(xml):
    block = struct.pack("<II", 0x21324356, len(xml)) + xml.encode() + b"\0"
    bits = len(block) * 8
    out = []
    for i in range(0, bits, 6):
        v = 0
        for j in range(6):
            b = i + j
            if b < bits and (block[b // 8] >> (b % 8)) & 1:
                v |= 1 << j
        out.append(TABLE[v])
    return f"{len(block)}." + "".join(out)


def main():
    uri, folder = sys.argv[1], sys.argv[2]
    silent = ["bateria", "melodia", "glitch", "vhs", "espaco", "eco"]
    params = "".join(f'<PARAM id="{p}" value="0"/>' for p in silent)
    state = framework_state(f'<state maoEsquerda="1" divisao="60">{params}</state>')
    os.makedirs(folder, exist_ok=True)
    prefixes = ("@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n"
                "@prefix pset: <http://lv2plug.in/ns/ext/presets#> .\n"
                "@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .\n"
                "@prefix state: <http://lv2plug.in/ns/ext/state#> .\n")
    with open(os.path.join(folder, "manifest.ttl"), "w") as f:
        f.write(prefixes + f"<mao.ttl> a pset:Preset ;\n    lv2:appliesTo <{uri}> ;\n    rdfs:seeAlso <mao.ttl> .\n")
    with open(os.path.join(folder, "mao.ttl"), "w") as f:
        f.write(prefixes + f'<> a pset:Preset ;\n    lv2:appliesTo <{uri}> ;\n    rdfs:label "MAO" ;\n'
                f'    state:state [ <{uri}:StateString> "{state}" ] .\n')


if __name__ == "__main__":
    main()
