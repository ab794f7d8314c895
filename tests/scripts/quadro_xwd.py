#!/usr/bin/python3
"""Prints the size of a window dumped by xwd and the box of its pixels that are not black, as
WxH+X+Y of the window and WxH+X+Y of the box: the editor sits in the host's window on a black margin."""
import struct
import sys

dados = open(sys.argv[1], "rb").read()
cabecalho = struct.unpack(">25I", dados[:100])
tamanho_cabecalho, largura, altura = cabecalho[0], cabecalho[4], cabecalho[5]
bits, por_linha, cores = cabecalho[11], cabecalho[12], cabecalho[19]
if bits != 32:
    sys.exit(f"expected 32 bits per pixel, got {bits}")
pixels = dados[tamanho_cabecalho + 12 * cores:]
x0, y0, x1, y1 = largura, altura, -1, -1
for y in range(altura):
    linha = pixels[y * por_linha : y * por_linha + 4 * largura]
    acesos = [x for x in range(largura) if linha[4 * x] or linha[4 * x + 1] or linha[4 * x + 2]]
    if acesos:
        x0, x1 = min(x0, acesos[0]), max(x1, acesos[-1])
        y0, y1 = min(y0, y), max(y1, y)
print(f"{largura}x{altura}+0+0 {x1 - x0 + 1}x{y1 - y0 + 1}+{x0}+{y0}")
