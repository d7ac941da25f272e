; A list longer than a description may fill (4097 words).
[Interface]
section = HostileWords
[HostileWords]
attrs = x
x.type = int
[configuration]
implementation = Main
[Main]
passes = p
[p]
attrs = palette
[palette]
type = zuBlendMatrixPaletteAttr
fields = _palette
_palette.value = 0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0
