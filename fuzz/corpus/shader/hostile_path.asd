; File names that leave the shader folder.
[Interface]
section = HostilePath
[HostilePath]
attrs = x
x.type = int
[configuration]
implementation = Main
fileName = ../shaders/movie.drivers
[Main]
passes = p
[p]
attrs = colour
[colour]
type = zuVectorConstantAttr
fields = _value
_value.function = fromFile
[fromFile]
type = zuTestColourFunction
fields = _text
_text.file = ../shaders/colour.txt
