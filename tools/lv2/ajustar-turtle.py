#!/usr/bin/env python3
"""Completes the LV2 data the framework writes into the bundle (dsp.ttl, ui.ttl), run after every link.

- Float parameters get float literals: the framework writes `lv2:minimum 0`, `lv2:maximum 1` (and
  `lv2:default 0`), integers in Turtle.
- The plug-in is also a doap:Project, the domain of doap:maintainer, doap:release and doap:license; it
  gets our licence, and its release is our version (the CMake project version).
- The maintainer's e-mail becomes a mailto: address (a bare address is a path inside the bundle).
- The presets' state key "Program" is described (a property with a label and its type).
- Each parameter gets its description (rdfs:comment) from the parameter table (a file of lines
  "id<TAB>kind<TAB>description", written by quibador-parametros), and the continuous ones, raw 0..1
  amounts, the unit units:coef; every parameter in the data must be in the table and the other way round.
- The UI no longer declares the deprecated ui:resize as a feature, nor ui:noUserResize as extension data
  (it is a feature, and our editor can be resized), nor the options interface as a feature (it is
  extension data, declared as such). It keeps ui:resize as extension data: the framework's UI answers it.

Each change checks that it found what it changes, so that a framework whose output differs stops the build
here instead of shipping half-fixed data. Running it twice changes nothing more.

usage: ajustar-turtle.py BUNDLE --versao X.Y.Z --licenca URI --parametros FILE
"""
import argparse
import pathlib
import re
import sys


def falhar(mensagem):
    sys.exit(f"ajustar-turtle: {mensagem}")


def blocos(texto):
    return texto.split("\n\n")


def trocar_lista(bloco, predicado, remover, onde):
    """Removes objects from a predicate's object list in the framework's layout:
    a tab, the predicate, then one object per line (two tabs), each ending in ' ,' but the last."""
    achado = re.search(r"(?m)^\t" + re.escape(predicado) + r"\n((?:\t\t[^\n]*\n?)+)", bloco)
    if not achado:
        falhar(f"{onde}: no {predicado} list")
    linhas = [l for l in achado.group(1).split("\n") if l.strip()]
    fim = linhas[-1].rstrip()[-1]
    objetos = [l.strip().rstrip(",;.").strip() for l in linhas]
    restantes = [o for o in objetos if o not in remover]
    if not restantes:
        falhar(f"{onde}: {predicado} would be empty")
    novas = "".join(f"\t\t{o} ,\n" for o in restantes[:-1]) + f"\t\t{restantes[-1]} {fim}\n"
    if not achado.group(1).endswith("\n"):
        novas = novas[:-1]
    return bloco[: achado.start(1)] + novas + bloco[achado.end(1):]


def ler_parametros(caminho):
    tabela = {}
    for linha in caminho.read_text(encoding="utf-8").splitlines():
        campos = linha.split("\t")
        if len(campos) != 3 or campos[1] not in ("continuo", "seletor") or '"' in campos[2] or "\\" in campos[2]:
            falhar(f"{caminho}: bad line {linha!r}")
        tabela[campos[0]] = (campos[1], campos[2])
    if not tabela:
        falhar(f"{caminho}: no parameters")
    return tabela


def ajustar_dsp(texto, versao, licenca, tabela):
    saida = []
    parametros = plugin = 0
    vistos = set()
    for bloco in blocos(texto):
        if "\ta lv2:Parameter ;" in bloco and "\trdfs:range atom:Float ;" in bloco:
            bloco = re.sub(r"(?m)^(\tlv2:(?:default|minimum|maximum) )(-?[0-9]+)( [;.])$", r"\g<1>\g<2>.0\g<3>", bloco)
            parametros += 1
            nome = re.match(r"plug:(\w+)\n", bloco)
            if not nome or nome.group(1) not in tabela:
                falhar(f"dsp.ttl: a parameter not in the table: {bloco.splitlines()[0]}")
            vistos.add(nome.group(1))
            tipo, descricao = tabela[nome.group(1)]
            extra = f'\trdfs:comment "{descricao}" ;\n'
            if tipo == "continuo":
                extra += "\tunits:unit units:coef ;\n"
            if "\trdfs:comment " not in bloco:
                bloco = bloco.replace("\trdfs:range atom:Float ;\n", "\trdfs:range atom:Float ;\n" + extra, 1)
        elif re.search(r"(?m)^\ta lv2:\w*Plugin( , doap:Project)? ;$", bloco):
            plugin += 1
            bloco = re.sub(r"(?m)^(\ta lv2:\w*Plugin) ;$", r"\1 , doap:Project ;", bloco)
            bloco = re.sub(r"(?m)^(\t\tfoaf:mbox <)(?!mailto:)([^>:]+@[^>]+>)", r"\1mailto:\2", bloco)
            if "foaf:mbox <mailto:" not in bloco:
                falhar("dsp.ttl: no maintainer e-mail")
            bloco, n = re.subn(r'(?m)^(\t\tdoap:revision )"[^"]*"', rf'\1"{versao}"', bloco)
            if n != 1:
                falhar("dsp.ttl: no doap:revision in the release")
            bloco = re.sub(r"(?m)^\tdoap:license <[^>]*> ;\n", "", bloco)
            bloco, n = re.subn(r"(?m)^(\tdoap:description [^\n]*\n)", rf"\1\tdoap:license <{licenca}> ;\n", bloco)
            if n != 1:
                falhar("dsp.ttl: no doap:description to put the licence after")
        saida.append(bloco)
    if parametros == 0:
        falhar("dsp.ttl: no float parameters")
    if vistos != set(tabela):
        falhar(f"dsp.ttl: parameters of the table missing from the data: {sorted(set(tabela) - vistos)}")
    if plugin != 1:
        falhar(f"dsp.ttl: {plugin} plug-in descriptions")
    texto = "\n\n".join(saida)
    if not re.search(r"(?m)^@prefix units: ", texto):
        texto = "@prefix units: <http://lv2plug.in/ns/extensions/units#> .\n" + texto

    # The presets' state key, as the framework names it (plug: is the plug-in's own prefix).
    for prefixo in ("plug", "rdf", "rdfs", "xsd"):
        if not re.search(rf"(?m)^@prefix {prefixo}: +<[^>]+> \.$", texto):
            falhar(f"dsp.ttl: no {prefixo}: prefix")
    if "\nplug:Program\n" not in texto:
        texto = texto.rstrip("\n") + (
            "\n\nplug:Program\n"
            "\ta rdf:Property ;\n"
            "\trdfs:label \"Program\" ;\n"
            "\trdfs:comment \"Index of the factory program a preset selects.\" ;\n"
            "\trdfs:range xsd:int .\n")
    return texto


def ajustar_ui(texto):
    # One subject, the UI, whose property groups are separated by blank lines.
    if len(re.findall(r"(?m)^\tlv2:extensionData$", texto)) != 1:
        falhar("ui.ttl: not one UI description")
    texto = trocar_lista(texto, "lv2:extensionData", {"ui:noUserResize"}, "ui.ttl")
    if not re.search(r"(?m)^\t\tui:resize [,;]$", texto.split("lv2:requiredFeature")[0]):
        texto = texto.replace("\tlv2:extensionData\n", "\tlv2:extensionData\n\t\tui:resize ,\n", 1)
    return trocar_lista(texto, "lv2:optionalFeature", {"ui:resize", "opts:interface"}, "ui.ttl")


def main():
    argumentos = argparse.ArgumentParser()
    argumentos.add_argument("bundle", type=pathlib.Path)
    argumentos.add_argument("--versao", required=True)
    argumentos.add_argument("--licenca", required=True)
    argumentos.add_argument("--parametros", required=True, type=pathlib.Path)
    a = argumentos.parse_args()
    tabela = ler_parametros(a.parametros)
    for nome, ajustar in (("dsp.ttl", lambda t: ajustar_dsp(t, a.versao, a.licenca, tabela)), ("ui.ttl", ajustar_ui)):
        arquivo = a.bundle / nome
        if not arquivo.is_file():
            falhar(f"no {arquivo}")
        texto = arquivo.read_text(encoding="utf-8")
        novo = ajustar(texto)
        if novo != texto:
            arquivo.write_text(novo, encoding="utf-8")


if __name__ == "__main__":
    main()
